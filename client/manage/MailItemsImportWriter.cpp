#include "client/manage/MailItemsImportWriter.h"

#include "client/connection/SchedulerText.h"
#include "platform/Text.h"

#include <cmath>

namespace zel::client {

using protocol::TFBParamList;
using protocol::TFBSQLQuery;
using protocol::TMemData;

namespace {

// Byte offsets of the first Count characters (UTF-8 sequences).
size_t PrefixBytes(const std::string &Text, size_t Count) {
  size_t Pos = 0;
  for (size_t N = 0; N < Count && Pos < Text.size(); ++N) {
    ++Pos;
    while (Pos < Text.size() && (static_cast<unsigned char>(Text[Pos]) & 0xC0) == 0x80)
      ++Pos;
  }
  return Pos;
}

size_t Characters(const std::string &Text) {
  size_t N = 0;
  for (unsigned char C : Text)
    if ((C & 0xC0) != 0x80)
      ++N;
  return N;
}

// The code point at Pos (advanced past it); a byte that starts no valid
// sequence stands for itself.
uint32_t NextCodePoint(const std::string &Text, size_t &Pos) {
  const unsigned char C = static_cast<unsigned char>(Text[Pos]);
  const int Extra = (C & 0xE0) == 0xC0 ? 1 : (C & 0xF0) == 0xE0 ? 2 : (C & 0xF8) == 0xF0 ? 3 : 0;
  if (Extra == 0 || Pos + Extra >= Text.size()) {
    ++Pos;
    return C;
  }
  uint32_t Code = C & (0x3F >> Extra);
  for (int I = 1; I <= Extra; ++I) {
    const unsigned char Next = static_cast<unsigned char>(Text[Pos + I]);
    if ((Next & 0xC0) != 0x80) {
      ++Pos;
      return C;
    }
    Code = Code << 6 | (Next & 0x3F);
  }
  Pos += Extra + 1;
  return Code;
}

void AppendUnicode(std::string &Out, uint32_t Unit) {
  Out += "\\u" + std::to_string(static_cast<int16_t>(static_cast<uint16_t>(Unit))) + "?";
}

void SetNullable(protocol::TFBParam &Param, bool Set, double Value) {
  if (Set)
    Param.SetAsDateTime(Value);
  else
    Param.Clear();
}

int32_t PriorityOf(uint8_t Importance) {
  return Importance == 0 ? 300 : Importance == 1 ? 500 : 700;
}

// A batch ended in every case.
class TBatch {
public:
  explicit TBatch(Tdm_bridge_client &Module) : FModule(Module) { FModule.BeginPacket(); }
  ~TBatch() { FModule.EndPacket(); }
  TBatch(const TBatch &) = delete;
  TBatch &operator=(const TBatch &) = delete;

private:
  Tdm_bridge_client &FModule;
};

std::vector<std::string> SplitSources(const std::string &Text) {
  std::vector<std::string> Out;
  size_t Start = 0;
  while (Start <= Text.size()) {
    size_t End = Text.find(';', Start);
    if (End == std::string::npos)
      End = Text.size();
    const std::string Item = platform::Trim(Text.substr(Start, End - Start));
    if (!Item.empty())
      Out.push_back(Item);
    Start = End + 1;
  }
  return Out;
}

} // namespace

std::string TruncateText(const std::string &Text, size_t Limit, bool KeepExtension) {
  if (Characters(Text) <= Limit)
    return Text;
  const std::string Head = Text.substr(0, PrefixBytes(Text, Limit));
  if (!KeepExtension)
    return Head;
  const size_t Slash = Text.find_last_of('/');
  const size_t Dot = Text.find_last_of('.');
  if (Dot == std::string::npos || (Slash != std::string::npos && Dot < Slash))
    return Head;
  const std::string Ext = Text.substr(Dot);
  const size_t ExtLength = Characters(Ext);
  if (ExtLength > std::min<size_t>(255, Limit / 2))
    return Head;
  return Text.substr(0, PrefixBytes(Text, Limit - ExtLength)) + Ext;
}

std::string TextToRtf(const std::string &Text) {
  std::string Out = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil Tahoma;}}\r\n"
                    "\\viewkind4\\uc1\\pard\\lang1049\\f0\\fs16\r\n";
  std::string Line;
  bool Open = false;
  auto EndLine = [&] {
    Out += Line + "\\par\r\n";
    Line.clear();
    Open = false;
  };
  for (size_t Pos = 0; Pos < Text.size();) {
    const char C = Text[Pos];
    if (C == '\r' || C == '\n') {
      ++Pos;
      if (C == '\r' && Pos < Text.size() && Text[Pos] == '\n')
        ++Pos;
      EndLine();
      continue;
    }
    Open = true;
    if (C == '\\' || C == '{' || C == '}') {
      Line += '\\';
      Line += C;
      ++Pos;
    } else if (static_cast<unsigned char>(C) < 0x80) {
      Line += C;
      ++Pos;
    } else {
      const uint32_t Code = NextCodePoint(Text, Pos);
      if (Code > 0xFFFF) {
        AppendUnicode(Line, 0xD800 + ((Code - 0x10000) >> 10));
        AppendUnicode(Line, 0xDC00 + ((Code - 0x10000) & 0x3FF));
      } else
        AppendUnicode(Line, Code);
    }
  }
  if (Open)
    EndLine();
  return Out + "}\r\n";
}

