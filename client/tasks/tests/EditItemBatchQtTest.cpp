// The task editor's load and save batches over the recording fake, driven
// through the record dialog as the editor forms drive them: the exact
// queries of an edit and a new load, the group-change batch, the save of an
// edited task (checks, snapshot, statements in order, one recalculation),
// a new task group's save (no reminder, comment or recurrence statements),
// a recurring task finished, and the pending event key after a failed save.
#include "client/core/EventListener.h"
#include "client/core/RecurrenceManager.h"
#include "client/tasks/EditItemBatch.h"
#include "client/ui/FrmBaseEdit.h"
#include "protocol/Arch.h"
#include "protocol/MemData.h"
#include "testing/client/RecordingConnection.h"
#include "testing/service/TestLinkService.h"

#include <QtTest>

using namespace zel;
using namespace zel::client;
using zel::testing::TRecordedQuery;
using zel::testing::TRecordingConnection;

namespace {

using Strings = std::vector<std::string>;
constexpr int64_t UserID = 7;

// The record dialog with the editor's batch parts in its hooks.
class TItemDialog : public TFrmBaseEdit {
  Q_OBJECT

public:
  explicit TItemDialog(TNotifyLogCtrl &Log) : FLog(Log) {
    TableName = "tasks";
    ViewName = "mv_tasks";
    ExistsCheckProc = "yes";
    InsertEventKind = ekTaskInserted;
    EditEventKind = ekTaskEdited;
    Data.CurrentUserID = UserID;
    Data.OwnerID = UserID;
  }
  TEditItemData Data;
  protocol::TMemData ResourceData, TaskLog, Comments;
  std::vector<TEditItemCustomField> Fields{{"9", TCFFieldKind::cfkString},
                                           {"10", TCFFieldKind::cfkInteger},
                                           {"x1", TCFFieldKind::cfkInteger}};
  int64_t DefaultParent = 5;
  int32_t EventKey = 0;
  TEditItemSaveInput In;
  QStringList Shown;

