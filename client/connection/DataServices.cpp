// The data services of the views and editors: user lookups, the task-group
// picker, the server checks, attachments, comments, recurrence, calendar
// events and the layout store. Most add queries to the open batch and
// leave sending to the caller; the ones that say "own batch" send.
#include "client/connection/BridgeClientModule.h"
#include "client/connection/SchedulerText.h"
#include "client/core/RecurrenceManager.h"
#include "platform/Exception.h"
#include "platform/Text.h"

#include <QUrl>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace zel::client {

using namespace protocol;

namespace {

// Opens a batch unless Reuse and one is open; sends and ends only what it
// opened, in every case.
class TOwnBatch {
public:
  TOwnBatch(Tdm_bridge_client &M, bool Reuse)
      : FM(M), FOwn(!Reuse || !M.dbc.PacketBuilder().InPacket()) {
    if (FOwn)
      FM.BeginPacket();
  }
  ~TOwnBatch() {
    if (FOwn)
      try {
        FM.EndPacket();
      } catch (...) {
      }
  }
  void Send() {
    if (FOwn)
      FM.ExecutePacket();
  }

private:
  Tdm_bridge_client &FM;
  bool FOwn;
};

void SetNull(TFBParam &P) { P.Clear(); }

bool RowByID(const TMemData &Const, int64_t ID, int &Row) {
  const TMemData &D = Const;
  const TField *F = D.FindField("ID");
  if (!F)
    return false;
  for (int R = 0; R < D.RecordCount(); ++R) {
    const TFieldValue V = F->ValueAt(R);
    if (const auto *I = std::get_if<int64_t>(&V); I && *I == ID) {
      Row = R;
      return true;
    }
  }
  return false;
}

// Copies every row of Source whose Keep holds into Target, field by field
// for the fields both have.
void CopyRows(TMemData &Source, TMemData &Target, const std::function<bool(int Row)> &Keep) {
  std::vector<std::pair<const TField *, TField *>> Pairs;
  for (int I = 1; I < Target.FieldCount(); ++I)
    if (const TField *S = Source.FindField(Target.Field(I).FieldName()))
      Pairs.emplace_back(S, &Target.Field(I));
  for (int R = 0; R < Source.RecordCount(); ++R) {
    if (Keep && !Keep(R))
      continue;
    Target.Append();
    for (auto &[S, T] : Pairs)
      T->SetAsVariant(S->ValueAt(R));
    Target.Post();
  }
}

std::string ReadWholeFile(const std::string &Path) {
  std::ifstream In(Path, std::ios::binary);
  if (!In)
    throw platform::Exception("Cannot open file \"" + Path + "\"");
  std::ostringstream S;
  S << In.rdbuf();
  return S.str();
}

std::string BaseName(const std::string &Name) {
  const size_t Slash = Name.find_last_of("/\\");
  std::string Base = Slash == std::string::npos ? Name : Name.substr(Slash + 1);
  return Base.empty() || Base == "." || Base == ".." ? "attachment" : Base;
}

// Removes an old copy; false when one is still there afterwards.
bool RemoveOld(const std::string &Path) {
  ::unlink(Path.c_str());
  struct stat St;
  return ::lstat(Path.c_str(), &St) != 0;
}

TLayoutRow LayoutRowOf(TMemData &D) {
  TLayoutRow Row;
  Row.ID = D.FieldByName("id_out").AsLargeInt();
  Row.Name = D.FieldByName("name_out").AsString();
  if (const TField *Data = D.FindField("data_out"))
    Row.Data = Data->AsString();
  Row.IsCurrent = D.FieldByName("is_current_out").AsInteger() != 0;
  Row.Type = D.FieldByName("type_out").AsInteger();
  const TField *Shared = D.FindField("shrd_out");
  if (!Shared)
    Shared = D.FindField("shared_out");
  Row.Shared = Shared && Shared->AsInteger() != 0;
  return Row;
}

} // namespace

// --- user lookups ---

