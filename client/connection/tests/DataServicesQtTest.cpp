// The data services: the exact SQL and parameters each one adds, the
// recurrence and calendar forms, the layout store, attachments and links,
// over the recording fake of the connection module.
#include "client/connection/SchedulerText.h"
#include "client/core/RecurrenceManager.h"
#include "testing/client/RecordingConnection.h"

#include <QtTest>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using namespace zel;
using namespace zel::client;
using namespace zel::protocol;
using zel::testing::TRecordedQuery;
using zel::testing::TRecordingConnection;

namespace {

constexpr int64_t UserID = 9;

struct TCase {
  const char *Name;
  std::function<void(Tdm_bridge_client &)> Add;
  std::string SQL;
  std::string Params; // of the last query added; "-" for none
};

// The queries one call adds to a fresh batch.
std::vector<TRecordedQuery> Added(TRecordingConnection &C,
                                  const std::function<void(Tdm_bridge_client &)> &Add) {
  C.Module.BeginPacket();
  Add(C.Module);
  auto Out = zel::testing::RecordPacket(*C.Module.dbc.PacketBuilder().GetCurrentPacket());
  C.Module.EndPacket();
  return Out;
}

std::string FileWith(const std::string &Path, const std::string &Bytes) {
  std::ofstream(Path, std::ios::binary) << Bytes;
  return Path;
}

std::string ReadFile(const std::string &Path) {
  std::ifstream In(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

const std::string CalendarSQL =
    "execute procedure calendar_events_u(:id, :id_pattern, :e_type, :actual_finish, "
    ":actual_start, :start, :finish, :options, :caption, :recurrence_index, :recurrence_info, "
    ":id_ressource, :location, :e_message, :reminder_date, :reminder_minutes, :state, "
    ":label_color, :id_task, :guide, :entryid)";
const std::string AttachmentSQL =
    "EXECUTE PROCEDURE SP_ATTACHMENTS_IU(:ID_TASK, :ID, :NAME, :KIND, :DATA, :ICON, :NOTE, "
    ":id_user, :is_write_log)";

} // namespace

class TDataServicesTest : public QObject {
  Q_OBJECT

private slots:
  void eachServiceAddsItsExactSQLAndParameters() {
    TRecordingConnection C;
    C.Module.Hooks.CurrentUserID = [] { return UserID; };
    const std::string File = FileWith(C.UserDir.File("report.txt"), "12345");
    TRecurrenceManager Weekly;
    Weekly.SetActiveRuleKind(trkWeekly);
    Weekly.RuleWeekly().SetEveryNWeek(2);
    Weekly.RuleWeekly().SetWeekDays({1, 3, 7});
    Weekly.Range().SetStart(46000); // 2025-12-09, a Tuesday: the first is Wednesday
    const std::string WeeklyInfo = "Recurrence=1;DayType=1;DayNumber=1;Periodicity=2;"
                                   "YearPeriodicity=1;Count=-1;Start=0;Finish=-1;OccurDays=0,1,3";
    const std::vector<TCase> Cases{
        {"parent check with the group -1 stays signed",
         [](auto &M) { M.AddCheckParentForTask(12, -1); },
         "execute procedure SP_CHECK_PARENT_FOR_TASK_E(12,-1)", "-"},
        {"move check", [](auto &M) { M.AddCheckMove(3, 12, 7); },
         "execute procedure SP_CHECK_MOVE_E(:id_parent_new,:id_task,:id_resource)",
         "id_parent_new=3, id_task=12, id_resource=7"},
        {"create check", [](auto &M) { M.AddCheckCreate(5, 7); },
         "execute procedure SP_CHECK_CREATE_E(:id_task,:id_resource)", "id_task=5, id_resource=7"},
        {"editable check", [](auto &M) { M.AddCheckEditable(5, 7); },
         "execute procedure SP_CHECK_EDITABLE_E(:id_task,:id_resource)",
         "id_task=5, id_resource=7"},
        {"edit-grant check", [](auto &M) { M.AddCheckEditGrant(5, 7); },
         "execute procedure SP_CHECK_EDITGRANT_E(:id_task,:id_resource)",
         "id_task=5, id_resource=7"},
        {"visibility check", [](auto &M) { M.AddCheckTaskVisibility(5, 7); },
         "execute procedure SP_CHECK_TASK_VISIBILITY_E(:id_task,:id_resource)",
         "id_task=5, id_resource=7"},
        {"a big id goes as text",
         [](auto &M) { M.AddCheckProc("sp_check_delete_e", 4294967296LL, 7); },
         "execute procedure SP_CHECK_DELETE_E(:id_task,:id_resource)",
         "id_task=4294967296, id_resource=7"},
        {"link attachment",
         [](auto &M) { M.AddSaveAttachment(0, 12, 1, "https://example.org/a", "see", true); },
         AttachmentSQL,
         "id_user=9, is_write_log=1, id_task=12, id=0, kind=1, name=https://example.org/a, "
         "DATA=blob[0], ICON=blob[0], note=see"},
        {"file attachment without an icon",
         [&](auto &M) { M.AddSaveAttachment(4, 12, 2, File, "", false); }, AttachmentSQL,
         "id_user=9, is_write_log=0, id_task=12, id=4, kind=2, name=report.txt, DATA=blob[5], "
         "ICON=null, note="},
        {"comment", [](auto &M) { M.AddSaveComment("{\\rtf1 hi}", "hi\n", 12, true); },
         "execute procedure sp_task_comment_add(:id_task, :id_task_log, :field_name, "
         ":comment_text, :is_create_log,:id_user)",
         "id_task=12, id_user=9, is_create_log=1, id_task_log=null, field_name=comment, "
         "comment_text=blob[10]"},
        {"calendar event without resources or recurrence",
         [](auto &M) {
           M.AddSaveCalendarEvent(4, 12, "Meet", 46000.5, 46000.75, false, {}, nullptr, "", "");
         },
         CalendarSQL,
         "id=4, id_pattern=null, e_type=0, actual_finish=null, actual_start=null, "
         "start=46000.5, finish=46000.75, options=2, caption=Meet, recurrence_index=-1, "
         "recurrence_info=null, id_ressource=1, location=null, e_message=null, "
         "reminder_date=null, reminder_minutes=null, state=2, label_color=536870912, "
         "id_task=12, guide=, entryid="},
        {"recurring all-day event with resources",
         [&](auto &M) {
           M.AddSaveCalendarEvent(0, 0, "Sync", 46000, 46001, true, {2, 5, 7}, &Weekly, "g-1", "");
         },
         CalendarSQL,
         "id=0, id_pattern=null, e_type=1, actual_finish=2147483647, actual_start=46001, "
         "start=46000, finish=46001, options=3, caption=Sync, recurrence_index=-1, "
         "recurrence_info=" +
             WeeklyInfo +
             ", id_ressource=2,5,7, location=null, e_message=null, reminder_date=null, "
             "reminder_minutes=null, state=2, label_color=536870912, id_task=0, guide=g-1, "
             "entryid="},
        {"layout list", [](auto &M) { M.LoadLayouts({}); },
         "select * from SP_LAYOUTS_GET_LIST(:id_user)", "id_user=9"},
        {"a new layout has a null id",
         [](auto &M) {
           M.SaveLayout({0, "Mine", 3, false, "<x/>"}, true, {});
         },
         "select id_out, name_out, shared_out, type_out, is_current_out from "
         "SP_LAYOUTS_SAVE(:id, :user_id, :shared, :override, :name, :type, :iscurrent, :data)",
         "id=null, user_id=9, shared=0, override=1, name=Mine, type=3, iscurrent=1, "
         "data=blob[4]"},
    };
    for (const TCase &Case : Cases) {
      const auto Queries = Added(C, Case.Add);
      QVERIFY2(!Queries.empty(), Case.Name);
      const TRecordedQuery &Q = Queries.back();
      QVERIFY2(Q.SQL == Case.SQL, (std::string(Case.Name) + ": " + Q.SQL).c_str());
      const std::string Params = Q.Params.empty() ? "-" : Q.ParamText();
      QVERIFY2(Params == Case.Params, (std::string(Case.Name) + ": " + Params).c_str());
    }
    QCOMPARE(Added(C, [](auto &M) { M.LoadLayouts({}); }).back().Name, std::string("layouts"));
    QVERIFY(C.Batches.empty()); // nothing above sends while a batch is open
  }

  void servicesRefuseWhatTheyCannotDoRight() {
    TRecordingConnection C;
    C.Props.SetMaxFileSize(1);
    const std::string Big = FileWith(C.UserDir.File("big.bin"), std::string(1048577, 'x'));
    auto Refused = [&](const std::function<void(Tdm_bridge_client &)> &Add) {
      C.Module.BeginPacket();
      bool Threw = false;
      try {
        Add(C.Module);
      } catch (const std::exception &) {
        Threw = true;
      }
      const int Count = C.Module.GetCurrentCommand().QueryCount();
      C.Module.EndPacket();
      return Threw && Count == 0;
    };
    QVERIFY(Refused([&](auto &M) { M.AddSaveAttachment(0, 1, 2, Big, "", false); }));
    QVERIFY(Refused(
        [&](auto &M) { M.AddSaveAttachment(0, 1, 2, C.UserDir.File("missing.txt"), "", false); }));
    QVERIFY(Refused([](auto &M) { M.AddCheckProc("SP_CHECK_X_E;delete from tasks", 1, 2); }));
    QVERIFY(Refused([](auto &M) { M.AddCheckProc("SP_CHECK_MOVE_E", 1, 2); }));
    // An empty comment adds nothing and is no error.
    C.Module.BeginPacket();
    C.Module.AddSaveComment("{\\rtf1 }", "", 1, false);
    C.Module.AddSaveComment("{\\rtf1 }", "\n", 1, false);
    QCOMPARE(C.Module.GetCurrentCommand().QueryCount(), 0);
    C.Module.EndPacket();
  }

  void duplicatingARecurringTaskMovesTheRangeToTheNextOccurrence() {
    TRecordingConnection C;
    C.Module.Hooks.CurrentUserID = [] { return UserID; };
    TRecurrenceManager R;
    R.SetXMLDoc(&C.Module.xml);
    R.SetActiveRuleKind(trkDayly1);
    R.RuleDayly1().SetEveryNDay(2);
    R.Range().SetStart(46000);
    R.Range().SetKind(trrEndAfterNOccurrences);
    R.Range().SetCount(3);
    const auto Queries =
        Added(C, [&](auto &M) { M.AddDuplicateRecurrenceTask(12, 7, 0.25, 1, &R); });
    QCOMPARE(Queries.size(), size_t(2));
    QCOMPARE(Queries[0].ParamText(), std::string("id_task=12, id_resource=9"));
    QCOMPARE(Queries[1].Name, std::string("DuplicateTask"));
    QCOMPARE(R.Range().Count(), 2);
    QCOMPARE(R.Range().Start(), 46002.0);
    const std::string P = Queries[1].ParamText();
    QVERIFY2(P.find("is_recurrence=1") != std::string::npos, P.c_str());
    QVERIFY2(P.find("BEGIN_DATE=46002.25, END_DATE=46003.25") != std::string::npos, P.c_str());
    QVERIFY2(P.find("ACTUAL_START=46002, ACTUAL_FINISH=46004") != std::string::npos, P.c_str());
    QVERIFY2(P.find("RECURRENCE_INFO=Recurrence=0;DayType=1;DayNumber=1;Periodicity=2;"
                    "YearPeriodicity=1;Count=2;") != std::string::npos,
             P.c_str());
    QVERIFY(P.find("RECURRENCE_DATA=blob[") != std::string::npos);

    // A series at its end: no next occurrence, the dates are null.
    TRecurrenceManager Last;
    Last.SetActiveRuleKind(trkDayly1);
    Last.Range().SetStart(46000);
    Last.Range().SetKind(trrEndAfterNOccurrences);
    Last.Range().SetCount(1);
    const auto End = Added(C, [&](auto &M) { M.AddDuplicateRecurrenceTask(12, 7, 0, 1, &Last); });
    QCOMPARE(End.back().ParamText(),
             std::string("id_task=12, is_recurrence=0, ID_USER=7, BEGIN_DATE=null, "
                         "END_DATE=null, RECURRENCE_DATA=null, ACTUAL_START=null, "
                         "ACTUAL_FINISH=null, RECURRENCE_INFO=null"));
    QVERIFY(Added(C, [](auto &M) { M.AddDuplicateRecurrenceTask(12, 7, 0, 1, nullptr); }).empty());
  }

  void theSchedulerTextsOfRulesAndResources() {
    QCOMPARE(ResourceIDsToSchedulerText({5}), std::string("5"));
    QCOMPARE(ResourceIDsToSchedulerText({2, 5, 7}), std::string("2,5,7"));
    QCOMPARE(ResourceIDsToSchedulerText({}), std::string("1"));
    QVERIFY(!RecurrenceToSchedulerInfo(nullptr));
    TRecurrenceManager M;
    M.SetActiveRuleKind(trkYearly2);
    M.RuleYearly2().SetMonth(11);
    M.RuleYearly2().SetPrefix(troLast);
    M.RuleYearly2().SetSufix(trsW7);
    M.Range().SetKind(trrEndByDate);
    M.Range().SetEndDate(46100);
    QCOMPARE(*RecurrenceToSchedulerInfo(&M),
             std::string("Recurrence=3;DayType=4;DayNumber=5;Periodicity=11;YearPeriodicity=1;"
                         "Count=0;Start=0;Finish=46100;OccurDays="));
    M.SetActiveRuleKind(trkMonthly2);
    M.RuleMonthly2().SetPrefix(troSecond);
    M.RuleMonthly2().SetSufix(trsWeekendDay);
    M.RuleMonthly2().SetEveryNMonth(3);
    const auto R = RecurrenceToScheduler(&M);
    QCOMPARE(int(R->Recurrence), 2);
    QCOMPARE(int(R->DayType), 3);
    QCOMPARE(R->DayNumber, 2);
    QCOMPARE(R->Periodicity, 3);
  }

  void savingANewLayoutTakesTheReturnedIdAndRemovalSendsTheOwner() {
    TRecordingConnection C;
    C.Module.Hooks.CurrentUserID = [] { return UserID; };
    C.Script("LayoutSave", TRecordingConnection::Row({{"id_out", int64_t(17)},
                                                      {"name_out", std::string("Mine")},
                                                      {"shared_out", int64_t(0)},
                                                      {"type_out", int64_t(3)},
                                                      {"is_current_out", int64_t(1)}}));
    int64_t NewID = 0;
    C.Module.SaveLayout({0, "Mine", 3, false, "<x/>"}, true,
                        [&](const TLayoutRow &Row) { NewID = Row.IsCurrent ? Row.ID : -1; });
    QCOMPARE(NewID, int64_t(17));
    QCOMPARE(C.Batches.size(), size_t(1));
    QCOMPARE(C.Names(0).back(), std::string(RecalcTaskQueryName));
    C.Module.RemoveLayout(17);
    QCOMPARE(C.Batches[1][0].SQL, std::string("select * from SP_LAYOUTS_REMOVE(:id, :user_id)"));
    QCOMPARE(C.Batches[1][0].ParamText(), std::string("id=17, user_id=9"));
    // The list arrives row by row with the caller's batch.
    C.Script("layouts", TRecordingConnection::Row({{"id_out", int64_t(3)},
                                                   {"name_out", std::string("Shared")},
                                                   {"data_out", std::string("<l/>")},
                                                   {"is_current_out", int64_t(0)},
                                                   {"type_out", int64_t(1)},
                                                   {"shrd_out", int64_t(1)}}));
    std::vector<TLayoutRow> Rows;
    C.Module.BeginPacket();
    C.Module.LoadLayouts([&](const TLayoutRow &R) { Rows.push_back(R); });
    QVERIFY(Rows.empty());
    C.Module.ExecutePacket();
    C.Module.EndPacket();
    QCOMPARE(Rows.size(), size_t(1));
    QCOMPARE(Rows[0].Data, std::string("<l/>"));
    QVERIFY(Rows[0].Shared && !Rows[0].IsCurrent);
  }

  void attachmentsAreWrittenPrivatelyUnderTheirBaseName() {
    TRecordingConnection C;
    C.Script("Attachment", TRecordingConnection::Row({{"name", std::string("../../.bashrc")},
                                                      {"data", std::string("payload")},
                                                      {"kind", int64_t(2)}}));
    C.Module.OpenAttachment(5);
    C.Module.OpenAttachment(5); // twice: the copy is replaced
    const auto Opened = C.UI.With("open ");
    QCOMPARE(Opened.size(), size_t(2));
    const std::string Path =
        QUrl(QString::fromStdString(Opened[1].substr(5))).toLocalFile().toStdString();
    const std::string Folder = std::filesystem::path(Path).parent_path().string();
    QCOMPARE(std::filesystem::path(Path).filename().string(), std::string(".bashrc"));
    QCOMPARE(Path, C.Module.TempFilePath(".bashrc"));
    QCOMPARE(ReadFile(Path), std::string("payload"));
    struct stat St;
    QCOMPARE(::stat(Folder.c_str(), &St), 0);
    QCOMPARE(int(St.st_mode & 0777), 0700);
    QCOMPARE(::stat(Path.c_str(), &St), 0);
    QCOMPARE(int(St.st_mode & 0777), 0600);
    QCOMPARE(C.Batches[0][0].SQL, std::string("select name,data,kind from attachments where id=5"));
    QVERIFY(C.Module.TempFilePath("") == Folder + "/attachment");

    // Saving as: the base name in the folder given, or the dialog's choice.
    C.Script("AttachmentFile", TRecordingConnection::Row({{"name", std::string("a/b\\c.pdf")},
                                                          {"data", std::string("pdf")}}));
    C.Module.SaveAttachmentAs(5, C.UserDir.Path());
    QCOMPARE(ReadFile(C.UserDir.File("c.pdf")), std::string("pdf"));
    C.Module.SaveAttachmentAs(5, "");
    QCOMPARE(C.UI.With("save "),
             std::vector<std::string>{"save Save attachment|c.pdf|pdf|All type|*.*"});
  }

  void onlyKnownKindsOfLinksAreOpened_data() {
    QTest::addColumn<QString>("Link");
    QTest::addColumn<bool>("Opened");
    QTest::newRow("https") << "https://example.org/x" << true;
    QTest::newRow("http") << "http://example.org" << true;
    QTest::newRow("mailto") << "mailto:a@example.org" << true;
    QTest::newRow("ftp") << "ftp://example.org/f" << true;
    QTest::newRow("zelov") << "zelov:tid=12" << true;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("a bare path") << "/usr/bin/xterm" << false;
  }
  void onlyKnownKindsOfLinksAreOpened() {
    QFETCH(QString, Link);
    QFETCH(bool, Opened);
    TRecordingConnection C;
    C.Script("Attachment",
             TRecordingConnection::Row(
                 {{"name", Link.toStdString()}, {"data", std::string()}, {"kind", int64_t(1)}}));
    bool Threw = false;
    try {
      C.Module.OpenAttachment(3);
    } catch (const std::runtime_error &) {
      Threw = true;
    }
    QCOMPARE(C.UI.Has("open "), Opened);
    QCOMPARE(Threw, !Opened);
  }

  void userLookupsAndThePickerReadTheSharedDatasets() {
    TRecordingConnection C;
    TMemData &R = C.Module.DataSets.qResourceList.Data();
    for (auto [Id, IsUser, Admin] : std::vector<std::tuple<int, int, int>>{{1, 1, 1}, {2, 0, 0}}) {
      R.Append();
      R.FieldByName("ID").SetAsLargeInt(Id);
      R.FieldByName("NAME").SetAsString("user " + std::to_string(Id));
      R.FieldByName("IS_USER").SetAsInteger(IsUser);
      R.FieldByName("IS_ADMIN").SetAsInteger(Admin);
      R.FieldByName("id_ag").SetAsLargeInt(40 + Id);
      R.Post();
    }
    QVERIFY(C.Module.IsLoginUser(1));
    QVERIFY(!C.Module.IsLoginUser(2));
    QVERIFY(!C.Module.IsLoginUser(3));
    std::string Name;
    int64_t Role = 0;
    bool Admin = false;
    QVERIFY(C.Module.GetUserInfo(1, Name, Role, Admin));
    QCOMPARE(Name, std::string("user 1"));
    QCOMPARE(Role, int64_t(41));
    QVERIFY(Admin);
    QVERIFY(!C.Module.GetUserInfo(3, Name, Role, Admin));

    TMemData &Tree = C.Module.DataSets.qTaskTree.Data();
    for (auto [Id, Type] : std::vector<std::pair<int, int>>{{10, 1}, {11, 2}, {12, 1}}) {
      Tree.Append();
      Tree.FieldByName("ID").SetAsLargeInt(Id);
      Tree.FieldByName("TASK_TYPE").SetAsInteger(Type);
      Tree.FieldByName("NAME").SetAsString("n" + std::to_string(Id));
      Tree.Post();
    }
    Tree.SetRecNo(2);
    int Suspended = 0;
    C.Module.Hooks.ActivePage = [] { return 1; };
    C.Module.Hooks.SuspendTreePainting = [&](bool On) { Suspended += On ? 1 : -10; };
    TSharedDataSet &P = C.Module.DataSets.qPopupTree;
    C.Module.FillPopupTree(P);
    QCOMPARE(P.Data().RecordCount(), 2);
    QCOMPARE(P.Data().FieldByName("NAME").ValueAt(1), TFieldValue(std::string("n12")));
    QCOMPARE(Tree.RecNo(), 2);
    QCOMPARE(Suspended, -9);
    C.Module.Hooks.ActivePage = [] { return 0; };
    C.Module.FillPopupTree(P);
    QCOMPARE(P.Data().RecordCount(), 0); // the task list's groups are empty
  }
};

QTEST_MAIN(TDataServicesTest)
#include "DataServicesQtTest.moc"
