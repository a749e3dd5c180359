// The task-list XML import: what it queues over the recording fake of the
// connection module, and what a real LinkService stores from it.
#include "client/manage/ImportTLXML.h"

#include "client/core/EventListener.h"
#include "client/manage/tests/SelectOneValue.h"
#include "testing/client/RecordingConnection.h"
#include "testing/service/TestLinkService.h"

#include <QtTest>

#include <fstream>

using namespace zel;
using namespace zel::client;
using zel::testing::Count;
using zel::testing::Text;
using zel::testing::TRecordedBatch;
using zel::testing::TRecordingConnection;

namespace {

constexpr int32_t UserID = 2;

std::string Fixture(const std::string &Name) { return std::string(ZEL_TEST_DATA_DIR) + Name; }

std::string WriteFile(const std::string &Path, const std::string &Text) {
  std::ofstream(Path, std::ios::binary) << Text;
  return Path;
}

// A file with one category "c" and the given tasks.
std::string TasksDocument(const std::string &Tasks) {
  return "<TLXML><Body><CategoryManager><CategoryRoot><SubCategories><Category><id>c</id>"
         "<name>C</name></Category></SubCategories></CategoryRoot></CategoryManager>"
         "<TaskManager><Tasks>" +
         Tasks + "</Tasks></TaskManager></Body></TLXML>";
}

std::string Task(const std::string &Id, const std::string &Inner) {
  return "<Task><Id>" + Id + "</Id><CategoryId>c</CategoryId><Complete>0</Complete>" + Inner +
         "</Task>";
}

struct TFake {
  TRecordingConnection C;
  TOVEventManager Bus;
  TImportTLXML Import{C.Module, C.UI};
  TFake() {
    Import.XMLDoc = &C.Module.xml;
    Import.EventManager = &Bus;
    Import.CurrentUserID = UserID;
    Import.BridgeActive = [] { return true; };
  }
  std::string File(const std::string &Text) { return WriteFile(C.UserDir.File("in.tlxml"), Text); }
};

testing::TTestLinkServiceOptions FullSchema() {
  testing::TTestLinkServiceOptions O;
  O.FullSchema = true;
  return O;
}

} // namespace

class TImportTLXMLTest : public QObject {
  Q_OBJECT

private slots:
  void theFixtureGivesOneBatchInFileOrder() {
    TFake F;
    // A view that hears of the change adds its refresh to the open batch.
    std::vector<int> Heard;
    TOVEventListener View;
    View.SetManager(&F.Bus);
    View.OnEventAdded = [&](const TOVEvent &E) { Heard.push_back(E.Kind); };
    View.RegisterHandler(ekTaskEdited, [&](auto, auto &, auto &) {
      F.C.Module.GetCurrentCommand().AddSQL("select 1 from rdb$database", nullptr, "refresh");
    });
    F.Import.ImportFile(Fixture("data/sample.tlxml"));
    QCOMPARE(Heard, (std::vector<int>{ekTaskEdited, ekTaskRescheduled, ekResourceEdited,
                                      ekAssignmentChanged, ekTaskGroupEdited}));
    QCOMPARE(F.C.Batches.size(), size_t(1));
    const TRecordedBatch &B = F.C.Batches[0];
    std::vector<std::string> SQL;
    for (const auto &Q : B)
      SQL.push_back(Q.SQL);
    const std::string Calendar = B.at(5).SQL;
    QVERIFY(Calendar.find("calendar_events_u") != std::string::npos);
    QCOMPARE(SQL, (std::vector<std::string>{TLXMLCategorySQL, TLXMLCategorySQL, TLXMLTaskSQL,
                                            TLXMLTaskSQL, TLXMLTaskDatesSQL, Calendar,
                                            TLXMLResourceSQL, TLXMLAssignmentSQL,
                                            "select 1 from rdb$database", RecalcTaskSQL}));
    // Each top-level category with its subtree, parent before child.
    QCOMPARE(B[0].Params.size(), size_t(3));
    QCOMPARE(B[0].ParamText(0), std::string("guid=c-home, name=Home, guide_parent=, id_owner=2"));
    QCOMPARE(B[0].ParamText(1), std::string("guid=c-garden, name=Garden, guide_parent=c-home, "
                                            "id_owner=2"));
    QCOMPARE(B[0].ParamText(2), std::string("guid=c-roses, name=Roses, guide_parent=c-garden, "
                                            "id_owner=2"));
    QCOMPARE(B[1].Params.size(), size_t(2));
    QCOMPARE(B[1].ParamText(0), std::string("guid=c-work, name=Work, guide_parent=, id_owner=2"));
    QCOMPARE(B[1].ParamText(1), std::string("guid=c-mail, name=Mail, guide_parent=c-work, "
                                            "id_owner=2"));
    // No Priority gives 500; the note is decoded and the plain one trimmed.
    QCOMPARE(B[2].ParamText(), std::string("GUID=t-milk, name=Buy milk, PRIORITY=500, "
                                           "DUE_DATE=45356, CATEGORY_GUID=c-home, complete=40, "
                                           "TLXML_STATUS=2, URL=https://example.org/milk, "
                                           "ESTIMATED_TIME=1.5, ACTUAL_TIME=0, "
                                           "NOTE_PLAIN=Buy milk, NOTE={\\rtf1 Buy milk}, "
                                           "id_owner=2, id_task=null"));
    // Priority 5 gives 1000; an empty plain note means no note at all.
    QCOMPARE(B[3].ParamText(), std::string("GUID=t-report, name=Write report, PRIORITY=1000, "
                                           "DUE_DATE=null, CATEGORY_GUID=c-work, complete=0, "
                                           "TLXML_STATUS=0, URL=, ESTIMATED_TIME=0, "
                                           "ACTUAL_TIME=0, NOTE_PLAIN=null, NOTE=null, "
                                           "id_owner=2, id_task=null"));
    QCOMPARE(B[4].ParamText(), std::string("begin_date=45357.375, end_date=45357.4791666667, "
                                           "guid=t-report"));
    const std::string Event = B[5].ParamText();
    for (const char *Part :
         {"id=0,", "e_type=0,", "start=45357.375,", "finish=45357.4791666667,", "options=2,",
          "caption=Write report,", "id_task=0,", "guide=t-report,", "entryid="})
      QVERIFY2(Event.find(Part) != std::string::npos, Part);
    QCOMPARE(B[6].Params.size(), size_t(2));
    QCOMPARE(B[6].ParamText(0), std::string("guid=r-ann, name=Ann, email=ann@example.org, "
                                            "address=1 Main St, department=Sales, "
                                            "jobtitle=Clerk, phone=+1 555 0100 0100 0100 0100 "
                                            "01..., is_std=0"));
    QCOMPARE(B[7].ParamText(1), std::string("guid_resource=r-bob, guid_task=t-report"));
    // The pop-up was opened once and closed.
    QVERIFY(F.C.UI.WaitLevels.empty());
    QVERIFY(F.C.UI.Has("wait= Importing tasks 33%"));
    QVERIFY(F.C.UI.Has("wait= Importing tasks 67%"));
    QVERIFY(F.C.UI.Has("wait= Processing..."));
  }

