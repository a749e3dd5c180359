// The mail-items reader on the shipped vCard and iCalendar fixtures: the
// fields of each kind, the recurrence table, attachments and recipients,
// and the log it writes.
#include "client/manage/MailItemsImporter.h"
#include "client/manage/VCardReader.h"

#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

using namespace zel::client;

namespace {

std::string Data(const std::string &Name) {
  return std::string(ZEL_TEST_DATA_DIR) + "data/" + Name;
}

std::string ReadFile(const std::string &Path) {
  std::ifstream In(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

std::vector<std::string> LogLines(const std::string &Path) {
  std::vector<std::string> Lines;
  const std::string Text = ReadFile(Path);
  size_t Start = 0;
  for (size_t End; (End = Text.find("\r\n", Start)) != std::string::npos; Start = End + 2)
    Lines.push_back(Text.substr(Start, End - Start));
  EXPECT_EQ(Start, Text.size()) << "every line ends with CR LF";
  return Lines;
}

bool Contains(const std::vector<std::string> &Lines, const std::string &Line) {
  return std::find(Lines.begin(), Lines.end(), Line) != Lines.end();
}

constexpr double Minute = 1.0 / 1440;

// Local time is UTC here, so each zone's offset shows in the values.
class TMailItemsReader : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    setenv("TZ", "UTC", 1);
    tzset();
  }
  zel::testing::TTempDir Dir;
  std::unique_ptr<TBrnOutlookImporter> Reader =
      std::make_unique<TBrnOutlookImporter>(Dir.File("log/"), 2048);

  void ReadFixtures() {
    Reader->Sources = {Data("mail")};
    Reader->ReadOutlook();
  }
  TBrnOutlookTask &Item(TBrnOutlookTasks &List, const std::string &Subject) {
    for (auto &I : List)
      if (I->Subject == Subject)
        return *I;
    ADD_FAILURE() << "no item " << Subject;
    static TBrnOutlookTaskItem None;
    return None;
  }
};

} // namespace