bool FindEntryID(const TEntryIDMap &Map, const std::string &EntryID, int64_t &ID) {
  const auto It = Map.find(EntryID);
  ID = It == Map.end() ? -1 : It->second;
  return It != Map.end();
}

TMailItemsImportSession MailItemsImportSession(Tdm_bridge_client &Module, TConnectionUI &UI,
                                               TOVEventManager &EventManager,
                                               const TOVStatusManager *Statuses,
                                               int32_t CurrentUserID,
                                               const TOVAppPropertiesMng &Props) {
  TMailItemsImportSession S;
  S.Module = &Module;
  S.UI = &UI;
  S.EventManager = &EventManager;
  S.Statuses = Statuses;
  S.CurrentUserID = CurrentUserID;
  S.LogFolder = Props.BaseFolder();
  S.MaxAttachmentSize = static_cast<int64_t>(Props.MaxFileSize()) * 1024 * 1024;
  S.FileIcon = Module.Hooks.GetFileIcon;
  return S;
}

TOvnOutlookImport::TOvnOutlookImport(const TOutlookImportOptions &Options,
                                     TMailItemsImportSession Session)
    : FOptions(Options), FSession(std::move(Session)),
      FReader(
          std::make_unique<TBrnOutlookImporter>(FSession.LogFolder, FSession.MaxAttachmentSize)) {
  FReader->Sources = SplitSources(FOptions.Source);
}

TOvnOutlookImport::~TOvnOutlookImport() = default;

void TOvnOutlookImport::Execute() {
  FReader->ReadOutlook();
  TConnectionUI &UI = *FSession.UI;
  UI.ShowWaitMessage("Importing data...");
  FContactIds.clear();
  FTaskIds.clear();
  try {
    if (FOptions.ImportContacts)
      ImportContacts();
    if (FOptions.ImportTasks)
      ImportTasks(FReader->TaskItems(), "Tasks");
    if (FOptions.ImportJournals)
      ImportTasks(FReader->JournalItems(), "Journals");
    if (FOptions.ImportAppointments)
      ImportTasks(FReader->Appointments(), "Appointments");
    ImportAssignments();
    if (!FOptions.SkipAttachments)
      ImportAttachments();
    if (!FContactIds.empty() || !FTaskIds.empty()) {
      UI.SetWaitMessage("Please wait...");
      TBatch Batch(*FSession.Module);
      if (FSession.EventManager) {
        TOVEventBracket Bracket(*FSession.EventManager);
        if (!FTaskIds.empty())
          FSession.EventManager->PostEvent(ekTaskEdited, {});
        if (!FContactIds.empty())
          FSession.EventManager->PostEvent(ekResourceEdited, {});
      }
      FSession.Module->ExecutePacket();
    }
  } catch (...) {
    FContactIds.clear();
    FTaskIds.clear();
    UI.HideWaitMessage();
    FReader->Reset();
    throw;
  }
  FContactIds.clear();
  FTaskIds.clear();
  UI.HideWaitMessage();
  FReader->Reset();
}

void TOvnOutlookImport::ReadResultMap(const std::string &Name, TEntryIDMap &Map,
                                      bool OnlyImported) {
  TMemData &D = FSession.Module->ResultByName(Name);
  for (D.First(); !D.Eof(); D.Next()) {
    if (D.FieldByName("out_id").IsNull())
      continue;
    if (OnlyImported && D.FieldByName("out_imported").AsLargeInt() == 0)
      continue;
    Map[D.FieldByName("out_entryid").AsString()] = D.FieldByName("out_id").AsLargeInt();
  }
}