  void Save() override {
    TEventKeyScope Scope(&FLog);
    TFrmBaseEdit::Save();
  }

protected:
  bool BridgeConnected() const override { return BridgeClient != nullptr; }
  void ShowValidationMessage(const QString &M) override { Shown << M; }
  void ShowError(const QString &M) override { Shown << M; }
  void AddLoadCommands() override {
    Data.IsNew = IsNewRecord();
    Data.RecordID = RecordID;
    TEditItemLoadTargets Targets;
    Targets.ResourceData = &ResourceData;
    Targets.TaskLog = &TaskLog;
    Targets.Comments = &Comments;
    AddEditItemLoadCommands(*BridgeClient, Data, DefaultParent, Fields, Targets);
  }
  void ClearControls() override {
    if (IsEditRecord())
      EventKey = BridgeClient->GetReservedID();
  }
  void BeforeSaveQueries() override {
    Data.IsNew = IsNewRecord();
    Data.RecordID = RecordID;
    AddEditItemBeforeSave(*BridgeClient, Data, ModifiedStamp(), &FLog, EventKey);
  }
  void StoreControls() override { StoreEditItemFields(Data, SQLBuilder); }
  void AfterSaveQueries() override {
    Data.RecordID = RecordID;
    In.TaskLogID = AddEditItemAfterSave(*BridgeClient, Data, In, &FLog);
  }
  void PostBeforeEvents() override {
    if (Data.TaskType == 1)
      EventManager->PostEvent(ekTaskGroupSaved, TOVEventData(static_cast<int32_t>(RecordID)),
                              TaskGroupSavedArchive(static_cast<int32_t>(RecordID),
                                                    static_cast<int32_t>(Data.ParentID),
                                                    Data.Name));
  }

private:
  // As the record was read; a fixed stamp for the fake's empty row.
  double ModifiedStamp() {
    protocol::TField *Stamp = qr.Active() ? qr.FindField("modified_stamp") : nullptr;
    if (!Stamp || qr.RecordCount() == 0)
      return 45000.5;
    qr.First();
    return Stamp->AsDateTime();
  }
  TNotifyLogCtrl &FLog;
};

struct TFixture {
  TRecordingConnection C;
  TOVEventManager Bus;
  TNotifyLogCtrl Log{C.Module};
  TItemDialog D{Log};
  TFixture() {
    C.Module.Hooks.CurrentUserID = [] { return UserID; };
    D.BridgeClient = &C.Module;
    D.EventManager = &Bus;
    C.Script("PrepaireIDs", [](protocol::TMemData &M) {
      M.AddField("ID", protocol::ftInteger);
      M.Open();
      for (int ID : {501, 502}) {
        M.Append();
        M.FieldByName("ID").SetAsInteger(ID);
        M.Post();
      }
    });
  }
  const std::vector<TRecordedQuery> &Batch(size_t Index) const { return C.Batches.at(Index); }
  Strings SQL(size_t Index) const {
    Strings Out;
    for (const auto &Q : Batch(Index))
      Out.push_back(Q.SQL);
    return Out;
  }
  // The position of the first query whose SQL starts with Prefix; -1 when none.
  int Find(size_t Index, const std::string &Prefix) const {
    const auto &B = Batch(Index);
    for (size_t i = 0; i < B.size(); ++i)
      if (B[i].SQL.rfind(Prefix, 0) == 0)
        return static_cast<int>(i);
    return -1;
  }
  int Count(size_t Index, const std::string &Prefix) const {
    int N = 0;
    for (const auto &Q : Batch(Index))
      N += Q.SQL.rfind(Prefix, 0) == 0;
    return N;
  }
};

int64_t Number(Tdm_bridge_client &M, const std::string &SQL) {
  M.BeginPacket();
  M.GetCurrentCommand().AddSQL(SQL, nullptr, "n");
  M.SetRecalcTaskEnabled(false);
  M.ExecutePacket();
  M.SetRecalcTaskEnabled(true);
  protocol::TMemData &R = M.ResultByName("n");
  const int64_t N = R.RecordCount() > 0 ? R.Field(R.FieldCount() - 1).AsLargeInt() : -1;
  M.EndPacket();
  return N;
}

std::string Text(Tdm_bridge_client &M, const std::string &SQL) {
  M.BeginPacket();
  M.GetCurrentCommand().AddSQL(SQL, nullptr, "t");
  M.SetRecalcTaskEnabled(false);
  M.ExecutePacket();
  M.SetRecalcTaskEnabled(true);
  protocol::TMemData &R = M.ResultByName("t");
  const std::string T = R.RecordCount() > 0 ? R.Field(R.FieldCount() - 1).AsString() : "(none)";
  M.EndPacket();
  return T;
}

// One client of a real service with the editor's change log.
struct TLiveClient {
  testing::TModuleFixture M;
  TOVEventManager Bus;
  TNotifyLogCtrl Log{M.Module};
  TLiveClient(testing::TTestLinkService &Service) {
    M.ConnectTo(Service.Port(), Service.DatabaseID());
    M.Module.Hooks.CurrentUserID = [] { return int64_t(2); };
  }
  std::unique_ptr<TItemDialog> Dialog() {
    auto D = std::make_unique<TItemDialog>(Log);
    D->BridgeClient = &M.Module;
    D->EventManager = &Bus;
    D->Data.CurrentUserID = 2;
    D->Data.OwnerID = 2;
    D->Fields.clear();
    return D;
  }
};

} // namespace