TEST(VCardReader, FoldingParametersEscapesAndQuotedPrintable) {
  struct TCase {
    const char *Card;
    const char *FullName, *Email, *Address, *Department, *JobTitle, *Phone, *EntryID;
  };
  const TCase Cases[] = {
      {"BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Smith\\, Ann\r\nEMAIL;TYPE=WORK:w@x.org\r\n"
       "EMAIL;TYPE=INTERNET,PREF:p@x.org\r\nADR;TYPE=WORK:;;Office;;;;\r\n"
       "ADR;TYPE=HOME:;;1 Main St;Spring\r\n field;;12345;USA\r\nORG:Acme;Sales;East\r\n"
       "TITLE:Clerk\r\nTEL;TYPE=WORK:1\r\nTEL;TYPE=HOME,VOICE:2\r\nUID:u1\r\nEND:VCARD\r\n",
       "Smith, Ann", "p@x.org", "1 Main St, Springfield, 12345, USA", "Sales, East", "Clerk", "2",
       "u1"},
      {"BEGIN:VCARD\nVERSION:2.1\nFN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Ren=C3=A9 Du=\n"
       "pont\nEMAIL;INTERNET:a@x.org\nEMAIL;INTERNET;PREF:b@x.org\nTEL;HOME:3\nUID:u2\n"
       "ADR;HOME;ENCODING=QUOTED-PRINTABLE:;;2 rue=0D=0AB=C3=A2t A;Paris;;;\nEND:VCARD\n",
       "René Dupont", "b@x.org", "2 rue\r\nBât A, Paris", "", "", "3", "u2"},
      {"BEGIN:VCARD\nVERSION:4.0\nFN:Bob\nEMAIL;TYPE=home:h@x.org\nEMAIL;PREF=1:p@x.org\n"
       "ADR;TYPE=\"home,postal\":;;5 Elm St;Dover;;;\nTEL;VALUE=uri;TYPE=\"voice,home\":tel:+1\n"
       "ORG:Stone\\; Sons\nTITLE:Line\\none\nUID:u3\nEND:VCARD\n",
       "Bob", "p@x.org", "5 Elm St, Dover", "", "Line\none", "tel:+1", "u3"},
      // Older cards in a Western single-byte character set.
      {"BEGIN:VCARD\nVERSION:2.1\nFN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:J=FCrgen\n"
       "TITLE;CHARSET=Windows-1252;ENCODING=QUOTED-PRINTABLE:=80 =96 Chef\nEND:VCARD\n",
       "Jürgen", "", "", "", "€ – Chef", "", nullptr},
      // Grouped properties and several TYPE parameters in lower case.
      {"BEGIN:VCARD\nVERSION:3.0\nFN:Grouped\nitem1.EMAIL;type=INTERNET:a@x.org\n"
       "item2.EMAIL;type=INTERNET;type=pref:b@x.org\nitem3.ADR;type=HOME;type=pref:;;7 Rd;;;;\n"
       "item3.X-ABLabel:home\nTEL;type=CELL:9\nEND:VCARD\n",
       "Grouped", "b@x.org", "7 Rd", "", "", "", nullptr},
      {"BEGIN:VCARD\nFN:Plain\nEMAIL:a@x.org\nEMAIL:b@x.org\nEND:VCARD\n", "Plain", "a@x.org", "",
       "", "", "", nullptr},
  };
  for (const TCase &C : Cases) {
    const auto Cards = ParseVCards(C.Card);
    ASSERT_EQ(Cards.size(), 1u) << C.Card;
    TBrnOutlookContact Contact;
    VCardToContact(Cards[0], Contact);
    EXPECT_EQ(Contact.FullName, C.FullName);
    EXPECT_EQ(Contact.Email, C.Email) << C.FullName;
    EXPECT_EQ(Contact.Address, C.Address) << C.FullName;
    EXPECT_EQ(Contact.Department, C.Department) << C.FullName;
    EXPECT_EQ(Contact.JobTitle, C.JobTitle) << C.FullName;
    EXPECT_EQ(Contact.Phone, C.Phone) << C.FullName;
    if (C.EntryID)
      EXPECT_EQ(Contact.EntryID, C.EntryID);
    else
      EXPECT_EQ(Contact.EntryID.size(), 64u) << "a digest of the card without UID";
  }
}

TEST(VCardReader, CardsAreSplitAndGroupsRecognised) {
  const auto Cards = ParseVCards("junk\nBEGIN:VCARD\nFN:A\nEND:VCARD\nBEGIN:vcard\nKIND:group\n"
                                 "FN:G\nEND:VCARD\nBEGIN:VCARD\nX-ADDRESSBOOKSERVER-KIND:group\n"
                                 "END:VCARD\nBEGIN:VCARD\nFN:open to the end");
  ASSERT_EQ(Cards.size(), 4u);
  EXPECT_FALSE(IsGroupCard(Cards[0]));
  EXPECT_TRUE(IsGroupCard(Cards[1]));
  EXPECT_TRUE(IsGroupCard(Cards[2]));
  ASSERT_NE(Cards[3].Find("FN"), nullptr);
  // Two cards that differ get different ids; the same card the same one.
  TBrnOutlookContact A, B, C;
  VCardToContact(Cards[0], A);
  VCardToContact(Cards[3], B);
  VCardToContact(ParseVCards("BEGIN:VCARD\nFN:A\nEND:VCARD\n")[0], C);
  EXPECT_NE(A.EntryID, B.EntryID);
  EXPECT_EQ(A.EntryID, C.EntryID);
}