  void namesAreShortenedTo255() {
    TFake F;
    const std::string Long(300, 'n');
    F.Import.ImportFile(
        F.File("<TLXML><Body><CategoryManager><CategoryRoot><SubCategories><Category><id>c</id>"
               "<name>" +
               Long +
               "</name></Category></SubCategories></CategoryRoot></CategoryManager>"
               "</Body></TLXML>"));
    QCOMPARE(F.C.Batches.at(0).at(0).ParamText(),
             "guid=c, name=" + std::string(252, 'n') + "..., guide_parent=, id_owner=2");
  }

  void whatStopsTheImportSendsNothing_data() {
    QTest::addColumn<QString>("Document");
    QTest::addColumn<bool>("Raises");
    QTest::newRow("root in lower case") << "<tlxml><Body/></tlxml>" << false;
    QTest::newRow("empty document") << "" << false;
    QTest::newRow("not well-formed") << "<TLXML><Body></TLXML>" << true;
    QTest::newRow("priority 7") << QString::fromStdString(
                                       TasksDocument(Task("t", "<Priority>7</Priority>")))
                                << true;
    QTest::newRow("priority -1") << QString::fromStdString(
                                        TasksDocument(Task("t", "<Priority>-1</Priority>")))
                                 << true;
    QTest::newRow("priority not a number")
        << QString::fromStdString(TasksDocument(Task("t", "<Priority>high</Priority>"))) << true;
    QTest::newRow("no complete") << QString::fromStdString(TasksDocument("<Task><Id>t</Id></Task>"))
                                 << true;
    QTest::newRow("bad due date") << QString::fromStdString(
                                         TasksDocument(Task("t", "<DueDate>2024-13-01</DueDate>")))
                                  << true;
    QTest::newRow("start without finish")
        << QString::fromStdString(
               TasksDocument(Task("t", "<StartTime>2024-03-06T09:00:00</StartTime>")))
        << true;
    QTest::newRow("a bad task after a good one")
        << QString::fromStdString(TasksDocument(Task("a", "") + Task("b", "<Status>done</Status>")))
        << true;
  }
  void whatStopsTheImportSendsNothing() {
    QFETCH(QString, Document);
    QFETCH(bool, Raises);
    TFake F;
    bool Raised = false;
    try {
      F.Import.ImportFile(F.File(Document.toStdString()));
    } catch (const std::exception &) {
      Raised = true;
    }
    QCOMPARE(Raised, Raises);
    QVERIFY(F.C.Batches.empty());
    QVERIFY(F.C.UI.WaitLevels.empty());
    QVERIFY(!F.C.Module.dbc.PacketBuilder().InPacket());
  }