class EditItemBatchQtTest : public QObject {
  Q_OBJECT

private slots:
  void EditLoadOfATask() {
    TFixture F;
    F.D.LoadRecord(42);
    QCOMPARE(F.C.Batches.size(), size_t(1));
    const auto &B = F.Batch(0);
    const Strings Expected = {
        "execute procedure SP_TASKS_EXISTS_CHECK(42)",
        "select * from mv_tasks where id=42",
        "execute procedure SP_CHECK_TASK_VISIBILITY_E(:id_task,:id_resource)",
        "execute procedure SP_CHECK_EDITABLE_E(:id_task,:id_resource)",
        "PrepaireIDs",
        "select val from CF_STRING where id_task=:id_task and id_cf=:id_cf",
        "select val from CF_INTEGER where id_task=:id_task and id_cf=:id_cf",
        "select result from sp_calc_cf_ev_list(:id_task,:for_self,:for_view,:task_type)",
        "select id, name, id_reminder, id_watch, id_assigne, is_resource from "
        "sp_taskdlg_resource_data(42)",
        "select a.id id,a.name name,a.kind kind,a.icon icon,a.note note from task_attachments "
        "ta left join attachments A on A.id = ta.id_attachment where ta.id_task=42",
        "select * from mv_task_log where id_task=42",
        "select * from mv_task_comments where id_task=42",
    };
    QCOMPARE(B.size(), Expected.size());
    for (size_t i = 0; i < B.size(); ++i)
      QCOMPARE(i == 4 ? B[i].Name : B[i].SQL, Expected[i]);
    QCOMPARE(B[2].ParamText(), std::string("id_task=42, id_resource=7"));
    QCOMPARE(B[3].ParamText(), std::string("id_task=42, id_resource=7"));
    QCOMPARE(B[4].Params.size(), size_t(2)); // the event key and the task-log id
    QCOMPARE(B[5].Name, std::string("CF_9"));
    QCOMPARE(B[5].ParamText(), std::string("id_task=42, id_cf=9"));
    QCOMPARE(B[6].Name, std::string("CF_10"));
    QCOMPARE(B[7].ParamText(), std::string("id_task=42, for_self=1, for_view=0, task_type=2"));
    QCOMPARE(F.D.EventKey, 501);
  }

  void NewLoadReservesTwoIdsAndAsksTheDefaultParent() {
    TFixture F;
    F.D.LoadRecord(0);
    const auto &B = F.Batch(0);
    // The record's id and the task-log id.
    QCOMPARE(B.at(0).Name, std::string("PrepaireIDs"));
    QCOMPARE(B.at(0).Params.size(), size_t(2));
    const int Def = F.Find(0, "select id, name from sp_get_def_assignments");
    const int Flow = F.Find(0, "select id_status_group from sp_get_def_workflow");
    QVERIFY(Def > 0 && Flow > Def);
    QCOMPARE(B[Def].Name, std::string("DEF_ASSIGNMENTS"));
    QCOMPARE(B[Def].ParamText(), std::string("id_task=5, for_parent=0"));
    QCOMPARE(B[Flow].Name, std::string("DEF_WORKFLOW"));
    QCOMPARE(B[Flow].ParamText(), std::string("id_parent=5"));
    const int CF = F.Find(0, "select result from sp_calc_cf_ev_list");
    QCOMPARE(B[CF].ParamText(), std::string("id_task=5, for_self=0, for_view=0, task_type=2"));
    QCOMPARE(F.Find(0, "select val from"), -1);
    QCOMPARE(F.Find(0, "select * from mv_task_log"), -1);
    QCOMPARE(F.Find(0, "select a.id"), -1);
    QVERIFY(F.D.NewID > 0);
  }

  void GroupChangeBatch_data() {
    QTest::addColumn<bool>("IsNew");
    QTest::addColumn<bool>("Touched");
    QTest::addColumn<int>("Picked");
    QTest::addColumn<QString>("CFParams");
    QTest::addColumn<int>("Queries");
    QTest::newRow("new task") << true << false << 8
                              << "id_task=8, for_self=0, for_view=0, task_type=2" << 3;
    QTest::newRow("new task, resources touched")
        << true << true << 8 << "id_task=8, for_self=0, for_view=0, task_type=2" << 2;
    QTest::newRow("edit, back to the loaded parent")
        << false << false << 3 << "id_task=42, for_self=1, for_view=0, task_type=2" << 1;
    QTest::newRow("edit, another group")
        << false << false << 8 << "id_task=8, for_self=0, for_view=0, task_type=2" << 1;
  }
  void GroupChangeBatch() {
    QFETCH(bool, IsNew);
    QFETCH(bool, Touched);
    QFETCH(int, Picked);
    QFETCH(QString, CFParams);
    QFETCH(int, Queries);
    TFixture F;
    F.D.Data.IsNew = IsNew;
    F.D.Data.RecordID = IsNew ? 0 : 42;
    F.D.Data.LoadedParentID = 3;
    F.D.Data.ResourcesTouched = Touched;
    F.C.Module.BeginPacket();
    AddTaskGroupChangedCommands(F.C.Module, F.D.Data, Picked);
    F.C.Module.dbc.PacketBuilder().SendPacket();
    F.C.Module.EndPacket();
    const auto &B = F.Batch(0);
    QCOMPARE(int(B.size()), Queries); // no recalculation
    QCOMPARE(B[0].Name, std::string("CF_EDIT_LIST"));
    QCOMPARE(QString::fromStdString(B[0].ParamText()), CFParams);
    if (Queries > 1)
      QCOMPARE(B[1].Name, std::string("DEF_WORKFLOW"));
    if (Queries > 2)
      QCOMPARE(B[2].Name, std::string("DEF_ASSIGNMENTS"));
  }