TEST(RecurrenceTable, RulesTheModelHolds) {
  struct TCase {
    const char *Rule, *Start;
    TRecurrenceRuleKind Kind;
    std::function<void(const TRecurrenceManager &)> Check;
  };
  const TCase Cases[] = {
      {"FREQ=MONTHLY;BYDAY=-1SU", "20240128T090000", trkMonthly2,
       [](auto &M) {
         EXPECT_EQ(M.RuleMonthly2().Prefix(), troLast);
         EXPECT_EQ(M.RuleMonthly2().Sufix(), trsW7);
         EXPECT_EQ(int(M.RuleMonthly2().Prefix()), 4);
         EXPECT_EQ(int(M.RuleMonthly2().Sufix()), 9);
       }},
      {"FREQ=MONTHLY;INTERVAL=3;BYDAY=2TU", "20240109", trkMonthly2,
       [](auto &M) {
         EXPECT_EQ(M.RuleMonthly2().EveryNMonth(), 3);
         EXPECT_EQ(M.RuleMonthly2().Prefix(), troSecond);
         EXPECT_EQ(M.RuleMonthly2().Sufix(), trsW2);
       }},
      {"FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1", "20240131", trkMonthly2,
       [](auto &M) {
         EXPECT_EQ(M.RuleMonthly2().Prefix(), troLast);
         EXPECT_EQ(M.RuleMonthly2().Sufix(), trsWeekDay);
       }},
      {"FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE", "20240103T100000", trkWeekly,
       [](auto &M) {
         EXPECT_EQ(M.RuleWeekly().EveryNWeek(), 2);
         EXPECT_EQ(M.RuleWeekly().WeekDays(), (TRWeekDaysSet{1, 3}));
       }},
      {"FREQ=WEEKLY;BYDAY=SU", "20240107", trkWeekly,
       [](auto &M) { EXPECT_EQ(M.RuleWeekly().WeekDays(), (TRWeekDaysSet{7})); }},
      {"FREQ=WEEKLY", "20240105", trkWeekly,
       [](auto &M) { EXPECT_EQ(M.RuleWeekly().WeekDays(), (TRWeekDaysSet{5})); }},
      {"FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR", "20240105", trkDayly2, nullptr},
      {"FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", "20240105", trkDayly2, nullptr},
      {"FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TU,WE,TH,FR", "20240105", trkWeekly,
       [](auto &M) {
         EXPECT_EQ(M.RuleWeekly().WeekDays(), (TRWeekDaysSet{1, 2, 3, 4, 5}));
       }},
      {"FREQ=DAILY;INTERVAL=3", "20240105", trkDayly1,
       [](auto &M) { EXPECT_EQ(M.RuleDayly1().EveryNDay(), 3); }},
      {"FREQ=MONTHLY;INTERVAL=2;BYMONTHDAY=15", "20240105", trkMonthly1,
       [](auto &M) {
         EXPECT_EQ(M.RuleMonthly1().EveryNMonth(), 2);
         EXPECT_EQ(M.RuleMonthly1().atDay(), 15);
       }},
      {"FREQ=MONTHLY", "20240131", trkMonthly1,
       [](auto &M) { EXPECT_EQ(M.RuleMonthly1().atDay(), 31); }},
      {"FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=8", "20240105", trkYearly1,
       [](auto &M) {
         EXPECT_EQ(M.RuleYearly1().Month(), 3);
         EXPECT_EQ(M.RuleYearly1().Day(), 8);
       }},
      {"FREQ=YEARLY", "20240214", trkYearly1,
       [](auto &M) {
         EXPECT_EQ(M.RuleYearly1().Month(), 2);
         EXPECT_EQ(M.RuleYearly1().Day(), 14);
       }},
      {"FREQ=YEARLY;BYMONTH=11;BYDAY=4TH", "20241128", trkYearly2,
       [](auto &M) {
         EXPECT_EQ(M.RuleYearly2().Month(), 11);
         EXPECT_EQ(M.RuleYearly2().Prefix(), troFourth);
         EXPECT_EQ(M.RuleYearly2().Sufix(), trsW4);
       }},
      {"FREQ=YEARLY;BYMONTH=6;BYDAY=SA,SU;BYSETPOS=1", "20240601", trkYearly2,
       [](auto &M) {
         EXPECT_EQ(M.RuleYearly2().Prefix(), troFirst);
         EXPECT_EQ(M.RuleYearly2().Sufix(), trsWeekendDay);
       }},
  };
  for (const TCase &C : Cases) {
    TRecurrenceManager M;
    std::string Reason;
    ASSERT_TRUE(RecurrenceFromRRule(C.Rule, C.Start, M, Reason)) << C.Rule << ": " << Reason;
    EXPECT_EQ(M.ActiveRuleKind(), C.Kind) << C.Rule;
    EXPECT_EQ(M.Range().Kind(), trrNoEndDate) << C.Rule;
    if (C.Check)
      C.Check(M);
    // What the model makes of it starts on the series' first day.
    EXPECT_TRUE(M.ActiveRule()->IsValid()) << C.Rule;
  }
}

