#include "client/manage/MailItemsImporter.h"

#include "client/manage/VCardReader.h"
#include "platform/DataFolders.h"
#include "platform/Exception.h"
#include "platform/Text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdlib.h>

namespace zel::client {

namespace {

const std::string Stars(54, '*');

std::string Format(const char *Pattern, unsigned A) {
  char Buffer[256];
  std::snprintf(Buffer, sizeof Buffer, Pattern, A);
  return Buffer;
}

std::string Format(const char *Pattern, unsigned A, unsigned B) {
  char Buffer[256];
  std::snprintf(Buffer, sizeof Buffer, Pattern, A, B);
  return Buffer;
}

std::string ReadWhole(const std::string &Path) {
  std::ifstream In(Path, std::ios::binary);
  if (!In)
    throw platform::Exception("Cannot open file \"" + Path + "\"");
  return std::string(std::istreambuf_iterator<char>(In), {});
}

std::string Extension(const std::string &Path) {
  return platform::LowerAscii(std::filesystem::path(Path).extension().string());
}

const char *TypeName(int Type) {
  switch (Type) {
  case 1: return "olAppointmentItem";
  case 2: return "olContactItem";
  case 3: return "olTaskItem";
  case 4: return "olJournalItem";
  default: return nullptr;
  }
}

} // namespace

// One file and item kind: the type numbers of the log (2 contacts, 3
// tasks, 1 appointments, 4 journal entries).
struct TBrnOutlookImporter::TSubFolder {
  std::string Name;
  int Type = 0;
  std::vector<TVCard> Cards;
  std::shared_ptr<TICalDocument> Calendar;
};

TBrnOutlookImporter::TBrnOutlookImporter(std::string LogFolder, int64_t MaxAttachmentSize)
    : FLogFolder(platform::IncludeTrailingSlash(LogFolder)), FMaxAttachmentSize(MaxAttachmentSize) {
}

TBrnOutlookImporter::~TBrnOutlookImporter() {
  Reset();
  if (!FAttachmentFolder.empty()) {
    std::error_code Error;
    std::filesystem::remove_all(FAttachmentFolder, Error);
  }
}

void TBrnOutlookImporter::Reset() {
  FTaskItems.clear();
  FAppointments.clear();
  FJournalItems.clear();
  FContacts.clear();
}

const std::string &TBrnOutlookImporter::AttachmentFolder() {
  if (FAttachmentFolder.empty()) {
    std::string Template =
        (std::filesystem::temp_directory_path() / "ovdesk-import-XXXXXX").string();
    // mkdtemp makes the folder with mode 0700.
    if (!mkdtemp(Template.data()))
      throw platform::Exception("Cannot create a temporary folder: " +
                                std::string(std::strerror(errno)));
    FAttachmentFolder = Template + "/";
  }
  return FAttachmentFolder;
}

void TBrnOutlookImporter::WriteLog(const std::string &Text) {
  if (!platform::ForceDirectories(FLogFolder, 0700))
    throw platform::Exception("Cannot create folder \"" + FLogFolder + "\"");
  std::ofstream Out(LogFileName(), std::ios::binary | std::ios::app);
  Out << Text << "\r\n";
  Out.flush();
  if (!Out)
    throw platform::Exception("Cannot write file \"" + LogFileName() + "\"");
}

TBrnOutlookContact *TBrnOutlookImporter::ContactByEmail(const std::string &Address) const {
  const std::string Wanted = platform::LowerAscii(Address);
  for (const auto &C : FContacts)
    if (std::find(C->Emails.begin(), C->Emails.end(), Wanted) != C->Emails.end())
      return C.get();
  return nullptr;
}

void TBrnOutlookImporter::ReadOutlook() {
  WriteLog("");
  WriteLog(Stars);
  WriteLog("START OUTLOOK IMPORT SESSION");
  WriteLog(Stars);
  WriteLog("Connecting to outlook...");
  try {
    Reset();
    WriteLog("OK");
    WriteLog(Format("MAPI folders count: %u", static_cast<unsigned>(Sources.size())));
    for (size_t I = 0; I < Sources.size(); ++I) {
      const unsigned Number = static_cast<unsigned>(I + 1);
      WriteLog(Format("Proccess MAPI folder #%u", Number));
      try {
        ReadSource(Number, Sources[I]);
      } catch (const std::exception &E) {
        WriteLog(Format("Error while processing MAPI folder #%u: ", Number) + E.what());
        WriteLog(Format("Skip MAPI folder #%u.", Number));
      }
    }
    // Recipients are matched once every contact is known, whatever the
    // order of the files.
    for (TBrnOutlookTasks *List : {&FTaskItems, &FAppointments})
      for (const auto &Item : *List)
        for (const std::string &Address : Item->RecipientEmails)
          if (TBrnOutlookContact *C = ContactByEmail(Address))
            if (std::find(Item->Recipients.begin(), Item->Recipients.end(), C) ==
                Item->Recipients.end())
              Item->Recipients.push_back(C);
  } catch (const std::exception &E) {
    try {
      WriteLog(std::string("Error while importing from outlook: ") + E.what());
      WriteLog("");
      WriteLog(Stars);
      WriteLog("FINISH OUTLOOK IMPORT SESSION");
      WriteLog(Stars);
    } catch (...) {
    }
    throw;
  }
  WriteLog("");
  WriteLog(Stars);
  WriteLog("FINISH OUTLOOK IMPORT SESSION");
  WriteLog(Stars);
}

void TBrnOutlookImporter::ReadSource(unsigned Index, const std::string &Source) {
  std::vector<std::string> Files;
  if (std::filesystem::is_directory(Source)) {
    for (const auto &Entry : std::filesystem::directory_iterator(Source)) {
      const std::string Ext = Extension(Entry.path().string());
      if (Entry.is_regular_file() && (Ext == ".vcf" || Ext == ".ics"))
        Files.push_back(Entry.path().string());
    }
    std::sort(Files.begin(), Files.end());
  } else if (std::filesystem::is_regular_file(Source)) {
    Files.push_back(Source);
  } else {
    throw platform::Exception("No folder or file \"" + Source + "\"");
  }
  std::vector<TSubFolder> Folders;
  for (const std::string &File : Files) {
    const std::string Name = std::filesystem::path(File).filename().string();
    const std::string Text = ReadWhole(File);
    if (Extension(File) == ".vcf") {
      TSubFolder F{Name, 2, ParseVCards(Text), nullptr};
      Folders.push_back(std::move(F));
      continue;
    }
    auto Calendar = std::make_shared<TICalDocument>(Text);
    for (const auto &[Type, Kind] :
         {std::pair{3, mikTask}, std::pair{1, mikAppointment}, std::pair{4, mikJournal}})
      if (!Calendar->Items(Kind).empty())
        Folders.push_back(TSubFolder{Name, Type, {}, Calendar});
  }
  WriteLog(Format("Sub folders count: %u", static_cast<unsigned>(Folders.size())));
  for (size_t J = 0; J < Folders.size(); ++J) {
    const TSubFolder &F = Folders[J];
    WriteLog(Format("Proccess sub folder #%u.%u; Name=", Index, static_cast<unsigned>(J + 1)) +
             "\"" + F.Name + "\"; DefaultItemType=\"" + TypeName(F.Type) + "\"");
    switch (F.Type) {
    case 2: AddContacts(F); break;
    case 3: AddTasks(F, mikTask); break;
    case 1: AddTasks(F, mikAppointment); break;
    case 4: AddTasks(F, mikJournal); break;
    }
  }
}

void TBrnOutlookImporter::AddContacts(const TSubFolder &Folder) {
  WriteLog(Format("AddContacts starting... Items count: %u",
                  static_cast<unsigned>(Folder.Cards.size())));
  for (size_t I = 0; I < Folder.Cards.size(); ++I) {
    const unsigned N = static_cast<unsigned>(I + 1);
    WriteLog(Format("Processing Contact item #%u", N));
    const TVCard &Card = Folder.Cards[I];
    if (IsGroupCard(Card)) {
      WriteLog(Format("Skip Contact item #%u", N));
      continue;
    }
    auto Contact = std::make_unique<TBrnOutlookContact>();
    std::string Caption;
    if (const TVCardProperty *FN = Card.Find("FN"))
      Caption = platform::Trim(UnescapeVCardText(FN->Value));
    WriteLog("Creating TBrnOutlookContact(" + Caption + ")");
    try {
      VCardToContact(Card, *Contact);
    } catch (const std::exception &E) {
      WriteLog(std::string("ERROR: ") + E.what());
      WriteLog(Format("Skip Contact item #%u", N));
      continue;
    }
    FContacts.push_back(std::move(Contact));
    WriteLog("OK");
  }
}

void TBrnOutlookImporter::AddTasks(const TSubFolder &Folder, TMailItemKind Kind) {
  static const char *Names[] = {"Task", "Appointment", "Journal"};
  static const char *Readers[] = {"AddTasks", "AddAppointments", "AddJournals"};
  static const char *Classes[] = {"TBrnOutlookTaskItem", "TBrnOutlookAppointmentItem",
                                  "TBrnOutlookJournalItem"};
  TBrnOutlookTasks &List = Kind == mikTask          ? FTaskItems
                           : Kind == mikAppointment ? FAppointments
                                                    : FJournalItems;
  const std::vector<icalcomponent_impl *> Items = Folder.Calendar->Items(Kind);
  WriteLog(std::string(Readers[Kind]) +
           Format(" starting... Items count: %u", static_cast<unsigned>(Items.size())));
  TMailItemsReadContext Context;
  Context.MaxAttachmentSize = FMaxAttachmentSize;
  Context.Log = [this](const std::string &Line) { WriteLog(Line); };
  for (size_t I = 0; I < Items.size(); ++I) {
    const unsigned N = static_cast<unsigned>(I + 1);
    WriteLog(std::string("Processing ") + Names[Kind] + Format(" item #%u", N));
    // An override of one occurrence is no item of its own.
    if (IsRecurrenceOverride(Items[I])) {
      WriteLog(std::string("Skip ") + Names[Kind] + Format(" item #%u", N));
      continue;
    }
    WriteLog(std::string("Creating ") + Classes[Kind] + "(" + ICalSummary(Items[I]) + ")");
    try {
      Context.AttachmentFolder = AttachmentFolder();
      List.push_back(ReadICalItem(Items[I], Kind, Context));
    } catch (const std::exception &E) {
      WriteLog(std::string("ERROR: ") + E.what());
      WriteLog(std::string("Skip ") + Names[Kind] + Format(" item #%u", N));
      continue;
    }
    WriteLog("OK");
  }
}

} // namespace zel::client