  void SaveOfAnEditedTask() {
    TFixture F;
    F.D.LoadRecord(42);
    TEditItemData &D = F.D.Data;
    D.Name = "b";
    D.ParentID = 8;
    D.LoadedParentID = 3;
    D.StatusID = 2;
    D.IsHaveTime = true;
    D.StartDate = 45415; // 2024-05-03
    D.FinishDate = 45417;
    D.IsAllDay = true;
    D.IsReminder = true;
    D.ReminderChanged = true;
    D.ReminderResources.AddItem(7, "Ann", true).Checked = true;
    D.RAData.SetCell(0, 0, "true");
    D.RAData.SetCell(0, 1, "Ann");
    D.RAData.SetCell(0, 2, "7");
    D.RAData.SetCell(1, 0, "false");
    D.RAData.SetCell(1, 1, "Bob");
    D.RAData.SetCell(1, 2, "8");
    D.RAData.SetCell(1, 3, "900");
    D.EditableFieldIDs = {"9", "10"};
    F.D.In.Fields = F.D.Fields;
    F.D.In.CustomValues = {{"10", TVariant(5)}, {"9", TVariant("v")}};
    F.D.In.ReminderActive = ReminderIsActive(D, [] { return true; });
    F.D.In.LoadedValues.Name = "a";
    F.D.In.CurrentValues.Name = "b";
    TRecurrenceManager Recurrence;
    TXmlDoc Doc;
    Recurrence.SetXMLDoc(&Doc);
    F.D.In.Recurrence = &Recurrence;
    F.D.In.CalendarEventID = 31;
    F.D.SetModified(true);
    F.D.Save();
    QVERIFY2(F.D.Shown.isEmpty(), qPrintable(F.D.Shown.join("\n")));
    QCOMPARE(F.C.Batches.size(), size_t(2));
    const auto &B = F.Batch(1);
    const Strings Head = {
        "execute procedure SP_TASKS_EXISTS_CHECK(42)",
        "execute procedure SP_CHECK_TASK_MODIFIED_STAMP_D(:id_task,:modified_stamp)",
        "execute procedure sp_check_archive_e(:id_task)",
        "execute procedure SP_CHECK_PARENT_FOR_TASK_E(42,8)",
        "execute procedure SP_CHECK_EDITABLE_E(:id_task,:id_resource)",
        "execute procedure SP_CHECK_MOVE_E(:id_parent_new,:id_task,:id_resource)",
    };
    for (size_t i = 0; i < Head.size(); ++i)
      QCOMPARE(B.at(i).SQL, Head[i]);
    QCOMPARE(B[1].ParamText(), std::string("id_task=42, modified_stamp=45000.5"));
    QVERIFY(B[6].SQL.rfind("execute procedure SP_PREPARE_TASK_FOR_EVENTS(501, 42, 7)", 0) == 0);
    const std::string Main = B[7].SQL;
    QVERIFY2(Main.rfind("update tasks set", 0) == 0, Main.c_str());
    QVERIFY(Main.find("'2024-05-03 00:00:00'") != std::string::npos);
    QVERIFY(Main.find("'2024-05-06 00:00:00'") != std::string::npos);
    QVERIFY(Main.find("where id=42") != std::string::npos);

    // Then, in their order.
    const Strings Order = {
        "insert into assignments",
        "delete from assignments where id=900",
        "execute procedure SP_CHECK_UNASSIGNED(42)",
        "execute procedure sp_task_reminder_resource_iud",
        "execute procedure CF_INTEGER_IU(:id_task,:id_cf,:val)",
        "execute procedure CF_STRING_IU(:id_task,:id_cf,:val)",
        "update tasks set note=:note,note_plain=:note_plain where id=42",
        "update tasks set recurrence=:rec where id=42",
        "execute procedure sp_w_events_by_tasklog",
    };
    int Last = 7;
    for (const std::string &Prefix : Order) {
      const int At = F.Find(1, Prefix);
      QVERIFY2(At > Last, Prefix.c_str());
      Last = At;
    }
    const TRecordedQuery &Reminder = B[F.Find(1, "execute procedure sp_task_reminder")];
    QVERIFY2(Reminder.ParamText().find("is_active=1") != std::string::npos,
             Reminder.ParamText().c_str());
    QCOMPARE(F.Count(1, "execute procedure sp_recalc_task_by_tr"), 1);
    QCOMPARE(F.Find(1, "delete from calendar_events"), -1);
    QCOMPARE(F.Log.EventKey(), 0);
    QCOMPARE(F.D.In.TaskLogID, 502);
  }