TEST(RecurrenceTable, RulesTheModelCannotHoldAreRefused) {
  for (const char *Rule :
       {"FREQ=HOURLY", "FREQ=MINUTELY;COUNT=3", "FREQ=SECONDLY", "FREQ=MONTHLY;BYDAY=5MO",
        "FREQ=MONTHLY;BYDAY=MO,WE;BYSETPOS=1", "FREQ=MONTHLY;BYDAY=MO", "FREQ=YEARLY;INTERVAL=2",
        "FREQ=DAILY;BYDAY=MO", "FREQ=MONTHLY;BYMONTHDAY=-1", "FREQ=MONTHLY;BYMONTHDAY=1,15",
        "FREQ=WEEKLY;BYDAY=1MO", "FREQ=DAILY;COUNT=200000", "not a rule"}) {
    TRecurrenceManager M;
    std::string Reason;
    EXPECT_FALSE(RecurrenceFromRRule(Rule, "20240105T090000", M, Reason)) << Rule;
    EXPECT_FALSE(Reason.empty()) << Rule;
  }
}

TEST(RecurrenceTable, AFiniteRuleGetsCountAndLastDate) {
  struct TCase {
    const char *Rule;
    int Count;
    double End;
  };
  const TCase Cases[] = {
      {"FREQ=DAILY;COUNT=5", 5, 45296}, // 2024-01-05
      {"FREQ=DAILY;UNTIL=20240110T235959Z", 10, 45301},
      {"FREQ=MONTHLY;BYDAY=-1SU;COUNT=5", 5, 45438}, // 2024-05-26 from 2024-01-28
  };
  for (const TCase &C : Cases) {
    TRecurrenceManager M;
    std::string Reason;
    const std::string Start = C.Count == 5 && C.End > 45400 ? "20240128T090000" : "20240101T090000";
    ASSERT_TRUE(RecurrenceFromRRule(C.Rule, Start, M, Reason)) << Reason;
    EXPECT_EQ(M.Range().Kind(), trrEndAfterNOccurrences) << C.Rule;
    EXPECT_EQ(M.Range().Count(), C.Count) << C.Rule;
    EXPECT_EQ(M.Range().EndDate(), C.End) << C.Rule;
    EXPECT_EQ(M.ActiveRule()->GetLastOccurrence(), C.End) << C.Rule;
  }
}

TEST_F(TMailItemsReader, ContactsOfEveryVersionAndGroupCardsSkipped) {
  ReadFixtures();
  ASSERT_EQ(Reader->Contacts().size(), 4u);
  const TBrnOutlookContact &Ann = *Reader->Contacts()[0];
  EXPECT_EQ(Ann.FullName, "Smith, Ann");
  EXPECT_EQ(Ann.Email, "Ann@Example.org");
  EXPECT_EQ(Ann.Address, "1 Main St, Springfield, 12345, USA");
  EXPECT_EQ(Ann.Department, "Sales, East");
  EXPECT_EQ(Ann.Phone, "+1 555 0100");
  EXPECT_EQ(Ann.EntryID, "ann-uid");
  EXPECT_EQ(Reader->Contacts()[1]->FullName, "René Dupont");
  EXPECT_EQ(Reader->Contacts()[2]->FullName, "Bob Stone");
  EXPECT_EQ(Reader->Contacts()[2]->Email, "bob@example.org");
  EXPECT_EQ(Reader->Contacts()[3]->FullName, "No Uid");
  const auto Log = LogLines(Reader->LogFileName());
  EXPECT_TRUE(Contains(Log, "Skip Contact item #2"));
  EXPECT_TRUE(Contains(Log, "Creating TBrnOutlookContact(Bob Stone)"));
}