void TOvnOutlookImport::ImportContacts() {
  if (FReader->Contacts().empty())
    return;
  TBatch Batch(*FSession.Module);
  FSession.UI->SetWaitMessage("Import contacts...");
  TFBSQLQuery &Q =
      FSession.Module->GetCurrentCommand().AddSQL(MailResourceSQL, nullptr, "contacts");
  for (const auto &C : FReader->Contacts()) {
    TFBParamList &L = Q.AddParamList();
    L.ParamByName("force_import").SetAsInteger(FOptions.SkipImportedContacts ? 0 : 1);
    L.ParamByName("name").SetAsString(TruncateText(C->FullName, 255));
    L.ParamByName("email").SetAsString(TruncateText(C->Email, 255));
    L.ParamByName("address").SetAsString(TruncateText(C->Address, 512));
    L.ParamByName("department").SetAsString(TruncateText(C->Department, 255));
    L.ParamByName("jobtitle").SetAsString(TruncateText(C->JobTitle, 255));
    L.ParamByName("phone").SetAsString(TruncateText(C->Phone, 32));
    L.ParamByName("entryid").SetAsString(TruncateText(C->EntryID, 255));
    L.ParamByName("is_std").SetAsInteger(0);
  }
  FSession.Module->ExecutePacket();
  ReadResultMap("contacts", FContactIds, false);
}

void TOvnOutlookImport::ImportTasks(TBrnOutlookTasks &List, const std::string &KindName) {
  if (List.empty())
    return;
  const std::string SubGroup = FOptions.DifferentGroups ? KindName : std::string();
  TBatch Batch(*FSession.Module);
  FSession.UI->SetWaitMessage("Import " + KindName + "...");
  TFBSQLQuery &Q = FSession.Module->GetCurrentCommand().AddSQL(MailTaskSQL, nullptr, "tasks");
  for (const auto &Item : List)
    AddTaskParams(Q, *Item, SubGroup);
  if (Q.ParamListCount() == 0)
    return;
  FSession.Module->ExecutePacket();
  ReadResultMap("tasks", FTaskIds, true);
}

void TOvnOutlookImport::AddTaskParams(TFBSQLQuery &Query, TBrnOutlookTask &Item,
                                      const std::string &SubGroup) {
  if (Item.Complete && !FOptions.ImportCompleted)
    return;
  const bool Recurring = Item.IsRecurring && Item.Recurrence;
  protocol::TMemoryStream Stream;
  if (Recurring) {
    Item.Recurrence->SetXMLDoc(&FRecurrenceDoc);
    Item.Recurrence->SaveToStream(&Stream);
    Item.Recurrence->SetXMLDoc(nullptr);
    Stream.SetPosition(0);
  }
  TFBParamList &L = Query.AddParamList();
  L.ParamByName("force_import").SetAsInteger(FOptions.SkipImportedTasks ? 0 : 1);
  SetIDParam(L.ParamByName("id_owner"), FSession.CurrentUserID);
  L.ParamByName("entryid").SetAsString(TruncateText(Item.EntryID, 255));
  L.ParamByName("id_parent_root").SetAsInteger(FOptions.TaskGroupId);
  if (SubGroup.empty())
    L.ParamByName("sub_parent_name").Clear();
  else
    L.ParamByName("sub_parent_name").SetAsString(TruncateText(SubGroup, 80));
  L.ParamByName("name").SetAsString(TruncateText(Item.Subject, 512));
  SetNullable(L.ParamByName("begin_date"), Item.StartSet, Item.StartDate);
  SetNullable(L.ParamByName("end_date"), Item.EndSet, Item.EndDate);
  L.ParamByName("is_all_day_task").SetAsInteger(Item.AllDay ? 1 : 0);
  SetNullable(L.ParamByName("due_date"), Item.DueSet, Item.DueDate);
  L.ParamByName("note").SetAsString(TextToRtf(Item.Body));
  L.ParamByName("note_plain").SetAsString(Item.Body);
  if (Recurring)
    L.ParamByName("recurrence").LoadFromStream(Stream);
  else
    L.ParamByName("recurrence").Clear();
  // Without a status group or status the task simply has none.
  const TOVStatusData *Status =
      FSession.Statuses ? TOVStatusManager::GetStatusByComplete(Item.PercentComplete,
                                                                FSession.Statuses->GetGroup(0))
                        : nullptr;
  if (Status)
    L.ParamByName("id_status").SetAsInteger(Status->Id());
  else
    L.ParamByName("id_status").Clear();
  L.ParamByName("complete").SetAsInteger(Item.PercentComplete);
  SetNullable(L.ParamByName("reminder_at"), Item.ReminderSet, Item.ReminderTime);
  L.ParamByName("priority").SetAsInteger(PriorityOf(Item.Importance));
  if (!Item.StartSet || !Item.EndSet) {
    for (const char *Name : {"ce_actual_finish", "ce_actual_start", "ce_options",
                             "ce_recurrence_info", "ce_id_ressources"})
      L.ParamByName(Name).Clear();
    return;
  }
  if (Recurring) {
    const TRecurrenceBaseRule *Rule = Item.Recurrence->ActiveRule();
    if (Item.Recurrence->Range().Kind() == trrNoEndDate)
      L.ParamByName("ce_actual_finish").SetAsInteger(2147483647);
    else
      L.ParamByName("ce_actual_finish")
          .SetAsInteger(static_cast<int32_t>(std::floor(Rule->GetLastOccurrence())));
    L.ParamByName("ce_actual_start")
        .SetAsInteger(static_cast<int32_t>(std::floor(Rule->GetFirstOccurrence())));
  } else {
    L.ParamByName("ce_actual_finish").Clear();
    L.ParamByName("ce_actual_start").Clear();
  }
  L.ParamByName("ce_options").SetAsInteger(Item.AllDay ? 3 : 2);
  if (const auto Info = RecurrenceToSchedulerInfo(Recurring ? Item.Recurrence.get() : nullptr))
    L.ParamByName("ce_recurrence_info").SetAsString(*Info);
  else
    L.ParamByName("ce_recurrence_info").Clear();
  std::vector<int64_t> ResourceIDs;
  for (const TBrnOutlookContact *C : Item.Recipients) {
    int64_t ID = -1;
    if (FindEntryID(FContactIds, TruncateText(C->EntryID, 255), ID))
      ResourceIDs.push_back(ID);
  }
  L.ParamByName("ce_id_ressources").SetAsString(ResourceIDsToSchedulerText(ResourceIDs));
}