  void UnchangedReminderSendsNull() {
    TFixture F;
    F.D.LoadRecord(42);
    TEditItemData &D = F.D.Data;
    D.Name = "renamed";
    D.ParentID = 3;
    D.LoadedParentID = 3;
    D.StatusID = 2;
    D.IsReminder = true;
    D.ReminderResources.AddItem(7, "Ann", true).Checked = true;
    bool Asked = false;
    F.D.In.ReminderActive = ReminderIsActive(D, [&] { return Asked = true; });
    F.D.In.CalendarEventID = 31;
    F.D.SetModified(true);
    F.D.Save();
    QVERIFY(!Asked);
    const auto &B = F.Batch(1);
    const TRecordedQuery &Reminder = B[F.Find(1, "execute procedure sp_task_reminder")];
    QVERIFY2(Reminder.ParamText().find("is_active=null") != std::string::npos,
             Reminder.ParamText().c_str());
    QCOMPARE(F.Find(1, "execute procedure SP_CHECK_MOVE_E"), -1);
    // Date&Time turned off: the task's calendar event goes.
    QVERIFY(F.Find(1, "delete from calendar_events where id=31") > 0);
  }

  // What an edit changes, as the change log writes it.
  void ChangeLogOfAnEdit_data() {
    QTest::addColumn<QString>("Change");
    QTest::addColumn<QStringList>("Rows");
    QTest::newRow("name and priority")
        << "name+priority"
        << QStringList{"'name','Name: a -> b'", "'priority','Priority: Normal -> High'"};
    QTest::newRow("complete") << "complete"
                              << QStringList{"'complete','Complete: 50.00 % -> 75.00 %'"};
    QTest::newRow("due date cleared") << "due" << QStringList{"-"};
    QTest::newRow("reminder only") << "reminder" << QStringList{};
  }
  void ChangeLogOfAnEdit() {
    QFETCH(QString, Change);
    QFETCH(QStringList, Rows);
    TFixture F;
    F.D.LoadRecord(42);
    TEditItemData &D = F.D.Data;
    D.Name = "a";
    D.ParentID = 3;
    D.LoadedParentID = 3;
    D.StatusID = 2;
    D.Priority = 500;
    D.Complete = 50;
    D.IsHaveDueDate = true;
    D.DueDate = 45415;
    D.ReminderResources.AddItem(7, "Ann", true).Checked = true;
    F.D.In.LoadedValues = EditItemLogValues(D, "Inbox", "");
    if (Change == "name+priority") {
      D.Name = "b";
      D.Priority = 700;
    } else if (Change == "complete") {
      D.Complete = 75;
    } else if (Change == "due") {
      D.IsHaveDueDate = false;
      D.DueDate.reset();
    } else {
      D.IsReminder = true;
      D.ReminderChanged = true;
    }
    F.D.In.CurrentValues = EditItemLogValues(D, "Inbox", "");
    F.D.In.ReminderActive = ReminderIsActive(D, [] { return true; });
    F.D.SetModified(true);
    F.D.Save();
    QVERIFY2(F.D.Shown.isEmpty(), qPrintable(F.D.Shown.join("\n")));
    QStringList Written;
    for (const auto &Q : F.Batch(1))
      if (Q.SQL.rfind("insert into task_log_s", 0) == 0) {
        const std::string Values = Q.SQL.substr(Q.SQL.find("values (") + 8);
        Written << QString::fromStdString(Values.substr(Values.find(',') + 1))
                       .chopped(1); // without the log id and ")"
      }
    if (Change == "due") {
      QCOMPARE(Written.size(), 1);
      QVERIFY2(Written[0].startsWith("'due_date',") && Written[0].endsWith(" -> -'"),
               qPrintable(Written[0]));
    } else {
      QCOMPARE(Written, Rows);
    }
    // A save that changes only the reminder writes no task_log row.
    QCOMPARE(F.Find(1, "insert into task_log ") >= 0, !Rows.isEmpty());
  }