bool Tdm_bridge_client::IsLoginUser(int64_t ID) const {
  const TMemData &D = DataSets.qResourceList.Data();
  int Row;
  if (!RowByID(D, ID, Row))
    return false;
  const TFieldValue V = D.FieldByName("IS_USER").ValueAt(Row);
  const auto *I = std::get_if<int64_t>(&V);
  return I && *I == 1;
}

bool Tdm_bridge_client::GetUserInfo(int64_t ID, std::string &Name, int64_t &RoleID,
                                    bool &IsAdmin) const {
  const TMemData &D = DataSets.qResourceList.Data();
  int Row;
  if (!RowByID(D, ID, Row))
    return false;
  auto Int = [&](const char *F) {
    const TFieldValue V = D.FieldByName(F).ValueAt(Row);
    const auto *I = std::get_if<int64_t>(&V);
    return I ? *I : 0;
  };
  const TFieldValue N = D.FieldByName("NAME").ValueAt(Row);
  Name = std::holds_alternative<std::string>(N) ? std::get<std::string>(N) : std::string();
  IsAdmin = Int("IS_ADMIN") == 1;
  RoleID = Int("id_ag");
  return true;
}

// --- task-group picker ---

namespace {
void SuspendPainting(const std::function<void(bool)> &Hook, bool On) {
  if (Hook)
    Hook(On);
}
} // namespace

void Tdm_bridge_client::FillPopupTree(TSharedDataSet &Target) {
  TMemData &T = Target.Data();
  T.Close();
  T.Open();
  const int Page = Hooks.ActivePage ? Hooks.ActivePage() : 0;
  if (Page == 0 || Page == 2) {
    TMemData &S = (Page == 0 ? DataSets.qTaskFolders : DataSets.qTaskFolders_CV).Data();
    if (!S.IsEmpty())
      CopyRows(S, T, {});
  } else if (Page == 1) {
    TMemData &Tree = DataSets.qTaskTree.Data();
    const TField &Type = Tree.FieldByName("TASK_TYPE");
    // The tree keeps its current row and paints nothing meanwhile.
    const int Current = Tree.RecNo();
    SuspendPainting(Hooks.SuspendTreePainting, true);
    Tree.DisableControls();
    T.DisableControls();
    try {
      CopyRows(Tree, T, [&](int Row) {
        const TFieldValue V = Type.ValueAt(Row);
        const auto *I = std::get_if<int64_t>(&V);
        return I && *I == 1;
      });
    } catch (...) {
      T.EnableControls();
      Tree.EnableControls();
      SuspendPainting(Hooks.SuspendTreePainting, false);
      throw;
    }
    if (Current > 0)
      Tree.SetRecNo(Current);
    T.EnableControls();
    Tree.EnableControls();
    SuspendPainting(Hooks.SuspendTreePainting, false);
  }
  T.First();
}

// --- server checks ---

void Tdm_bridge_client::AddCheckParentForTask(int64_t TaskID, int64_t GroupID) {
  // Signed: -1 stays -1 (the ids are BIGINT).
  GetCurrentCommand().AddSQL("execute procedure SP_CHECK_PARENT_FOR_TASK_E(" +
                             std::to_string(TaskID) + "," + std::to_string(GroupID) + ")");
}

void Tdm_bridge_client::AddCheckMove(int64_t NewGroupID, int64_t TaskID, int64_t ResourceID) {
  TFBSQLQuery &Q = GetCurrentCommand().AddSQL(
      "execute procedure SP_CHECK_MOVE_E(:id_parent_new,:id_task,:id_resource)");
  TFBParamList &L = Q.AddParamList();
  SetIDParam(L.ParamByName("id_parent_new"), NewGroupID);
  SetIDParam(L.ParamByName("id_task"), TaskID);
  SetIDParam(L.ParamByName("id_resource"), ResourceID);
}

