// The task change log: the entries one editor save makes, and the exact
// statements the log adds to the save's batch, over the recording fake of
// the connection module.
#include "client/core/StatusManager.h"
#include "client/filters/CustomField.h"
#include "client/filters/FilterFormats.h"
#include "client/views/NotifyLogCtrl.h"
#include "protocol/MemData.h"
#include "testing/client/RecordingConnection.h"

#include <QLocale>
#include <QtTest>

#include <functional>
#include <utility>

using namespace zel;
using namespace zel::client;
using zel::testing::TRecordedQuery;
using zel::testing::TRecordingConnection;

namespace {

constexpr int64_t UserID = 7;
using TRows = std::vector<std::pair<std::string, std::string>>;

// An edited task whose record and controls agree on everything.
TLogItemSave UnchangedTask() {
  TLogItemSave S;
  S.Old.Name = "a";
  S.Old.Priority = 500;
  S.Old.ParentID = 3;
  S.Old.ParentText = "Inbox";
  S.Old.StatusID = 1;
  S.Old.Complete = 50;
  S.Old.EstimatedTime = 1.5;
  S.Old.HasDateTime = true;
  S.Old.Start = 45356.375; // 2024-03-05 09:00
  S.Old.Finish = 45356.4375;
  S.Old.HasDueDate = true;
  S.Old.DueDate = 45360;
  S.Old.NotePlain = "note";
  S.New = S.Old;
  return S;
}

struct TFixture {
  TRecordingConnection C;
  TNotifyLogCtrl Log{C.Module};
  TFixture() {
    C.Module.Hooks.CurrentUserID = [] { return UserID; };
  }

  // Gives the module the reserved ids IDs through a batch of its own.
  void Reserve(const std::vector<int> &IDs) {
    C.Script("PrepaireIDs", [IDs](protocol::TMemData &D) {
      D.AddField("ID", protocol::ftInteger);
      D.Open();
      for (int ID : IDs) {
        D.Append();
        D.FieldByName("ID").SetAsInteger(ID);
        D.Post();
      }
    });
    C.Module.BeginPacket();
    C.Module.PrepareIDs(static_cast<int>(IDs.size()));
    C.Module.ExecutePacket();
    C.Module.EndPacket();
    C.Unscript("PrepaireIDs");
  }

  // The queries Build adds to a fresh batch, the recalculation left out.
  std::vector<TRecordedQuery> Sent(const std::function<void()> &Build) {
    const size_t Before = C.Batches.size();
    C.Module.BeginPacket();
    Build();
    C.Module.ExecutePacket();
    C.Module.EndPacket();
    std::vector<TRecordedQuery> Out;
    if (C.Batches.size() > Before)
      for (const TRecordedQuery &Q : C.Batches.back())
        if (Q.Name != RecalcTaskQueryName)
          Out.push_back(Q);
    return Out;
  }
};

std::string LogRow(const std::string &Key, const std::string &Description) {
  return "insert into task_log_s (id_task_log,field_name,description) values (301,'" + Key + "','" +
         Description + "')";
}

std::string Text(const TRows &Rows) {
  std::string Out;
  for (const auto &[Key, Description] : Rows)
    Out += "(" + Key + ", " + Description + ") ";
  return Out;
}

const std::string EventsSQL =
    "execute procedure sp_w_events_by_tasklog(:id_task_log, :id_user, :id_key)";

} // namespace

class TNotifyLogCtrlTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    SetFilterDurationStyle(1); // hours and minutes, the default
  }

  void oneSaveGivesItsEntries() {
    TOVStatusManager Statuses;
    {
      protocol::TMemData Groups, Workflow;
      Groups.AddField("ID", protocol::ftInteger);
      Groups.AddField("NAME", protocol::ftString, 50);
      Groups.AddField("FOLLOW", protocol::ftInteger);
      Groups.AddField("IS_ACTIVE", protocol::ftInteger);
      Groups.Open();
      Groups.Append();
      Groups.FieldByName("ID").SetAsInteger(1);
      Groups.FieldByName("NAME").SetAsString("Dev");
      Groups.FieldByName("FOLLOW").SetAsInteger(0);
      Groups.FieldByName("IS_ACTIVE").SetAsInteger(1);
      Groups.Post();
      for (const char *Field :
           {"ID", "COMPLETE_MIN", "COMPLETE_MAX", "IS_COMPLETE_RELATED", "IS_ACTIVE", "FOLLOW",
            "IS_DRAFT_MODE", "COLOR", "id_status_group", "val"})
        Workflow.AddField(Field, protocol::ftInteger);
      Workflow.AddField("NAME", protocol::ftString, 50);
      Workflow.AddField("BITMAP", protocol::ftBlob);
      Workflow.Open();
      for (auto [ID, Name] : {std::pair{1, "Open"}, std::pair{2, "Done"}}) {
        Workflow.Append();
        for (const char *Field : {"COMPLETE_MIN", "COMPLETE_MAX", "IS_COMPLETE_RELATED",
                                  "IS_DRAFT_MODE", "COLOR", "val"})
          Workflow.FieldByName(Field).SetAsInteger(0);
        Workflow.FieldByName("ID").SetAsInteger(ID);
        Workflow.FieldByName("FOLLOW").SetAsInteger(ID);
        Workflow.FieldByName("IS_ACTIVE").SetAsInteger(1);
        Workflow.FieldByName("id_status_group").SetAsInteger(1);
        Workflow.FieldByName("NAME").SetAsString(Name);
        Workflow.Post();
      }
      Statuses.Reload(Groups, Workflow);
    }
    const std::string DueText = TNotifyLogCtrl::DateToLogText(true, true, 45360);
    struct TCase {
      const char *Name;
      std::function<void(TLogItemSave &)> Change;
      TRows Entries; // in the map's key order
    };
    const std::vector<TCase> Cases{
        {"nothing logged changed (a reminder-only save)", [](TLogItemSave &) {}, {}},
        {"name and priority",
         [](TLogItemSave &S) {
           S.New.Name = "b";
           S.New.Priority = 700;
         },
         {{"name", "Name: a -> b"}, {"priority", "Priority: Normal -> High"}}},
        {"a priority of no name is its number",
         [](TLogItemSave &S) { S.New.Priority = 450; },
         {{"priority", "Priority: Normal -> 450"}}},
        {"complete with two decimals",
         [](TLogItemSave &S) { S.New.Complete = 75; },
         {{"complete", "Complete: 50.00 % -> 75.00 %"}}},
        {"cleared due date",
         [](TLogItemSave &S) { S.New.HasDueDate = false; },
         {{"due_date", "Due date: " + DueText + " -> -"}}},
        {"two missing dates are equal whatever their values",
         [](TLogItemSave &S) {
           S.Old.HasDueDate = S.New.HasDueDate = false;
           S.New.DueDate = 1;
           S.Old.HasDateTime = S.New.HasDateTime = false;
           S.New.Start = 2;
         },
         {}},
        {"all day start is date only; a finish of the same value is not logged",
         [](TLogItemSave &S) {
           S.New.AllDay = true;
           S.New.Start = 45356;
         },
         {{"begin_date", "Start time: 3/5/24 9:00 AM -> 3/5/24"}}},
        {"estimated time moved by seconds only",
         [](TLogItemSave &S) { S.New.EstimatedTime = 1.5 + 20.0 / 86400; },
         {}},
        {"estimated time moved by a minute, actual time set",
         [](TLogItemSave &S) {
           S.New.EstimatedTime = 1.5 + 1.0 / 1440;
           S.New.ActualTime = 1.0 / 24;
         },
         {{"actual_time", "Actual Time: 0h 0m -> 1h 0m"},
          {"estimated_time", "Estimated Time: 36h 0m -> 36h 1m"}}},
        {"group compared by id, shown by name",
         [](TLogItemSave &S) {
           S.New.ParentText = "Renamed";
           S.New.StatusID = 2;
         },
         {{"id_status", "Status: (Dev)Open -> (Dev)Done"}}},
        {"another group, and a status the manager does not know",
         [](TLogItemSave &S) {
           S.New.ParentID = 4;
           S.New.ParentText = "Work";
           S.New.StatusID = 99;
         },
         {{"id_parent", "Task Group: Inbox -> Work"}, {"id_status", "Status: (Dev)Open -> 99"}}},
        {"parts the editor does not show are not compared",
         [](TLogItemSave &S) {
           S.UsePriority = S.UseComplete = S.UseDateTime = S.UseNote = false;
           S.New.Priority = 100;
           S.New.Complete = 0;
           S.New.HasDueDate = false;
           S.New.NotePlain.clear();
           S.AttachmentsChanged = true;
         },
         {}},
        {"note, attachments, assignments by id, comment",
         [](TLogItemSave &S) {
           S.New.NotePlain = "Note";
           S.AttachmentsChanged = true;
           S.Assigned = {{9, "Bob"}, {2, "Ann"}};
           S.Unassigned = {{5, "Cy"}};
           S.NewComment = "see above";
         },
         {{"assigned", "New Assignments: Ann,Bob"},
          {"attachment", "Attachment has been changed"},
          {"comment", "Comment has been changed"},
          {"note", "Note has been changed"},
          {"unassigned", "Removed Assignments: Cy"}}},
        {"a new item is created, whatever its values",
         [](TLogItemSave &S) {
           S.IsNew = true;
           S.New.Name = "b";
           S.Assigned = {{2, "Ann"}};
         },
         {{"_global_", "Task has been created"}, {"assigned", "New Assignments: Ann"}}},
    };
    TFixture F;
    F.Log.SetStatusManager(&Statuses);
    F.Log.AddChange("name", "left from an earlier save");
    for (const TCase &Case : Cases) {
      TLogItemSave S = UnchangedTask();
      Case.Change(S);
      F.Log.CollectChanges(S);
      const TRows Got(F.Log.Changes().begin(), F.Log.Changes().end());
      QVERIFY2(Got == Case.Entries, (std::string(Case.Name) + ": " + Text(Got)).c_str());
    }
  }

  void customFieldsLogTheirValueTexts() {
    TCFManager M;
    M.BeginUpdate();
    struct TDef {
      const char *ID;
      TCFFieldKind Kind;
      bool Active;
      const char *Formula;
    };
    for (const TDef &D : {TDef{"9", TCFFieldKind::cfkInteger, true, ""},
                          TDef{"10", TCFFieldKind::cfkString, true, ""},
                          TDef{"11", TCFFieldKind::cfkInteger, true, "1 + 1"},
                          TDef{"12", TCFFieldKind::cfkInteger, false, ""},
                          TDef{"13", TCFFieldKind::cfkDuration, true, ""},
                          TDef{"14", TCFFieldKind::cfkDuration, true, ""}}) {
      TCFField &Field = M.AddField(D.Kind, D.ID);
      Field.SetTitle(std::string("F") + D.ID);
      Field.SetActive(D.Active);
      Field.SetFormula(D.Formula);
    }
    M.EndUpdate();
    TLogItemSave S = UnchangedTask();
    S.CFManager = &M;
    S.EditableFieldIDs = {"9", "10", "11", "12", "13", "14", "15"};
    S.Old.CustomValues = {{"9", TVariant(1)},
                          {"11", TVariant(2)},
                          {"12", TVariant(3)},
                          {"13", TVariant(1.0)},
                          {"14", TVariant(1.0)}};
    S.New.CustomValues = {{"9", TVariant(2)},
                          {"10", TVariant("x")},
                          {"11", TVariant(5)},
                          {"12", TVariant(4)},
                          {"13", TVariant(1.0 + 10.0 / 86400)},
                          {"14", TVariant(1.5)},
                          {"15", TVariant(1)}};
    TFixture F;
    F.Log.CollectChanges(S);
    const TRows Got(F.Log.Changes().begin(), F.Log.Changes().end());
    const TRows Want{
        {"CF10", "F10:  -> 'x'"}, {"CF14", "F14: 24h 0m -> 36h 0m"}, {"CF9", "F9: 1 -> 2"}};
    QCOMPARE(Got, Want);
  }

  void editedTaskSaveWritesSnapshotRowsAndEvents() {
    TFixture F;
    F.Reserve({300});
    TCFManager M;
    M.BeginUpdate();
    M.AddField(TCFFieldKind::cfkInteger, "9").SetTitle("Size");
    M.AddField(TCFFieldKind::cfkString, "10").SetTitle("Code");
    for (int I = 0; I < M.GetFieldCount(); ++I)
      M.GetField(I)->SetActive(true);
    M.EndUpdate();
    TLogItemSave S = UnchangedTask();
    S.New.Name = "it's b";
    S.New.Priority = 700;
    S.CFManager = &M;
    S.EditableFieldIDs = {"9", "10"};
    S.New.CustomValues = {{"9", TVariant(3)}, {"10", TVariant("q")}};
    std::string Out;
    const auto Q = F.Sent([&] {
      F.Log.PrepareTaskForEvents(42);
      QCOMPARE(F.Log.EventKey(), 300);
      F.Log.PrepareTaskForEvents(42, 555); // one snapshot per save
      F.Log.CollectChanges(S);
      F.Log.AddChange("bogus", "never written");
      F.Log.WriteTaskLog(42, 301, Out);
    });
    std::vector<std::string> SQL;
    for (const TRecordedQuery &R : Q)
      SQL.push_back(R.SQL);
    const std::vector<std::string> Want{
        "execute procedure SP_PREPARE_TASK_FOR_EVENTS(300, 42, 7)",
        "insert into task_log (id_task,id,id_resource) values (42,301,7)",
        LogRow("name", "Name: a -> it''s b"),
        LogRow("priority", "Priority: Normal -> High"),
        LogRow("CF10", "Code:  -> ''q''"),
        LogRow("CF9", "Size:  -> 3"),
        EventsSQL};
    QCOMPARE(SQL, Want);
    QCOMPARE(Q.back().ParamText(), std::string("id_task_log=301, id_user=7, id_key=300"));
    QCOMPARE(Out, std::string("Name: a -> it's b\rPriority: Normal -> High\r"
                              "Code:  -> 'q'\rSize:  -> 3"));
    QCOMPARE(F.Log.EventKey(), 0);
  }

  void saveWithoutEntriesWritesNothingAndLeavesNoKey() {
    TFixture F;
    std::string Out = "stale";
    auto Q = F.Sent([&] {
      F.Log.PrepareTaskForEvents(42, 55);
      F.Log.CollectChanges(UnchangedTask());
      F.Log.WriteTaskLog(42, 301, Out);
    });
    QCOMPARE(Q.size(), size_t(1));
    QCOMPARE(Q[0].SQL, std::string("execute procedure SP_PREPARE_TASK_FOR_EVENTS(55, 42, 7)"));
    QVERIFY(Out.empty());
    QCOMPARE(F.Log.EventKey(), 0);
    // The next save of another task takes its own snapshot.
    Q = F.Sent([&] { F.Log.PrepareTaskForEvents(43, 56); });
    QCOMPARE(Q.size(), size_t(1));
    QCOMPARE(Q[0].SQL, std::string("execute procedure SP_PREPARE_TASK_FOR_EVENTS(56, 43, 7)"));
  }

  void newItemSendsNoKey() {
    TFixture F;
    TLogItemSave S;
    S.IsNew = true;
    S.New.Name = "fresh";
    std::string Out;
    const auto Q = F.Sent([&] {
      F.Log.CollectChanges(S);
      F.Log.WriteTaskLog(50, 301, Out);
    });
    QCOMPARE(Q.size(), size_t(3));
    QCOMPARE(Q[1].SQL, LogRow("_global_", "Task has been created"));
    QCOMPARE(Q[2].SQL, EventsSQL);
    QCOMPARE(Q[2].ParamText(), std::string("id_task_log=301, id_user=7, id_key=null"));
  }

  void failuresLeaveNoKeyPending() {
    TFixture F;
    // No reserved identifier: nothing is added and no key is pending.
    auto Q = F.Sent(
        [&] { QVERIFY_THROWS_EXCEPTION(protocol::Exception, F.Log.PrepareTaskForEvents(42)); });
    QVERIFY(Q.empty());
    QCOMPARE(F.Log.EventKey(), 0);
    // Writing outside a batch fails, and the prepared key does not survive
    // into the next save.
    F.Sent([&] { F.Log.PrepareTaskForEvents(42, 60); });
    F.Log.AddNameChange("a", "b");
    std::string Out;
    QVERIFY_THROWS_EXCEPTION(protocol::EFBException, F.Log.WriteTaskLog(42, 301, Out));
    QCOMPARE(F.Log.EventKey(), 0);
    // A save that never reaches its write drops its key.
    F.Sent([&] { F.Log.PrepareTaskForEvents(42, 61); });
    F.Log.ClearEventKey();
    Q = F.Sent([&] { F.Log.PrepareTaskForEvents(43, 62); });
    QCOMPARE(Q.size(), size_t(1));
  }

  void longDescriptionIsCutWithoutSplittingACharacter() {
    TFixture F;
    std::string Long;
    for (int I = 0; I < 600; ++I)
      Long += "\xc3\xa9"; // é
    F.Log.AddNameChange("a", Long);
    std::string Out;
    const auto Q = F.Sent([&] { F.Log.WriteTaskLog(42, 301, Out); });
    QCOMPARE(Q.size(), size_t(3));
    const std::string &SQL = Q[1].SQL;
    const std::string Head = "values (301,'name','";
    const size_t From = SQL.find(Head) + Head.size();
    const std::string Stored = SQL.substr(From, SQL.size() - From - 2);
    // "Name: a -> " is 11 bytes: 1013 more would split an é, so 1012 stay.
    QCOMPARE(Stored.size(), size_t(1023));
    QVERIFY(QString::fromUtf8(Stored.data(), qsizetype(Stored.size())).toUtf8().toStdString() ==
            Stored);
    QCOMPARE(Out, "Name: a -> " + Long);
  }
};

QTEST_MAIN(TNotifyLogCtrlTest)
#include "NotifyLogCtrlQtTest.moc"