  // A query without parameter lists would run once with no parameters.
  void listsWithoutTheirItemsAddNoQuery() {
    TFake F;
    F.Import.ImportFile(
        F.File("<TLXML><Body><ResourceManager><Resources><Comment/></Resources></ResourceManager>"
               "<AssignmentManager><Assignments><Note/></Assignments></AssignmentManager>"
               "<TaskManager><Tasks/></TaskManager></Body></TLXML>"));
    QCOMPARE(F.C.Batches.size(), size_t(0));
    QVERIFY(F.C.UI.WaitLevels.empty());
    QVERIFY(F.C.UI.Has("wait= Importing resources 100%"));
  }

  void missingPreconditionsDoNothing() {
    for (int Case = 0; Case < 4; ++Case) {
      TFake F;
      std::string File = F.File(TasksDocument(Task("t", "")));
      if (Case == 0)
        File += ".missing";
      if (Case == 1)
        F.Import.CurrentUserID = 0;
      if (Case == 2)
        F.Import.EventManager = nullptr;
      if (Case == 3)
        F.Import.BridgeActive = [] { return false; };
      F.Import.ImportFile(File);
      QVERIFY2(F.C.Batches.empty(), std::to_string(Case).c_str());
      QVERIFY(F.C.UI.Calls.empty());
    }
  }

  void aFailedBatchClosesThePopupAndPassesTheErrorOn() {
    TFake F;
    F.C.FailNext(1, "lock conflict");
    bool Raised = false;
    try {
      F.Import.ImportFile(Fixture("data/sample.tlxml"));
    } catch (const std::exception &E) {
      Raised = std::string(E.what()).find("lock conflict") != std::string::npos;
    }
    QVERIFY(Raised);
    QVERIFY(F.C.UI.WaitLevels.empty());
    QVERIFY(!F.C.Module.dbc.PacketBuilder().InPacket());
  }

  void aRealServiceStoresTheFileOnceAndNothingElse() {
    testing::TTestLinkService Service(FullSchema());
    testing::TModuleFixture M;
    M.ConnectTo(Service.Port(), Service.DatabaseID());
    TOVEventManager Bus;
    TImportTLXML Import(M.Module, M.UI);
    Import.XMLDoc = &M.Module.xml;
    Import.EventManager = &Bus;
    Import.CurrentUserID = UserID;
    auto Rows = [&] {
      return Count(M.Module, "select (select count(*) from tasks) + (select count(*) from "
                             "resources) + (select count(*) from assignments) + (select count(*) "
                             "from calendar_events) + (select count(*) from attachments) as n "
                             "from rdb$database");
    };
    const int64_t Before = Rows();
    Import.ImportFile(Fixture("data/sample.tlxml"));
    // 5 groups, 2 tasks, 2 resources, 2 assignments, 1 event, 1 link.
    const int64_t After = Rows();
    QCOMPARE(After - Before, int64_t(13));
    QCOMPARE(Count(M.Module, "select is_have_datetime as n from tasks where guid = 't-report'"),
             int64_t(1));
    QCOMPARE(Count(M.Module, "select count(*) as n from tasks t join tasks p on p.id = t.id_parent "
                             "where t.guid = 'c-roses' and p.guid = 'c-garden'"),
             int64_t(1));
    Import.ImportFile(Fixture("data/sample.tlxml"));
    QCOMPARE(Rows(), After);

    // An Id that would change every task were it pasted into SQL text.
    const std::string Path = M.UserDir.File("quote.tlxml");
    WriteFile(Path,
              TasksDocument(Task("x' or '1'='1", "<Name>Q</Name>"
                                                 "<StartTime>2024-03-06T09:00:00</StartTime>"
                                                 "<FinishTime>2024-03-06T10:00:00</FinishTime>")));
    Import.ImportFile(Path);
    QCOMPARE(Count(M.Module, "select count(*) as n from tasks where is_have_datetime = 1"),
             int64_t(2));
    QCOMPARE(Count(M.Module, "select is_have_datetime as n from tasks where guid = 't-milk'"),
             int64_t(0));

    // An outside entity is never read.
    const std::string Entity = M.UserDir.File("entity.tlxml");
    WriteFile(Entity, "<?xml version=\"1.0\"?><!DOCTYPE TLXML [<!ENTITY x SYSTEM "
                      "\"file:///etc/passwd\">]>" +
                          TasksDocument(Task("t-entity", "<Name>[&x;]</Name>")));
    Import.ImportFile(Entity);
    QCOMPARE(Text(M.Module, "select name as t from tasks where guid = 't-entity'"),
             std::string("[]"));
  }
};

QTEST_MAIN(TImportTLXMLTest)
#include "ImportTLXMLQtTest.moc"