  void PendingEventKeyGoesWithAFailedBuild() {
    TFixture F;
    F.D.LoadRecord(42);
    TEditItemData &D = F.D.Data;
    D.Name = "t";
    D.ParentID = 3;
    D.LoadedParentID = 3;
    D.StatusID = 2;
    D.IsHaveTime = true;
    D.StartDate = 5e6; // past the year 9999: the main statement cannot be built
    D.StartTime = 0;
    D.FinishDate = 5e6;
    D.FinishTime = 0.5;
    F.D.SetModified(true);
    bool Raised = false;
    try {
      F.D.Save();
    } catch (const std::exception &) {
      Raised = true;
    }
    QVERIFY(Raised);
    QCOMPARE(F.C.Batches.size(), size_t(1)); // nothing sent
    QCOMPARE(F.Log.EventKey(), 0);
    // The next save asks for its snapshot again.
    D.StartDate = 45415;
    D.FinishDate = 45415;
    F.D.Save();
    QCOMPARE(F.C.Batches.size(), size_t(2));
    QVERIFY(F.Find(1, "execute procedure SP_PREPARE_TASK_FOR_EVENTS(501, 42, 7)") > 0);
    QCOMPARE(F.Log.EventKey(), 0);
  }

  void NewTaskGroupSave() {
    TFixture F;
    TEditItemData &D = F.D.Data;
    D.TaskType = 1;
    for (TEditItemControl C : {ecIsReminder, ecRemindeResources, ecIsAllDay, ecIsHaveTime,
                               ecGridComments, ecComments, ecGridTaskLog})
      D.Tags[C] = 2;
    F.D.LoadRecord(0);
    D.Name = "Group";
    D.ParentID = 5;
    D.StatusID = 1;
    TOVEventListener Listener;
    Listener.SetManager(&F.Bus);
    std::string Archive;
    Listener.RegisterHandler(ekTaskGroupSaved, [&](TBusEventKind, const TOVEventData &,
                                                   const std::string &Text) { Archive = Text; });
    F.D.Save();
    QVERIFY2(F.D.Shown.isEmpty(), qPrintable(F.D.Shown.join("\n")));
    QCOMPARE(F.Batch(1).at(0).SQL,
             std::string("execute procedure SP_CHECK_CREATE_E(:id_task,:id_resource)"));
    QCOMPARE(F.Batch(1).at(0).ParamText(), std::string("id_task=5, id_resource=7"));
    QVERIFY(F.Batch(1).at(1).SQL.rfind("insert into tasks", 0) == 0);
    for (const char *None : {"execute procedure sp_task_reminder", "insert into task_comments",
                             "update tasks set recurrence", "execute procedure SP_SAVE_COMMENT",
                             "execute procedure SP_PREPARE_TASK_FOR_EVENTS"})
      QCOMPARE(F.Find(1, None), -1);
    QCOMPARE(F.Count(1, "execute procedure sp_recalc_task_by_tr"), 1);
    // Event 54: record id, group id, then the name with its length.
    protocol::TArch Expected;
    Expected.WriteInteger(F.D.RecordID);
    Expected.WriteInteger(5);
    Expected.WriteString("Group");
    QCOMPARE(Archive, Expected.GetStream().Bytes());
    QCOMPARE(Archive.size(), size_t(4 + 4 + 4 + 5));
  }