void Tdm_bridge_client::AddCheckProc(const std::string &Procedure, int64_t TaskID,
                                     int64_t ResourceID) {
  // The name goes into SQL text: only the checks that exist.
  static const char *const Known[] = {"SP_CHECK_CREATE_E", "SP_CHECK_EDITABLE_E",
                                      "SP_CHECK_EDITGRANT_E", "SP_CHECK_TASK_VISIBILITY_E",
                                      "SP_CHECK_DELETE_E"};
  const char *Name = nullptr;
  for (const char *K : Known)
    if (platform::SameTextAscii(Procedure, K))
      Name = K;
  if (!Name)
    throw std::invalid_argument("Unknown check procedure: " + Procedure);
  TFBSQLQuery &Q = GetCurrentCommand().AddSQL(std::string("execute procedure ") + Name +
                                              "(:id_task,:id_resource)");
  TFBParamList &L = Q.AddParamList();
  SetIDParam(L.ParamByName("id_task"), TaskID);
  SetIDParam(L.ParamByName("id_resource"), ResourceID);
}

void Tdm_bridge_client::AddCheckCreate(int64_t TaskID, int64_t ResourceID) {
  AddCheckProc("SP_CHECK_CREATE_E", TaskID, ResourceID);
}
void Tdm_bridge_client::AddCheckEditable(int64_t TaskID, int64_t ResourceID) {
  AddCheckProc("SP_CHECK_EDITABLE_E", TaskID, ResourceID);
}
void Tdm_bridge_client::AddCheckEditGrant(int64_t TaskID, int64_t ResourceID) {
  AddCheckProc("SP_CHECK_EDITGRANT_E", TaskID, ResourceID);
}
void Tdm_bridge_client::AddCheckTaskVisibility(int64_t TaskID, int64_t ResourceID) {
  AddCheckProc("SP_CHECK_TASK_VISIBILITY_E", TaskID, ResourceID);
}

// --- attachments ---

void Tdm_bridge_client::AddSaveAttachment(int64_t AttachmentID, int64_t TaskID, int Kind,
                                          const std::string &Path, const std::string &Note,
                                          bool WriteLog) {
  std::string Content, Icon;
  if (Kind == 2) {
    // A batch that seemed to succeed without the file would lose it.
    std::error_code Error;
    const auto Size = std::filesystem::file_size(Path, Error);
    if (Error || !std::filesystem::is_regular_file(Path))
      throw platform::Exception("The file \"" + Path + "\" does not exist.");
    const uint64_t Limit = uint64_t(std::max(FSettings.MaxFileSize(), 0)) * 1048576u;
    if (Size > Limit)
      throw platform::Exception("The file \"" + Path + "\" is larger than " +
                                std::to_string(FSettings.MaxFileSize()) + " MB.");
    Content = ReadWholeFile(Path);
    if (Hooks.GetFileIcon)
      Icon = Hooks.GetFileIcon(Path);
  }
  TFBSQLQuery &Q = GetCurrentCommand().AddSQL(
      "EXECUTE PROCEDURE SP_ATTACHMENTS_IU(:ID_TASK, :ID, :NAME, :KIND, :DATA, :ICON, :NOTE, "
      ":id_user, :is_write_log)");
  TFBParamList &L = Q.AddParamList();
  SetIDParam(L.ParamByName("id_user"), CurrentUserID());
  L.ParamByName("is_write_log").SetAsInteger(WriteLog ? 1 : 0);
  SetIDParam(L.ParamByName("id_task"), TaskID);
  SetIDParam(L.ParamByName("id"), AttachmentID);
  L.ParamByName("kind").SetAsInteger(Kind);
  if (Kind == 1) {
    L.ParamByName("name").SetAsString(Path);
    L.ParamByName("DATA").SetAsBlob("");
    L.ParamByName("ICON").SetAsBlob("");
  } else {
    L.ParamByName("name").SetAsString(std::filesystem::path(Path).filename().string());
    L.ParamByName("DATA").SetAsBlob(Content);
    if (Icon.empty())
      SetNull(L.ParamByName("ICON"));
    else
      L.ParamByName("ICON").SetAsBlob(Icon);
  }
  L.ParamByName("note").SetAsString(Note);
}

bool Tdm_bridge_client::IsOpenableLink(const std::string &Link) {
  const QUrl Url(QString::fromStdString(Link), QUrl::StrictMode);
  if (!Url.isValid())
    return false;
  const QString Scheme = Url.scheme().toLower();
  return Scheme == "http" || Scheme == "https" || Scheme == "mailto" || Scheme == "ftp" ||
         Scheme == "zelov";
}