TEST_F(TMailItemsReader, TasksWithZonesAlarmsAttachmentsAndRecurrence) {
  ReadFixtures();
  ASSERT_EQ(Reader->TaskItems().size(), 4u) << "the override is skipped";
  TBrnOutlookTask &Monthly = Item(Reader->TaskItems(), "Monthly report");
  EXPECT_EQ(Monthly.EntryID, "todo-monthly");
  EXPECT_EQ(Monthly.Body, "Totals {all}\nand notes");
  EXPECT_TRUE(Monthly.StartSet);
  EXPECT_NEAR(Monthly.StartDate, 45319 + 8.0 / 24, 1e-9) << "09:00 in Berlin is 08:00 UTC";
  EXPECT_NEAR(Monthly.DueDate, 45319 + 16.0 / 24, 1e-9);
  EXPECT_FALSE(Monthly.AllDay);
  ASSERT_TRUE(Monthly.IsRecurring);
  EXPECT_EQ(Monthly.Recurrence->ActiveRuleKind(), trkMonthly2);
  EXPECT_EQ(int(Monthly.Recurrence->RuleMonthly2().Prefix()), 4);
  EXPECT_EQ(int(Monthly.Recurrence->RuleMonthly2().Sufix()), 9);
  EXPECT_EQ(Monthly.Recurrence->Range().Count(), 5);
  EXPECT_EQ(Monthly.Recurrence->Range().EndDate(), 45438);
  EXPECT_EQ(Monthly.EndDate, 45438) << "a finite series ends the item";
  EXPECT_TRUE(Monthly.ReminderSet);
  EXPECT_NEAR(Monthly.ReminderTime, Monthly.StartDate - 15 * Minute, 1e-9) << "the first alarm";
  EXPECT_EQ(Monthly.Importance, 2);
  EXPECT_EQ(Monthly.PercentComplete, 30);
  EXPECT_FALSE(Monthly.Complete);
  // The link is skipped; the file lands under its base name in a private folder.
  ASSERT_EQ(Monthly.Attachments.size(), 1u);
  TBrnOutlookAttachment &A = *Monthly.Attachments[0];
  EXPECT_EQ(A.FileName(), "a.pdf");
  EXPECT_EQ(A.GetStream(), "%PDF-1.4 tiny");
  const std::string Copy = A.CopyPath();
  EXPECT_EQ(Copy.substr(Copy.size() - 15), "/00000001_a.pdf");
  struct stat Folder {};
  ASSERT_EQ(stat(Copy.substr(0, Copy.rfind('/')).c_str(), &Folder), 0);
  EXPECT_EQ(Folder.st_mode & 0777, 0700u);
  EXPECT_EQ(ReadFile(Copy), "%PDF-1.4 tiny");
  // Bob's card comes after the calendar and is still found.
  ASSERT_EQ(Monthly.Recipients.size(), 1u);
  EXPECT_EQ(Monthly.Recipients[0]->FullName, "Bob Stone");

  TBrnOutlookTask &NoDates = Item(Reader->TaskItems(), "No dates");
  EXPECT_FALSE(NoDates.StartSet);
  EXPECT_FALSE(NoDates.EndSet);
  EXPECT_FALSE(NoDates.DueSet);
  EXPECT_TRUE(NoDates.Complete);
  EXPECT_EQ(NoDates.PercentComplete, 100);
  EXPECT_EQ(NoDates.Importance, 0);

  TBrnOutlookTask &Weekdays = Item(Reader->TaskItems(), "Weekdays");
  ASSERT_TRUE(Weekdays.IsRecurring);
  EXPECT_EQ(Weekdays.Recurrence->ActiveRuleKind(), trkDayly2);
  EXPECT_EQ(Weekdays.Recurrence->Range().Kind(), trrNoEndDate);
  EXPECT_NEAR(Weekdays.EndDate, 45296 + 8.5 / 24, 1e-9) << "ends on its due date";

  TBrnOutlookTask &Hourly = Item(Reader->TaskItems(), "Hourly");
  EXPECT_FALSE(Hourly.IsRecurring);
  EXPECT_EQ(Hourly.Recurrence, nullptr);
  EXPECT_TRUE(Hourly.Complete);
  const auto Log = LogLines(Reader->LogFileName());
  EXPECT_TRUE(Contains(Log, "Recurrence of \"Hourly\" not imported (FREQ=HOURLY): "
                            "FREQ=HOURLY;COUNT=3"));
  EXPECT_TRUE(Contains(Log, "Skip Task item #2"));
}