std::vector<TBrnOutlookTask *> TOvnOutlookImport::GetImportedTasks() const {
  std::vector<TBrnOutlookTask *> Out;
  for (TBrnOutlookTasks *List :
       {&FReader->TaskItems(), &FReader->Appointments(), &FReader->JournalItems()})
    for (const auto &Item : *List)
      if (FTaskIds.count(TruncateText(Item->EntryID, 255)))
        Out.push_back(Item.get());
  return Out;
}

void TOvnOutlookImport::ImportAssignments() {
  const std::vector<TBrnOutlookTask *> Items = GetImportedTasks();
  if (Items.empty())
    return;
  FSession.UI->SetWaitMessage("Import assignments...");
  TBatch Batch(*FSession.Module);
  TFBSQLQuery &Q = FSession.Module->GetCurrentCommand().AddSQL(MailAssignmentSQL);
  for (TBrnOutlookTask *Item : Items)
    for (const TBrnOutlookContact *C : Item->Recipients) {
      const std::string ContactID = TruncateText(C->EntryID, 255);
      if (!FContactIds.count(ContactID))
        continue;
      TFBParamList &L = Q.AddParamList();
      L.ParamByName("resource_entryid").SetAsString(ContactID);
      L.ParamByName("task_entryid").SetAsString(TruncateText(Item->EntryID, 255));
    }
  if (Q.ParamListCount() > 0)
    FSession.Module->ExecutePacket();
}

void TOvnOutlookImport::ImportAttachments() {
  const std::vector<TBrnOutlookTask *> Items = GetImportedTasks();
  if (Items.empty())
    return;
  TBatch Batch(*FSession.Module);
  FSession.UI->SetWaitMessage("Import attachments...");
  bool Any = false;
  for (TBrnOutlookTask *Item : Items) {
    if (Item->Attachments.empty())
      continue;
    TFBSQLQuery &Q = FSession.Module->GetCurrentCommand().AddSQL(MailAttachmentSQL);
    Any = true;
    for (const auto &A : Item->Attachments) {
      TFBParamList &L = Q.AddParamList();
      L.ParamByName("task_entryid").SetAsString(TruncateText(Item->EntryID, 255));
      L.ParamByName("filename").SetAsString(TruncateText(A->FileName(), 1024, true));
      L.ParamByName("data").SetAsBlob(A->GetStream());
      L.ParamByName("icon").SetAsBlob(A->GetIcon(FSession.FileIcon));
      SetIDParam(L.ParamByName("userid"), FSession.CurrentUserID);
    }
  }
  if (Any)
    FSession.Module->ExecutePacket();
}

} // namespace zel::client