void Tdm_bridge_client::OpenAttachment(int64_t AttachmentID) {
  TOwnBatch B(*this, false);
  GetCurrentCommand().AddSQL("select name,data,kind from attachments where id=" +
                                 std::to_string(AttachmentID),
                             nullptr, "Attachment");
  B.Send();
  TMemData &D = ResultByName("Attachment");
  D.First();
  if (D.IsEmpty())
    return;
  const std::string Name = D.FieldByName("name").AsString();
  if (D.FieldByName("kind").AsInteger() == 2) {
    if (D.FieldByName("data").IsNull())
      return;
    const std::string Path = TempFilePath(Name);
    if (!RemoveOld(Path))
      return;
    WriteNewFile(Path, D.FieldByName("data").AsString(), 0600);
    FUI.ShellOpen(QUrl::fromLocalFile(QString::fromStdString(Path)).toString().toStdString());
    return;
  }
  if (!IsOpenableLink(Name))
    throw platform::Exception("The link \"" + Name +
                              "\" is not opened: only http, https, "
                              "mailto, ftp and zelov links are.");
  FUI.ShellOpen(Name);
}

void Tdm_bridge_client::SaveAttachmentAs(int64_t AttachmentID, const std::string &Folder) {
  TOwnBatch B(*this, false);
  GetCurrentCommand().AddSQL("select name,data from attachments where id=" +
                                 std::to_string(AttachmentID),
                             nullptr, "AttachmentFile");
  B.Send();
  TMemData &D = ResultByName("AttachmentFile");
  D.First();
  if (D.IsEmpty() || D.FieldByName("data").IsNull())
    return;
  const std::string Name = BaseName(D.FieldByName("name").AsString());
  std::string Target;
  if (!Folder.empty()) {
    Target = Folder + (Folder.back() == '/' ? "" : "/") + Name;
  } else {
    const size_t Dot = Name.rfind('.');
    const std::string Ext = Dot == std::string::npos ? std::string() : Name.substr(Dot + 1);
    if (!FUI.AskSaveFileName("Save attachment", Name, Ext, "All type|*.*", Target))
      return;
  }
  if (!RemoveOld(Target))
    return;
  WriteNewFile(Target, D.FieldByName("data").AsString(), 0644);
}

// --- comments ---

void Tdm_bridge_client::AddSaveComment(const std::string &RichText, const std::string &PlainText,
                                       int64_t TaskID, bool CreateLog) {
  std::string Text = PlainText;
  while (!Text.empty() && (Text.back() == '\n' || Text.back() == '\r'))
    Text.pop_back();
  if (Text.empty())
    return;
  TFBSQLQuery &Q = GetCurrentCommand().AddSQL(
      "execute procedure sp_task_comment_add(:id_task, :id_task_log, :field_name, "
      ":comment_text, :is_create_log,:id_user)");
  TFBParamList &L = Q.AddParamList();
  SetIDParam(L.ParamByName("id_task"), TaskID);
  SetIDParam(L.ParamByName("id_user"), CurrentUserID());
  L.ParamByName("is_create_log").SetAsInteger(CreateLog ? 1 : 0);
  SetNull(L.ParamByName("id_task_log"));
  L.ParamByName("field_name").SetAsString("comment");
  L.ParamByName("comment_text").SetAsBlob(RichText);
}

// --- recurrence ---

void Tdm_bridge_client::AddDuplicateRecurrenceTask(int64_t TaskID, int64_t UserID, double Offset,
                                                   double Duration, TRecurrenceManager *Manager) {
  if (!Manager)
    return;
  AddCheckEditable(TaskID, CurrentUserID());
  TFBSQLQuery &Q = GetCurrentCommand().AddSQL(
      "select id_task_new from sp_duplicate_recurrence_task(:id_task, :begin_date, :end_date, "
      ":recurrence_data, :is_recurrence, :actual_start, :actual_finish, :recurrence_info, "
      ":id_user)",
      nullptr, "DuplicateTask");
  SetDuplicateRecurrenceParams(UserID, TaskID, *Manager, Q, Offset, Duration);
}