TEST_F(TMailItemsReader, AppointmentsAndJournals) {
  ReadFixtures();
  ASSERT_EQ(Reader->Appointments().size(), 2u);
  TBrnOutlookTask &Sync = Item(Reader->Appointments(), "Team sync");
  EXPECT_NEAR(Sync.StartDate, 45294 + 9.0 / 24, 1e-9);
  EXPECT_NEAR(Sync.EndDate, 45294 + 10.0 / 24, 1e-9);
  EXPECT_NEAR(Sync.Duration, 60, 1e-6);
  EXPECT_FALSE(Sync.AllDay);
  EXPECT_EQ(Sync.Importance, 1);
  ASSERT_TRUE(Sync.IsRecurring);
  EXPECT_EQ(Sync.Recurrence->ActiveRuleKind(), trkWeekly);
  EXPECT_EQ(Sync.Recurrence->RuleWeekly().EveryNWeek(), 2);
  EXPECT_EQ(Sync.Recurrence->RuleWeekly().WeekDays(), (TRWeekDaysSet{1, 3}));
  EXPECT_EQ(Sync.Recurrence->Range().Count(), 5) << "Jan 3, 15, 17, 29, 31";
  EXPECT_EQ(Sync.Recurrence->Range().EndDate(), 45322);
  EXPECT_NEAR(Sync.ReminderTime, Sync.EndDate - 5 * Minute, 1e-9) << "related to the end";
  ASSERT_EQ(Sync.Recipients.size(), 1u) << "an unknown attendee is no recipient";
  EXPECT_EQ(Sync.Recipients[0]->FullName, "Smith, Ann");
  ASSERT_EQ(Sync.Attachments.size(), 1u) << "the one above the limit is skipped";
  EXPECT_EQ(Sync.Attachments[0]->FileName(), "agenda.txt");
  EXPECT_TRUE(Contains(LogLines(Reader->LogFileName()),
                       "Attachment \"big.bin\" is larger than the file size limit; skipped"));

  TBrnOutlookTask &Holiday = Item(Reader->Appointments(), "Holiday");
  EXPECT_TRUE(Holiday.AllDay);
  EXPECT_EQ(Holiday.StartDate, 45336);
  EXPECT_EQ(Holiday.EndDate, 45337);
  EXPECT_EQ(Holiday.Importance, 0);
  EXPECT_EQ(Holiday.EntryID.size(), 64u) << "no UID: a digest of the item";

  ASSERT_EQ(Reader->JournalItems().size(), 1u);
  TBrnOutlookTask &Notes = *Reader->JournalItems()[0];
  EXPECT_EQ(Notes.Subject, "Notes");
  EXPECT_EQ(Notes.Body, "Met Ann, Bob; talked");
  EXPECT_EQ(Notes.StartDate, 45301);
  EXPECT_FALSE(Notes.EndSet);
}