  void RecurringTaskFinishedCreatesTheNextOne() {
    for (bool Recurring : {true, false}) {
      TFixture F;
      F.D.LoadRecord(42);
      TEditItemData &D = F.D.Data;
      D.Name = "t";
      D.ParentID = 3;
      D.LoadedParentID = 3;
      D.StatusID = 2;
      D.Complete = 100;
      D.Recurring = Recurring;
      D.IsHaveTime = true;
      D.StartDate = 45415;
      D.StartTime = 0.375;
      D.FinishDate = 45415;
      D.FinishTime = 0.5;
      TRecurrenceManager Recurrence;
      TXmlDoc Doc;
      Recurrence.SetXMLDoc(&Doc);
      F.D.In.Recurrence = &Recurrence;
      F.D.SetModified(true);
      F.D.Save();
      QVERIFY2(F.D.Shown.isEmpty(), qPrintable(F.D.Shown.join("\n")));
      bool Duplicate = false;
      for (const auto &Q : F.Batch(1))
        Duplicate = Duplicate || Q.Name == "DuplicateTask";
      QCOMPARE(Duplicate, Recurring);
      QCOMPARE(F.Count(1, "execute procedure sp_recalc_task_by_tr"), 1);
    }
  }

  void ARealServiceStoresTheTaskAndRefusesAStaleSave() {
    try {
      LiveService();
    } catch (const std::exception &E) {
      QFAIL(E.what());
    }
  }

private:
  void LiveService() {
    testing::TTestLinkServiceOptions O;
    O.FullSchema = true;
    testing::TTestLinkService Service(O);
    TLiveClient A(Service), B(Service);
    Tdm_bridge_client &M = A.M.Module;
    const int64_t Root = Number(M, "select id_root from get_roottask_id");
    const int32_t Status = static_cast<int32_t>(Number(M, "select first 1 id from statuses"));

    // A new task with an assignment, a watcher, a reminder, a note, a
    // calendar event and a recurrence.
    auto New = A.Dialog();
    New->LoadRecord(0);
    TEditItemData &D = New->Data;
    D.Name = "Water the plants";
    D.ParentID = Root;
    D.StatusID = Status;
    D.IsHaveTime = true;
    D.StartDate = 46000;
    D.StartTime = 0.375;
    D.FinishDate = 46000;
    D.FinishTime = 0.4375;
    D.Recurring = true;
    D.IsReminder = true;
    D.ReminderAt = false;
    D.ReminderBeforeType = 1;
    D.ReminderResources.AddItem(2, "Administrator", true).Checked = true;
    for (protocol::TTableCheckData *T : {&D.RAData, &D.WData}) {
      T->SetCell(0, 0, "true");
      T->SetCell(0, 1, "Administrator");
      T->SetCell(0, 2, "2");
    }
    New->In.NoteRich = "{\\rtf1 Twice a week}";
    New->In.NotePlain = "Twice a week";
    TRecurrenceManager Recurrence;
    Recurrence.SetXMLDoc(&M.xml);
    Recurrence.RuleDayly1().SetEveryNDay(3);
    New->In.Recurrence = &Recurrence;
    New->In.ReminderActive = ReminderIsActive(D, {});
    New->In.CurrentValues.Name = D.Name;
    New->Save();
    QVERIFY2(New->Shown.isEmpty(), qPrintable(New->Shown.join("\n")));
    const int64_t Task = New->RecordID;
    QVERIFY(Task > 0);
    const std::string Id = std::to_string(Task);
    QCOMPARE(Text(M, "select name from tasks where id=" + Id), D.Name);
    QCOMPARE(Number(M, "select count(*) from assignments where id_resource=2 and id_task=" + Id),
             int64_t(1));
    QCOMPARE(
        Number(M, "select count(*) from task_watch where id_resource_watch=2 and id_task=" + Id),
        int64_t(1));
    QCOMPARE(Number(M, "select is_active from task_reminder_resource where id_task=" + Id),
             int64_t(1));
    QCOMPARE(Text(M, "select note_plain from tasks where id=" + Id), std::string("Twice a week"));
    QCOMPARE(Number(M, "select count(*) from calendar_events where id_task=" + Id), int64_t(1));
    QCOMPARE(Number(M, "select count(*) from tasks where recurrence is not null and "
                       "is_recurrence=1 and id=" +
                           Id),
             int64_t(1));
    QCOMPARE(Number(M, "select count(*) from task_log_s s join task_log l on l.id = "
                       "s.id_task_log where s.field_name = '_global_' and l.id_task=" +
                           Id),
             int64_t(1));

    // Two editors open on it; the second Ok after the first one is refused.
    auto First = B.Dialog();
    auto Second = A.Dialog();
    for (TItemDialog *E : {First.get(), Second.get()}) {
      E->LoadRecord(static_cast<int32_t>(Task));
      E->Data.Name = D.Name;
      E->Data.ParentID = Root;
      E->Data.LoadedParentID = Root;
      E->Data.StatusID = Status;
      E->Data.IsReminder = true;
      E->Data.ReminderAt = false;
      E->Data.IsHaveTime = true;
      E->Data.StartDate = 46000;
      E->Data.StartTime = 0.375;
      E->Data.FinishDate = 46000;
      E->Data.FinishTime = 0.4375;
      E->Data.ReminderResources.AddItem(2, "Administrator", true).Checked = true;
      E->Data.RAData.SetCell(0, 0, "true");
      E->Data.RAData.SetCell(0, 2, "2");
      E->Data.RAData.SetCell(0, 3, "1"); // stored; not written again
    }
    // A rename: the reminder left alone stays active.
    First->Data.Name = "Renamed";
    First->In.ReminderActive = ReminderIsActive(First->Data, {});
    First->In.LoadedValues.Name = D.Name;
    First->In.CurrentValues.Name = "Renamed";
    First->SetModified(true);
    First->Save();
    QVERIFY2(First->Shown.isEmpty(), qPrintable(First->Shown.join("\n")));
    QCOMPARE(Text(M, "select name from tasks where id=" + Id), std::string("Renamed"));
    QCOMPARE(Number(M, "select is_active from task_reminder_resource where id_task=" + Id),
             int64_t(1));

    Second->Data.Name = "Stale";
    Second->In.LoadedValues.Name = D.Name;
    Second->In.CurrentValues.Name = "Stale";
    Second->SetModified(true);
    QString Refusal;
    try {
      Second->Save();
    } catch (const std::exception &E) {
      Refusal = QString::fromUtf8(E.what());
    }
    QVERIFY2(Refusal.contains(QStringLiteral("Task have been modfied by another user.Please,"
                                             "reopen edit-task dialogue again.")),
             qPrintable(Refusal));
    QVERIFY(Second->Modified);
    QCOMPARE(Text(M, "select name from tasks where id=" + Id), std::string("Renamed"));
    QCOMPARE(A.Log.EventKey(), 0);
    // The retry reuses the task-log id taken the first time.
    const int32_t TaskLogID = Second->In.TaskLogID;
    QVERIFY(TaskLogID > 0);
    try {
      Second->Save();
    } catch (const std::exception &) {
    }
    QCOMPARE(Second->In.TaskLogID, TaskLogID);
    QCOMPARE(Number(M, "select count(*) from task_log where id=" + std::to_string(TaskLogID)),
             int64_t(0));
  }
};

QTEST_MAIN(EditItemBatchQtTest)
#include "EditItemBatchQtTest.moc"