void Tdm_bridge_client::SetDuplicateRecurrenceParams(int64_t UserID, int64_t TaskID,
                                                     TRecurrenceManager &Manager,
                                                     TFBSQLQuery &Query, double Offset,
                                                     double Duration) {
  TFBParamList &L = Query.ParamListCount() ? Query.GetParamList(Query.ParamListCount() - 1)
                                           : Query.AddParamList();
  TRecurrenceIterator It;
  Manager.ActiveRule()->InitIterator(It);
  It.Next();
  const bool AtEnd = It.Eof();
  SetIDParam(L.ParamByName("id_task"), TaskID);
  L.ParamByName("is_recurrence").SetAsInteger(AtEnd ? 0 : 1);
  SetIDParam(L.ParamByName("ID_USER"), UserID);
  if (AtEnd) {
    for (const char *N : {"BEGIN_DATE", "END_DATE", "RECURRENCE_DATA", "ACTUAL_START",
                          "ACTUAL_FINISH", "RECURRENCE_INFO"})
      SetNull(L.ParamByName(N));
    return;
  }
  TRecurrenceRangeOptions &Range = Manager.Range();
  if (Range.Kind() == trrEndAfterNOccurrences && Range.Count() > 1)
    Range.SetCount(Range.Count() - 1);
  Range.SetStart(It.Current);
  TRecurrenceIterator Fresh;
  Manager.ActiveRule()->InitIterator(Fresh);
  L.ParamByName("BEGIN_DATE").SetAsDateTime(Fresh.Current + Offset);
  L.ParamByName("END_DATE").SetAsDateTime(Fresh.Current + Offset + Duration);
  TMemoryStream Doc;
  TXmlDoc *OldDoc = Manager.XMLDoc();
  if (!OldDoc)
    Manager.SetXMLDoc(&xml);
  Manager.SaveToStream(&Doc);
  Manager.SetXMLDoc(OldDoc);
  L.ParamByName("RECURRENCE_DATA").LoadFromStream(Doc);
  L.ParamByName("ACTUAL_START")
      .SetAsInteger(static_cast<int32_t>(std::floor(Manager.ActiveRule()->GetFirstOccurrence())));
  L.ParamByName("ACTUAL_FINISH")
      .SetAsInteger(static_cast<int32_t>(std::floor(Manager.ActiveRule()->GetLastOccurrence())));
  if (const auto Info = RecurrenceToSchedulerInfo(&Manager))
    L.ParamByName("RECURRENCE_INFO").SetAsString(*Info);
  else
    SetNull(L.ParamByName("RECURRENCE_INFO"));
}

// --- calendar ---