TEST_F(TMailItemsReader, TheLogFramesTheSessionAndNamesEverySubFolder) {
  Reader->Sources = {Data("mail"), Dir.File("missing")};
  Reader->ReadOutlook();
  Reader->ReadOutlook();
  const auto Log = LogLines(Reader->LogFileName());
  const std::string Stars(54, '*');
  const std::vector<std::string> Head{"",
                                      Stars,
                                      "START OUTLOOK IMPORT SESSION",
                                      Stars,
                                      "Connecting to outlook...",
                                      "OK",
                                      "MAPI folders count: 2",
                                      "Proccess MAPI folder #1",
                                      "Sub folders count: 5",
                                      "Proccess sub folder #1.1; Name=\"contacts.vcf\"; "
                                      "DefaultItemType=\"olContactItem\"",
                                      "AddContacts starting... Items count: 2",
                                      "Processing Contact item #1",
                                      "Creating TBrnOutlookContact(Smith, Ann)",
                                      "OK"};
  ASSERT_GE(Log.size(), Head.size());
  EXPECT_EQ(std::vector<std::string>(Log.begin(), Log.begin() + Head.size()), Head);
  for (const char *Line :
       {"Proccess sub folder #1.2; Name=\"items.ics\"; DefaultItemType=\"olTaskItem\"",
        "AddTasks starting... Items count: 5", "Creating TBrnOutlookTaskItem(Monthly report)",
        "Proccess sub folder #1.3; Name=\"items.ics\"; DefaultItemType=\"olAppointmentItem\"",
        "AddAppointments starting... Items count: 2",
        "Proccess sub folder #1.4; Name=\"items.ics\"; DefaultItemType=\"olJournalItem\"",
        "AddJournals starting... Items count: 1", "Creating TBrnOutlookJournalItem(Notes)",
        "Proccess sub folder #1.5; Name=\"people4.vcf\"; DefaultItemType=\"olContactItem\"",
        "Proccess MAPI folder #2", "Skip MAPI folder #2."})
    EXPECT_TRUE(Contains(Log, Line)) << Line;
  const std::vector<std::string> Tail{"", Stars, "FINISH OUTLOOK IMPORT SESSION", Stars};
  EXPECT_EQ(std::vector<std::string>(Log.end() - 4, Log.end()), Tail);
  // A second session appends and starts from empty lists.
  EXPECT_EQ(std::count(Log.begin(), Log.end(), "START OUTLOOK IMPORT SESSION"), 2);
  EXPECT_EQ(Reader->Contacts().size(), 4u);
}

TEST_F(TMailItemsReader, AFileThatIsNoCalendarSkipsItsSource) {
  const std::string Bad = Dir.File("bad.ics");
  std::ofstream(Bad) << "hello";
  Reader->Sources = {Bad, Data("mail/contacts.vcf")};
  Reader->ReadOutlook();
  const auto Log = LogLines(Reader->LogFileName());
  EXPECT_TRUE(Contains(Log, "Error while processing MAPI folder #1: Not an iCalendar file"));
  EXPECT_TRUE(Contains(Log, "Skip MAPI folder #1."));
  EXPECT_EQ(Reader->Contacts().size(), 2u);
}

TEST_F(TMailItemsReader, AttachmentCopiesGoWithTheirItems) {
  ReadFixtures();
  TBrnOutlookAttachment &A = *Item(Reader->TaskItems(), "Monthly report").Attachments[0];
  A.GetStream();
  const std::string Copy = A.CopyPath();
  ASSERT_TRUE(std::ifstream(Copy).good());
  Reader->Reset();
  EXPECT_FALSE(std::ifstream(Copy).good());
  Reader.reset();
}

TEST_F(TMailItemsReader, AnItemThatFailsIsLoggedAndSkipped) {
  const std::string File = Dir.File("broken.ics");
  std::ofstream(File) << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nUID:bad\r\n"
                         "SUMMARY:Bad file\r\nATTACH;VALUE=BINARY;ENCODING=BASE64;FILENAME=x:"
                         "!!!!\r\nEND:VTODO\r\nBEGIN:VTODO\r\nUID:good\r\nSUMMARY:Good\r\n"
                         "END:VTODO\r\nEND:VCALENDAR\r\n";
  Reader->Sources = {File};
  Reader->ReadOutlook();
  ASSERT_EQ(Reader->TaskItems().size(), 1u);
  EXPECT_EQ(Reader->TaskItems()[0]->Subject, "Good");
  const auto Log = LogLines(Reader->LogFileName());
  const auto At = std::find(Log.begin(), Log.end(), "Creating TBrnOutlookTaskItem(Bad file)");
  ASSERT_NE(At, Log.end());
  ASSERT_LT(At + 2, Log.end());
  EXPECT_EQ(At[1].rfind("ERROR: ", 0), 0u) << At[1];
  EXPECT_EQ(At[2], "Skip Task item #1");
}
