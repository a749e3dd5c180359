// The mail-items import writer: the batches it sends over the recording
// fake of the connection module, and what a real LinkService stores.
#include "client/manage/MailItemsImportWriter.h"

#include "client/core/EventListener.h"
#include "client/manage/tests/SelectOneValue.h"
#include "testing/client/RecordingConnection.h"
#include "testing/service/TestLinkService.h"

#include <QtTest>

#include <stdlib.h>
#include <time.h>

using namespace zel;
using namespace zel::client;
using zel::testing::Count;
using namespace zel::protocol;
using zel::testing::TRecordingConnection;

namespace {

constexpr int32_t UserID = 2;

std::string Data(const std::string &Name) {
  return std::string(ZEL_TEST_DATA_DIR) + "data/" + Name;
}

// Result rows of entry id, imported flag and id (-1: null).
TRecordingConnection::TScript ResultRows(std::vector<std::tuple<std::string, int, int64_t>> Rows) {
  return [Rows = std::move(Rows)](TMemData &D) {
    D.AddField("out_entryid", ftBlob);
    D.AddField("out_imported", ftLargeint);
    D.AddField("out_id", ftLargeint);
    D.Open();
    for (const auto &[EntryID, Imported, ID] : Rows) {
      D.Append();
      D.FieldByName("out_entryid").SetAsString(EntryID);
      D.FieldByName("out_imported").SetAsLargeInt(Imported);
      if (ID >= 0)
        D.FieldByName("out_id").SetAsLargeInt(ID);
      else
        D.FieldByName("out_id").SetAsVariant(TFieldValue());
      D.Post();
    }
  };
}

// One status group holding one status of that id.
void FillStatuses(TSharedDataSets &Sets, TOVStatusManager &Statuses, int64_t StatusID) {
  TMemData &G = Sets.qStatusGroups.Data();
  G.Open();
  G.Append();
  G.FieldByName("ID").SetAsLargeInt(1);
  G.FieldByName("NAME").SetAsString("Default");
  G.FieldByName("FOLLOW").SetAsLargeInt(1);
  G.FieldByName("IS_ACTIVE").SetAsLargeInt(1);
  G.Post();
  TMemData &W = Sets.qWorkflow.Data();
  W.Open();
  W.Append();
  W.FieldByName("ID").SetAsLargeInt(StatusID);
  W.FieldByName("NAME").SetAsString("Open");
  W.FieldByName("COMPLETE_MIN").SetAsLargeInt(0);
  W.FieldByName("COMPLETE_MAX").SetAsLargeInt(100);
  W.FieldByName("FOLLOW").SetAsLargeInt(1);
  W.FieldByName("IS_ACTIVE").SetAsLargeInt(1);
  W.FieldByName("IS_COMPLETE_RELATED").SetAsLargeInt(0);
  W.FieldByName("IS_DRAFT_MODE").SetAsLargeInt(0);
  W.FieldByName("VAL").SetAsLargeInt(0);
  W.FieldByName("ID_STATUS_GROUP").SetAsLargeInt(1);
  W.Post();
  Statuses.Reload(G, W);
}

bool Has(const std::string &Text, const std::string &Part) {
  return Text.find(Part) != std::string::npos;
}

struct TFake {
  TRecordingConnection C;
  TOVEventManager Bus;
  TOVStatusManager Statuses;
  TOutlookImportOptions Options;
  TFake() {
    Options.Source = Data("mail");
    Options.TaskGroupId = 5;
    FillStatuses(C.Module.DataSets, Statuses, 10);
    C.Script("contacts",
             ResultRows(
                 {{"ann-uid", 1, 101}, {"urn:uuid:0b4c-bob", 0, 102}, {"deleted-before", 0, -1}}));
    C.Script(
        "tasks",
        ResultRows({{"todo-monthly", 1, 201}, {"event-sync", 1, 202}, {"todo-weekdays", 0, 203}}));
  }
  TMailItemsImportSession Session(const TOVStatusManager *S) {
    TMailItemsImportSession Out;
    Out.Module = &C.Module;
    Out.UI = &C.UI;
    Out.EventManager = &Bus;
    Out.Statuses = S;
    Out.CurrentUserID = UserID;
    Out.LogFolder = C.UserDir.File("log/");
    Out.MaxAttachmentSize = 2048;
    Out.FileIcon = [](const std::string &) { return std::string("ICON"); };
    return Out;
  }
  void Run(const TOVStatusManager *S) {
    TOvnOutlookImport Import(Options, Session(S));
    Import.Execute();
  }
  const testing::TRecordedQuery &Query(size_t Batch, size_t Index = 0) {
    return C.Batches.at(Batch).at(Index);
  }
};

} // namespace

class TMailItemsImportTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() {
    setenv("TZ", "UTC", 1);
    tzset();
  }

  void oneBatchPerKindThenAssignmentsAndAttachments() {
    TFake F;
    std::vector<int> Heard;
    TOVEventListener View;
    View.SetManager(&F.Bus);
    View.OnEventAdded = [&](const TOVEvent &E) { Heard.push_back(E.Kind); };
    View.RegisterHandler(ekResourceEdited, [&](auto, auto &, auto &) {
      F.C.Module.GetCurrentCommand().AddSQL("select 1 from rdb$database", nullptr, "refresh");
    });
    F.Run(&F.Statuses);
    QCOMPARE(F.C.Batches.size(), size_t(7));
    QCOMPARE(Heard, (std::vector<int>{ekTaskEdited, ekResourceEdited}));
    QCOMPARE(F.C.Names(6), (std::vector<std::string>{"refresh", RecalcTaskQueryName}));
    QCOMPARE(F.C.Names(0), (std::vector<std::string>{"contacts", RecalcTaskQueryName}));
    QCOMPARE(F.Query(0).SQL, std::string(MailResourceSQL));
    QCOMPARE(F.Query(0).Params.size(), size_t(4));
    QCOMPARE(F.Query(0).ParamText(0),
             std::string("force_import=0, name=Smith, Ann, email=Ann@Example.org, "
                         "address=1 Main St, Springfield, 12345, USA, department=Sales, East, "
                         "jobtitle=Clerk, phone=+1 555 0100, entryid=ann-uid, is_std=0"));
    // Completed task items are left out; the kinds come in this order.
    for (size_t B : {1, 2, 3}) {
      QCOMPARE(F.Query(B).Name, std::string("tasks"));
      QCOMPARE(F.Query(B).SQL, std::string(MailTaskSQL));
    }
    QCOMPARE(F.Query(1).Params.size(), size_t(2));
    QCOMPARE(F.Query(2).Params.size(), size_t(1));
    QCOMPARE(F.Query(3).Params.size(), size_t(2));
    const std::string Monthly = F.Query(1).ParamText(0);
    for (const char *Part :
         {"force_import=0, id_owner=2, entryid=todo-monthly, id_parent_root=5, "
          "sub_parent_name=Tasks, name=Monthly report, begin_date=45319.3333333333, "
          "end_date=45438, is_all_day_task=0, due_date=45319.6666666667, note={\\rtf1",
          "Totals \\{all\\}\\par\r\nand notes\\par\r\n}\r\n, note_plain=Totals {all}\nand notes, "
          "recurrence=blob[",
          "id_status=10, complete=30, reminder_at=45319.3229166667, priority=700, "
          "ce_actual_finish=45438, ce_actual_start=45319, ce_options=2, "
          "ce_recurrence_info=Recurrence=2;",
          "Count=5;", ", ce_id_ressources=102"})
      QVERIFY2(Has(Monthly, Part), Monthly.c_str());
    QVERIFY(Has(F.Query(2).ParamText(0), "sub_parent_name=Journals, name=Notes"));
    QVERIFY(Has(F.Query(2).ParamText(0), "ce_actual_finish=null, ce_actual_start=null, "
                                         "ce_options=null, ce_recurrence_info=null, "
                                         "ce_id_ressources=null"));
    // Importance 1 and 0.
    QVERIFY(Has(F.Query(3).ParamText(0), "sub_parent_name=Appointments, name=Team sync"));
    QVERIFY(Has(F.Query(3).ParamText(0), "priority=500"));
    QVERIFY(Has(F.Query(3).ParamText(0), "ce_id_ressources=101"));
    QVERIFY(Has(F.Query(3).ParamText(1), "name=Holiday"));
    QVERIFY(Has(F.Query(3).ParamText(1), "is_all_day_task=1"));
    QVERIFY(Has(F.Query(3).ParamText(1), "priority=300"));
    QVERIFY(Has(F.Query(3).ParamText(1), "ce_options=3"));
    QVERIFY(Has(F.Query(3).ParamText(1), "recurrence=null"));

    // Only the newly imported items, with the contacts the service knows.
    QCOMPARE(F.Query(4).SQL, std::string(MailAssignmentSQL));
    QCOMPARE(F.Query(4).Params.size(), size_t(2));
    QCOMPARE(F.Query(4).ParamText(0),
             std::string("resource_entryid=urn:uuid:0b4c-bob, task_entryid=todo-monthly"));
    QCOMPARE(F.Query(4).ParamText(1),
             std::string("resource_entryid=ann-uid, task_entryid=event-sync"));
    QCOMPARE(F.Query(5, 0).SQL, std::string(MailAttachmentSQL));
    QCOMPARE(F.Query(5, 0).ParamText(),
             std::string("task_entryid=todo-monthly, filename=a.pdf, data=blob[13], "
                         "icon=blob[4], userid=2"));
    QCOMPARE(F.Query(5, 1).ParamText(),
             std::string("task_entryid=event-sync, filename=agenda.txt, data=blob[12], "
                         "icon=blob[4], userid=2"));
    QVERIFY(F.C.UI.WaitLevels.empty());
    QVERIFY(F.C.UI.Has("wait+ Importing data..."));
    QVERIFY(F.C.UI.Has("wait= Import Appointments..."));
  }

  void withoutDividingOrSkippingTheOptionsReachTheCall() {
    TFake F;
    F.Options.DifferentGroups = false;
    F.Options.SkipImportedTasks = false;
    F.Options.SkipImportedContacts = false;
    F.Options.SkipAttachments = true;
    F.Options.ImportContacts = false;
    F.Options.ImportJournals = false;
    F.Options.ImportAppointments = false;
    F.Run(&F.Statuses);
    // Tasks, then the assignment batch finds no known contact.
    QCOMPARE(F.C.Batches.size(), size_t(1));
    QVERIFY(Has(F.Query(0).ParamText(0), "force_import=1"));
    QVERIFY(Has(F.Query(0).ParamText(0), "sub_parent_name=null"));
  }

  void completedOnlyItemsSendNoBatch() {
    TFake F;
    F.Options.Source = Data("completed.ics");
    F.Run(&F.Statuses);
    QVERIFY(F.C.Batches.empty());
    QVERIFY(F.C.UI.WaitLevels.empty());
    F.Options.ImportCompleted = true;
    F.Run(&F.Statuses);
    QCOMPARE(F.C.Batches.size(), size_t(1));
    QCOMPARE(F.Query(0).Params.size(), size_t(2));
    QVERIFY(Has(F.Query(0).ParamText(0), "complete=100"));
  }

  void withoutAStatusTheTaskHasNone() {
    TOVStatusManager Empty;
    for (const TOVStatusManager *S : std::vector<const TOVStatusManager *>{nullptr, &Empty}) {
      TFake F;
      F.Options.ImportContacts = false;
      F.Run(S);
      QVERIFY(!F.C.Batches.empty());
      QVERIFY(Has(F.Query(0).ParamText(0), "id_status=null"));
    }
  }

  void aFailedBatchEndsTheImportAndResetsTheReader() {
    TFake F;
    F.C.FailNext(1, "lock conflict");
    TOvnOutlookImport Import(F.Options, F.Session(&F.Statuses));
    bool Raised = false;
    try {
      Import.Execute();
    } catch (const std::exception &E) {
      Raised = Has(E.what(), "lock conflict");
    }
    QVERIFY(Raised);
    QCOMPARE(F.C.Batches.size(), size_t(1));
    QVERIFY(F.C.UI.WaitLevels.empty());
    QVERIFY(!F.C.Module.dbc.PacketBuilder().InPacket());
    QVERIFY(Import.Reader().TaskItems().empty());
    QVERIFY(Import.Reader().Contacts().empty());
  }

  void aRealServiceImportsOnceOrAgainAsChosen() {
    testing::TTestLinkServiceOptions O;
    O.FullSchema = true;
    testing::TTestLinkService Service(O);
    testing::TModuleFixture M;
    M.ConnectTo(Service.Port(), Service.DatabaseID());
    TOVEventManager Bus;
    TOVStatusManager Statuses;
    FillStatuses(M.Module.DataSets, Statuses,
                 Count(M.Module, "select first 1 id as n from statuses order by follow, id"));
    const int64_t Root = Count(M.Module, "select id as n from tasks where id_parent is null");
    TOutlookImportOptions Options;
    Options.Source = Data("mail");
    Options.TaskGroupId = static_cast<int32_t>(Root);
    TMailItemsImportSession S;
    S.Module = &M.Module;
    S.UI = &M.UI;
    S.EventManager = &Bus;
    S.Statuses = &Statuses;
    S.CurrentUserID = UserID;
    S.LogFolder = M.UserDir.File("log/");
    S.MaxAttachmentSize = 2048;
    auto Counts = [&] {
      return std::vector<int64_t>{
          Count(M.Module, "select count(*) as n from tasks where task_type = 2"),
          Count(M.Module, "select count(*) as n from tasks where task_type = 1"),
          Count(M.Module, "select count(*) as n from resources"),
          Count(M.Module, "select count(*) as n from assignments"),
          Count(M.Module, "select count(*) as n from task_attachments")};
    };
    const std::vector<int64_t> Before = Counts();
    TOvnOutlookImport(Options, S).Execute();
    const std::vector<int64_t> First = Counts();
    // 2 open tasks, 1 journal, 2 appointments; 3 sub-groups; 4 contacts;
    // Bob on the report, Ann on the meeting; 2 files.
    QCOMPARE(First[0] - Before[0], int64_t(5));
    QCOMPARE(First[1] - Before[1], int64_t(3));
    QCOMPARE(First[2] - Before[2], int64_t(4));
    QCOMPARE(First[3] - Before[3], int64_t(2));
    QCOMPARE(First[4] - Before[4], int64_t(2));
    for (const char *Group : {"Tasks", "Journals", "Appointments"})
      QCOMPARE(Count(M.Module, "select count(*) as n from tasks where task_type = 1 and name = '" +
                                   std::string(Group) +
                                   "' and id_parent = " + std::to_string(Root)),
               int64_t(1));
    QCOMPARE(Count(M.Module, "select count(*) as n from tasks t join tasks g on g.id = t.id_parent "
                             "where t.name = 'Notes' and g.name = 'Journals'"),
             int64_t(1));
    QCOMPARE(Count(M.Module, "select count(*) as n from tasks where task_type = 2 and "
                             "id_status is null"),
             int64_t(0));

    // Skipping what was imported before: nothing new at all.
    TOvnOutlookImport(Options, S).Execute();
    QCOMPARE(Counts(), First);

    // Importing again: every task, assignment and file once more; the
    // contacts imported before are found for the new assignments.
    Options.SkipImportedTasks = false;
    TOvnOutlookImport(Options, S).Execute();
    const std::vector<int64_t> Again = Counts();
    QCOMPARE(Again[0] - First[0], int64_t(5));
    QCOMPARE(Again[1], First[1]);
    QCOMPARE(Again[2], First[2]);
    QCOMPARE(Again[3] - First[3], int64_t(2));
    QCOMPARE(Again[4] - First[4], int64_t(2));

    // A status model without statuses: the task has none, and nothing fails.
    TOVStatusManager Empty;
    S.Statuses = &Empty;
    Options.Source = Data("completed.ics");
    Options.ImportCompleted = true;
    TOvnOutlookImport(Options, S).Execute();
    QCOMPARE(Count(M.Module, "select count(*) as n from tasks where name = 'Done one' and "
                             "id_status is null"),
             int64_t(1));
  }
};

QTEST_MAIN(TMailItemsImportTest)
#include "MailItemsImportQtTest.moc"