void Tdm_bridge_client::AddSaveCalendarEvent(int64_t EventID, int64_t TaskID,
                                             const std::string &Caption, double Start,
                                             double Finish, bool AllDay,
                                             const std::vector<int64_t> &ResourceIDs,
                                             TRecurrenceManager *Manager, const std::string &Guide,
                                             const std::string &EntryID) {
  TFBSQLQuery &Q = GetCurrentCommand().AddSQL(
      "execute procedure calendar_events_u(:id, :id_pattern, :e_type, :actual_finish, "
      ":actual_start, :start, :finish, :options, :caption, :recurrence_index, :recurrence_info, "
      ":id_ressource, :location, :e_message, :reminder_date, :reminder_minutes, :state, "
      ":label_color, :id_task, :guide, :entryid)");
  TFBParamList &L = Q.AddParamList();
  SetIDParam(L.ParamByName("id"), EventID);
  SetNull(L.ParamByName("id_pattern"));
  L.ParamByName("e_type").SetAsInteger(Manager ? 1 : 0);
  if (!Manager) {
    SetNull(L.ParamByName("actual_finish"));
    SetNull(L.ParamByName("actual_start"));
  } else {
    const TRecurrenceBaseRule *Rule = Manager->ActiveRule();
    if (Manager->Range().Kind() == trrNoEndDate)
      L.ParamByName("actual_finish").SetAsInteger(2147483647);
    else
      L.ParamByName("actual_finish")
          .SetAsInteger(static_cast<int32_t>(std::floor(Rule->GetLastOccurrence())));
    L.ParamByName("actual_start")
        .SetAsInteger(static_cast<int32_t>(std::floor(Rule->GetFirstOccurrence())));
  }
  L.ParamByName("start").SetAsDateTime(Start);
  L.ParamByName("finish").SetAsDateTime(Finish);
  L.ParamByName("options").SetAsInteger(AllDay ? 3 : 2);
  L.ParamByName("caption").SetAsString(Caption);
  L.ParamByName("recurrence_index").SetAsInteger(-1);
  if (const auto Info = RecurrenceToSchedulerInfo(Manager))
    L.ParamByName("recurrence_info").SetAsString(*Info);
  else
    SetNull(L.ParamByName("recurrence_info"));
  L.ParamByName("id_ressource").SetAsString(ResourceIDsToSchedulerText(ResourceIDs));
  for (const char *N : {"location", "e_message", "reminder_date", "reminder_minutes"})
    SetNull(L.ParamByName(N));
  L.ParamByName("state").SetAsInteger(2);
  L.ParamByName("label_color").SetAsInteger(536870912);
  SetIDParam(L.ParamByName("id_task"), TaskID);
  L.ParamByName("guide").SetAsString(Guide);
  L.ParamByName("entryid").SetAsString(EntryID);
}

// --- layouts ---

void Tdm_bridge_client::LoadLayouts(std::function<void(const TLayoutRow &Row)> OnRow) {
  TOwnBatch B(*this, true);
  TFBSQLQuery &Q =
      GetCurrentCommand().AddSQL("select * from SP_LAYOUTS_GET_LIST(:id_user)", nullptr, "layouts");
  SetIDParam(Q.ParamByName("id_user"), CurrentUserID());
  Q.OnResult = [OnRow](TMemData &D) {
    for (D.First(); !D.Eof(); D.Next())
      if (OnRow)
        OnRow(LayoutRowOf(D));
  };
  B.Send();
}

void Tdm_bridge_client::SaveLayout(const TLayoutToSave &Layout, bool IsCurrent,
                                   std::function<void(const TLayoutRow &Row)> OnSaved) {
  TOwnBatch B(*this, true);
  TFBSQLQuery &Q = GetCurrentCommand().AddSQL(
      "select id_out, name_out, shared_out, type_out, is_current_out from SP_LAYOUTS_SAVE(:id, "
      ":user_id, :shared, :override, :name, :type, :iscurrent, :data)",
      nullptr, "LayoutSave");
  TFBParamList &L = Q.AddParamList();
  if (Layout.ID > 0)
    SetIDParam(L.ParamByName("id"), Layout.ID);
  else
    SetNull(L.ParamByName("id"));
  SetIDParam(L.ParamByName("user_id"), CurrentUserID());
  L.ParamByName("shared").SetAsInteger(Layout.Shared ? 1 : 0);
  L.ParamByName("override").SetAsInteger(1);
  L.ParamByName("name").SetAsString(Layout.Name);
  L.ParamByName("type").SetAsInteger(Layout.Type);
  L.ParamByName("iscurrent").SetAsInteger(IsCurrent ? 1 : 0);
  L.ParamByName("data").SetAsBlob(Layout.Data);
  Q.OnResult = [OnSaved](TMemData &D) {
    D.First();
    if (!D.IsEmpty() && OnSaved)
      OnSaved(LayoutRowOf(D));
  };
  B.Send();
}

void Tdm_bridge_client::RemoveLayout(int64_t LayoutID) {
  TOwnBatch B(*this, false);
  TFBSQLQuery &Q = GetCurrentCommand().AddSQL("select * from SP_LAYOUTS_REMOVE(:id, :user_id)");
  TFBParamList &L = Q.AddParamList();
  SetIDParam(L.ParamByName("id"), LayoutID);
  SetIDParam(L.ParamByName("user_id"), CurrentUserID());
  B.Send();
}

} // namespace zel::client
