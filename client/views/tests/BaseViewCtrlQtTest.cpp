// The SQL-backed view controller over the recording fake of the connection
// module: what each refresh sends, how replies reach the dataset, and the
// record commands' batches.
#include "client/views/BaseViewCtrl.h"
#include "testing/client/RecordingConnection.h"

#include <QtTest>

#include <algorithm>

using namespace zel;
using namespace zel::client;
using protocol::TFieldValue;
using protocol::TMemData;
using zel::testing::TRecordingConnection;

namespace {

constexpr TBusEventKind ChangeKind = ekTaskEdited;

// Rows of the view in dataset order; focus and selection by key.
class TFakeDataController : public TOVDataController {
public:
  explicit TFakeDataController(TMemData &D) : FData(D) {}
  int RowCount() const override { return FData.RecordCount(); }
  bool IsGroupRow(int) const override { return false; }
  int64_t RowKey(int Row) const override {
    return FData.FieldByName("ID").IsNullAt(Row)
               ? -1
               : std::get<int64_t>(FData.FieldByName("ID").ValueAt(Row));
  }
  int FocusedRow() const override {
    for (int R = 0; R < RowCount(); ++R)
      if (RowKey(R) == Focused)
        return R;
    return -1;
  }
  int64_t FocusedKey() const override { return FocusedRow() < 0 ? -1 : Focused; }
  std::vector<int64_t> SelectedKeys() const override {
    std::vector<int64_t> Out;
    for (int64_t K : Selected)
      for (int R = 0; R < RowCount(); ++R)
        if (RowKey(R) == K)
          Out.push_back(K);
    return Out;
  }
  bool FocusKey(int64_t Key) override {
    for (int R = 0; R < RowCount(); ++R)
      if (RowKey(R) == Key) {
        Focused = Key;
        return true;
      }
    return false;
  }
  void ClearFocus() override { Focused = -1; }
  bool SelectKey(int64_t Key) override {
    if (!FocusedRowOf(Key))
      return false;
    if (std::find(Selected.begin(), Selected.end(), Key) == Selected.end())
      Selected.push_back(Key);
    return true;
  }
  void ClearSelection() override { Selected.clear(); }
  void SelectFocused() override {
    Selected.clear();
    if (Focused >= 0)
      Selected.push_back(Focused);
  }
  void MakeFocusedVisible() override {}

  int64_t Focused = -1;
  std::vector<int64_t> Selected;

private:
  bool FocusedRowOf(int64_t Key) const {
    for (int R = 0; R < RowCount(); ++R)
      if (RowKey(R) == Key)
        return true;
    return false;
  }

private:
  TMemData &FData;
};

// A record dialog that loads what the test says and closes as told.
class TFakeEditor : public TOVRecordEditor {
public:
  TFakeEditor(std::vector<std::string> &Log, int32_t LoadsAs, bool Ok, int32_t SavesAs)
      : FLog(Log), FLoadsAs(LoadsAs), FOk(Ok), FSavesAs(SavesAs) {}
  void SetEventManager(TOVEventManager *M) override { FLog.push_back(M ? "bus" : "no bus"); }
  void SetBridgeClient(Tdm_bridge_client *M) override { FLog.push_back(M ? "module" : "none"); }
  void LoadRecord(int32_t ID) override {
    FLog.push_back("load " + std::to_string(ID));
    FID = FLoadsAs;
  }
  void LoadAsCopy(int32_t ID) override {
    FLog.push_back("copy " + std::to_string(ID));
    FID = 0;
  }
  int32_t RecordID() const override { return FID; }
  bool ExecModal() override {
    FLog.push_back("modal");
    if (FOk)
      FID = FSavesAs;
    return FOk;
  }

private:
  std::vector<std::string> &FLog;
  int32_t FLoadsAs, FID = 0;
  bool FOk;
  int32_t FSavesAs;
};

class TTestView : public TOVBaseViewCtrl {
public:
  using TOVBaseViewCtrl::TOVBaseViewCtrl;
  bool AskRootName(std::string &Text) override {
    Asked.push_back(Text);
    Text = RootAnswer;
    return !RootAnswer.empty();
  }
  std::vector<std::string> Asked;
  std::string RootAnswer;
  TBusEventKind GetChangeEventKind() const override { return ChangeKind; }
  TOVDataController *GetDataController() override { return DC; }
  int64_t RootTaskID() const override { return Root; }
  std::string FilterWhereText() const override { return Filter; }
  TOVDataController *DC = nullptr;
  int64_t Root = 0;
  std::string Filter;
};

struct TFixture {
  TRecordingConnection C;
  TBaseSimpleViewCtrlManager Views;
  TOVEventManager Bus;
  TOVEventListener Probe;
  TMemData Data;
  TFakeDataController DC{Data};
  TTestView View{C.Module, Views, C.UI};
  int Refreshed = 0;
  std::vector<int32_t> Changed;

  TFixture() {
    C.Module.SetRecalcTaskEnabled(false);
    BindViewCtrlManager(C.Module, Views);
    View.Listener().SetManager(&Bus);
    Probe.SetManager(&Bus);
    Probe.RegisterHandler(ekViewRefreshed, [this](TBusEventKind, const TOVEventData &,
                                                  const std::string &) { ++Refreshed; });
    Probe.RegisterHandler(ChangeKind,
                          [this](TBusEventKind, const TOVEventData &D, const std::string &) {
                            if (auto ID = RecordIdOf(D))
                              Changed.push_back(*ID);
                          });
    Data.AddField("ID", protocol::ftLargeint);
    Data.AddField("NAME", protocol::ftString, 40);
    Data.Open();
    View.SetName("qTasks");
    View.SetMemData(&Data);
    View.DC = &DC;
    View.SetRefreshLocked(false);
    TSQLQueryData &Q = View.SQLQueryData();
    Q.View = "mv_tasks";
    Q.Table = "tasks";
  }

  void AddRow(int64_t ID, const std::string &Name) {
    Data.Append();
    Data.FieldByName("ID").SetAsLargeInt(ID);
    Data.FieldByName("NAME").SetAsString(Name);
    Data.Post();
  }
  std::vector<std::string> Rows() {
    std::vector<std::string> Out;
    for (int R = 0; R < Data.RecordCount(); ++R)
      Out.push_back(std::to_string(std::get<int64_t>(Data.FieldByName("ID").ValueAt(R))) + ":" +
                    std::get<std::string>(Data.FieldByName("NAME").ValueAt(R)));
    return Out;
  }
  void Refresh() {
    TCommandAction A;
    View.ActionRefreshExecute(A);
  }
  // The stamp the fake answers: 2026-12-28 10:00:00.
  static constexpr double Stamp = 46384 + 10.0 / 24;
  void ScriptStamp() {
    C.Script(View.StampName(), [](TMemData &D) {
      D.AddField("last_modified_date", protocol::ftDateTime);
      D.Open();
      D.Append();
      D.FieldByName("last_modified_date").SetAsDateTime(Stamp);
      D.Post();
    });
  }
  // Rows of (ID, NAME, extra int columns).
  using TRow = std::vector<TFieldValue>;
  static TRecordingConnection::TScript Rows(std::vector<std::string> Columns,
                                            std::vector<TRow> Values) {
    return [Columns, Values](TMemData &D) {
      for (const std::string &Name : Columns)
        D.AddField(Name, Name == "NAME" ? protocol::ftString : protocol::ftLargeint, 40);
      D.Open();
      for (const TRow &Row : Values) {
        D.Append();
        for (size_t I = 0; I < Columns.size(); ++I)
          D.FieldByName(Columns[I]).SetAsVariant(Row[I]);
        D.Post();
      }
    };
  }
};

using S = std::vector<std::string>;

} // namespace

class BaseViewCtrlTest : public QObject {
  Q_OBJECT

private slots:
  void firstRefreshIsFullThenIncremental() {
    TFixture F;
    TSQLQueryData &Q = F.View.SQLQueryData();
    Q.SetUpdateMode(ovuAllRecordsNextOnly);
    Q.HardWhereItems.SetValue("is_arch", "mv_tasks.is_arch=0");
    Q.HardWhereItems.SetValue("is_delete", "is_delete=0");
    F.View.Filter = "(mv_tasks.priority>1)";
    F.ScriptStamp();
    F.C.Script(F.View.FullRefreshName(), TFixture::Rows({"ID", "NAME"}, {{int64_t(1), "a"}}));
    F.Refresh();
    QCOMPARE(F.C.Batches.size(), size_t(1));
    // The stamp is read before the data.
    QCOMPARE(F.C.Names(0), (S{F.View.StampName(), F.View.FullRefreshName()}));
    QVERIFY(F.View.FullRefreshName().find("_UpdateData(qTasks)") != std::string::npos);
    QCOMPARE(F.C.Batches[0][0].SQL, std::string(StampSQL));
    QCOMPARE(F.C.Batches[0][1].SQL,
             std::string("select mv_tasks.* from mv_tasks   where (mv_tasks.priority>1) and "
                         "mv_tasks.is_arch=0 and (is_delete=0)"));
    QCOMPARE(F.Rows(), (S{"1:a"}));
    QCOMPARE(Q.UpdateMode(), ovuDiff);
    QCOMPARE(Q.LastModifiedDate(), TFixture::Stamp);
    QCOMPARE(F.Refreshed, 1);

    F.C.Script(F.View.DiffRefreshName(), TFixture::Rows({"ID", "NAME"}, {}));
    F.Refresh();
    QCOMPARE(F.C.Names(1), (S{F.View.StampName(), F.View.DiffRefreshName()}));
    // From a minute before the stamp: rows of transactions still open at
    // the stamp are not missed.
    QCOMPARE(
        F.C.Batches[1][1].SQL,
        std::string("select MainView.*, is_delete as IS_DELETE, (case when (not exists(select * "
                    "from mv_tasks FCHECK where MainView.id=FCHECK.id and (((FCHECK.priority>1)) "
                    "and (FCHECK.is_arch=0)))) then 1 else 0 end) as IS_FILTERED from mv_tasks "
                    "MainView  where MODIFIED_stamp>'2026-12-28 09:59:00'"));
    QCOMPARE(F.Refreshed, 2);
  }

  void diffWithoutConditionsSelectsNullFiltered() {
    TFixture F;
    TSQLQueryData &Q = F.View.SQLQueryData();
    Q.ViewSynonim = "T";
    Q.SetUpdateMode(ovuDiff);
    Q.SetLastModifiedDate(TFixture::Stamp);
    F.Refresh();
    QCOMPARE(F.C.Batches[0][1].SQL,
             std::string("select T.*, is_delete as IS_DELETE, null as IS_FILTERED from mv_tasks "
                         "T  where MODIFIED_stamp>'2026-12-28 09:59:00'"));
  }

  void mergeUpsertsAndRemoves() {
    TFixture F;
    for (int64_t ID : {1, 2, 3, 4, 6})
      F.AddRow(ID, "old" + std::to_string(ID));
    TSQLQueryData &Q = F.View.SQLQueryData();
    Q.SetUpdateMode(ovuDiff);
    Q.SetLastModifiedDate(TFixture::Stamp);
    const TFieldValue Null;
    F.C.Script(F.View.DiffRefreshName(),
               TFixture::Rows({"ID", "NAME", "is_delete", "is_filtered", "grant_view", "extra"},
                              {
                                  {int64_t(1), "new1", int64_t(0), Null, int64_t(1), int64_t(9)},
                                  {int64_t(2), "x", int64_t(1), Null, int64_t(1), int64_t(9)},
                                  {int64_t(3), "x", int64_t(0), int64_t(1), int64_t(1), Null},
                                  {int64_t(4), "x", int64_t(0), int64_t(0), int64_t(0), Null},
                                  {int64_t(5), "new5", int64_t(0), Null, int64_t(1), Null},
                                  {int64_t(7), "gone", int64_t(1), Null, int64_t(1), Null},
                              }));
    F.Refresh();
    // 1 updated, 2 deleted, 3 filtered out, 4 not granted, 5 appended,
    // 6 untouched, 7 unknown and deleted: nothing.
    QCOMPARE(F.Rows(), (S{"1:new1", "6:old6", "5:new5"}));
    QCOMPARE(F.Refreshed, 1);
    QVERIFY(!F.Data.FindField("is_delete"));
  }

  void oneQueryPerBatchAndFailures() {
    TFixture F;
    F.C.Script(F.View.FullRefreshName(), TFixture::Rows({"ID", "NAME"}, {}));
    F.C.Module.BeginPacket();
    F.View.QueueRefresh();
    F.View.QueueRefresh();
    F.View.ExecutePacket();
    F.C.Module.EndPacket();
    QCOMPARE(F.C.Names(0), (S{F.View.FullRefreshName()}));

    F.C.FailNext(1, "boom");
    bool Threw = false;
    try {
      F.Refresh();
    } catch (const std::exception &) {
      Threw = true;
    }
    QVERIFY(Threw);
    QCOMPARE(F.C.Batches.size(), size_t(2));
    QVERIFY(!F.View.HasQueuedPacket());
    QCOMPARE(F.Refreshed, 1);
    F.Refresh();
    QCOMPARE(F.C.Names(2), (S{F.View.FullRefreshName()}));

    // A batch ended without being sent does not hold the next refresh back.
    F.C.Module.BeginPacket();
    F.View.QueueRefresh();
    QVERIFY(F.View.HasQueuedPacket());
    F.C.Module.EndPacket();
    QVERIFY(!F.View.HasQueuedPacket());
    F.Refresh();
    QCOMPARE(F.C.Names(3), (S{F.View.FullRefreshName()}));
  }

  void hiddenPageWaitsUntilShown() {
    TFixture F;
    F.View.SetActivePageIndex(1);
    F.View.PageChanging(-1, 0);
    F.Refresh();
    QCOMPARE(F.C.Batches.size(), size_t(0));
    QVERIFY(F.View.ViewRefreshPending());
    F.C.Module.BeginPacket();
    F.View.PageChanging(0, 1);
    F.View.ExecutePacket();
    F.C.Module.EndPacket();
    QCOMPARE(F.C.Names(0), (S{F.View.FullRefreshName()}));
    QVERIFY(!F.View.ViewRefreshPending());
  }

  void userChangeBringsAFullReload() {
    TFixture F;
    TSQLQueryData &Q = F.View.SQLQueryData();
    Q.SetUpdateMode(ovuDiff);
    Q.SetLastModifiedDate(TFixture::Stamp);
    F.C.Module.BeginPacket();
    F.View.SetCurrentUserID(7);
    F.View.ExecutePacket();
    F.C.Module.EndPacket();
    QCOMPARE(Q.LastModifiedDate(), 0.0);
    QCOMPARE(F.C.Names(0), (S{F.View.StampName(), F.View.FullRefreshName()}));
  }

  void focusMovesToTheNeighbourOfAVanishedRecord_data() {
    QTest::addColumn<int>("Focused");
    QTest::addColumn<QList<int>>("Reloaded");
    QTest::addColumn<int>("Expected");
    QTest::newRow("kept") << 2 << QList<int>{1, 2, 3} << 2;
    QTest::newRow("below") << 2 << QList<int>{1, 3} << 3;
    QTest::newRow("above when last") << 3 << QList<int>{1, 2} << 2;
  }
  void focusMovesToTheNeighbourOfAVanishedRecord() {
    QFETCH(int, Focused);
    QFETCH(QList<int>, Reloaded);
    QFETCH(int, Expected);
    TFixture F;
    for (int64_t ID : {1, 2, 3})
      F.AddRow(ID, "r");
    F.DC.Focused = Focused;
    F.DC.Selected = {Focused};
    std::vector<TFixture::TRow> Rows;
    for (int ID : Reloaded)
      Rows.push_back({int64_t(ID), "r"});
    F.C.Script(F.View.FullRefreshName(), TFixture::Rows({"ID", "NAME"}, Rows));
    F.Refresh();
    QCOMPARE(int(F.DC.Focused), Expected);
    QCOMPARE(F.DC.Selected, (std::vector<int64_t>{Expected}));
  }

  void deleteSendsOneQueryWithAListPerRecord_data() {
    QTest::addColumn<QString>("Procedure");
    QTest::addColumn<QString>("SQL");
    QTest::newRow("procedure") << "sp_delete_thing"
                               << "select id_out,result from sp_delete_thing(:ID,:id_user)";
    QTest::newRow("plain") << ""
                           << "delete from tasks where ID=:ID";
  }
  void deleteSendsOneQueryWithAListPerRecord() {
    QFETCH(QString, Procedure);
    QFETCH(QString, SQL);
    TFixture F;
    for (int64_t ID : {1, 2, 3, 4})
      F.AddRow(ID, "r");
    F.View.SetCurrentUserID(7);
    F.C.Batches.clear();
    F.View.SQLQueryData().SetDeleteProcedureName(Procedure.toStdString());
    F.View.Root = 1;
    F.DC.Focused = 3;
    F.DC.Selected = {1, 2, 4};
    F.C.UI.ConfirmAnswer = true;
    F.C.Script(DeleteResultName, TFixture::Rows({"id_out", "result"}, {{int64_t(2), int64_t(1)},
                                                                       {int64_t(4), int64_t(0)}}));
    TCommandAction A;
    F.View.ActionDeleteExecute(A);
    QCOMPARE(F.C.UI.With("confirm"),
             (S{"confirm Do you really want to delete selected records(4)?"}));
    // One delete query (the event round adds the recalculation after it).
    const S Names = F.C.Names(0);
    QCOMPARE(Names.front(), std::string(DeleteResultName));
    QCOMPARE(std::count(Names.begin(), Names.end(), DeleteResultName), 1L);
    const auto &Q = F.C.Batches[0][0];
    QCOMPARE(Q.SQL, SQL.toStdString());
    // The root group (1) is left out although selected.
    QCOMPARE(Q.Params.size(), size_t(3));
    QCOMPARE(Q.ParamText(0), std::string("id=2, id_user=7"));
    QCOMPARE(Q.ParamText(2), std::string("id=3, id_user=7"));
    QCOMPARE(F.Changed, (std::vector<int32_t>{3})); // the last event of the kind
    if (!Procedure.isEmpty()) {
      QCOMPARE(F.C.UI.With("error"), (S{"error Some records were not deleted"}));
      QVERIFY(std::find(F.DC.Selected.begin(), F.DC.Selected.end(), 4) != F.DC.Selected.end());
    }
  }

  void declinedDeleteSendsNothing() {
    TFixture F;
    F.AddRow(1, "r");
    F.DC.Focused = 1;
    F.C.UI.ConfirmAnswer = false;
    TCommandAction A;
    F.View.ActionDeleteExecute(A);
    QCOMPARE(F.C.Batches.size(), size_t(0));
  }

  void editingGoesThroughTheEditorFactory_data() {
    QTest::addColumn<int>("Command");
    QTest::addColumn<int>("LoadsAs");
    QTest::addColumn<bool>("Ok");
    QTest::addColumn<QString>("Log");
    QTest::addColumn<int>("Focused");
    QTest::addColumn<QList<int>>("Events");
    QTest::newRow("new saved") << cmdNew << 0 << true << "module,bus,load 0,modal" << 9
                               << QList<int>{};
    // A cancelled New still tells every view, so they drop what is gone.
    QTest::newRow("new cancelled")
        << cmdNew << 0 << false << "module,bus,load 0,modal" << 2 << QList<int>{0};
    QTest::newRow("edit saved") << cmdEdit << 2 << true << "module,bus,load 2,modal" << 9
                                << QList<int>{};
    QTest::newRow("edit of a vanished record")
        << cmdEdit << 0 << true << "module,bus,load 2" << 2 << QList<int>{2};
    QTest::newRow("copy saved") << cmdCopy << 0 << true << "module,bus,copy 2,modal" << 9
                                << QList<int>{};
  }
  void editingGoesThroughTheEditorFactory() {
    QFETCH(int, Command);
    QFETCH(int, LoadsAs);
    QFETCH(bool, Ok);
    QFETCH(QString, Log);
    QFETCH(int, Focused);
    QFETCH(QList<int>, Events);
    TFixture F;
    F.AddRow(2, "r");
    F.AddRow(9, "saved");
    F.DC.Focused = 2;
    std::vector<std::string> Calls;
    F.View.SetEditFormFactory(
        [&](TOVBaseViewCtrl &) { return std::make_unique<TFakeEditor>(Calls, LoadsAs, Ok, 9); });
    TCommandAction A;
    if (Command == cmdNew)
      F.View.ActionNewExecute(A);
    else if (Command == cmdEdit)
      F.View.ActionEditExecute(A);
    else
      F.View.ActionCopyExecute(A);
    QStringList Got;
    for (const std::string &C : Calls)
      Got << QString::fromStdString(C);
    QCOMPARE(Got.join(','), Log);
    QCOMPARE(int(F.DC.Focused), Focused);
    QCOMPARE(F.Changed, std::vector<int32_t>(Events.begin(), Events.end()));
  }

  void theRootGroupIsRenamedOnlyByTheAdministrator() {
    TFixture F;
    F.AddRow(1, "Root");
    F.View.Root = 1;
    F.C.Module.SetRecalcTaskEnabled(false);
    TOVEventListener Edited;
    Edited.SetManager(&F.Bus);
    std::vector<int32_t> EditedIDs;
    Edited.RegisterHandler(ekTaskEdited,
                           [&](TBusEventKind, const TOVEventData &D, const std::string &) {
                             EditedIDs.push_back(*RecordIdOf(D));
                           });
    int32_t ID = 1;
    F.View.RootAnswer = "Everything";
    QVERIFY(!F.View.EditRecord(ID, false)); // user 0
    QVERIFY(F.View.Asked.empty());
    F.C.Module.BeginPacket();
    F.View.SetCurrentUserID(2);
    F.C.Module.EndPacket();
    F.View.RootAnswer.clear(); // cancelled or empty: nothing
    QVERIFY(!F.View.EditRecord(ID, false));
    QCOMPARE(F.C.Batches.size(), size_t(0));
    F.View.RootAnswer = "Every'thing";
    QVERIFY(F.View.EditRecord(ID, false));
    QCOMPARE(F.View.Asked, (S{"Root", "Root"}));
    QCOMPARE(F.C.Batches.size(), size_t(1));
    QCOMPARE(F.C.Batches[0][0].SQL,
             std::string("update tasks set name='Every''thing'  where id=1"));
    QCOMPARE(EditedIDs, (std::vector<int32_t>{1}));
  }

  void commandStates() {
    TFixture F;
    F.AddRow(1, "root");
    F.AddRow(5, "r");
    F.View.Root = 1;
    TCommandAction A;
    const auto State = [&](void (TOVBaseViewCtrl::*Update)(TCommandAction &)) {
      (F.View.*Update)(A);
      return A.Enabled;
    };
    F.DC.Focused = 5;
    QVERIFY(State(&TOVBaseViewCtrl::ActionEditUpdate));
    QVERIFY(State(&TOVBaseViewCtrl::ActionDeleteUpdate));
    QVERIFY(State(&TOVBaseViewCtrl::ActionCopyUpdate));
    F.DC.Focused = 1;
    QVERIFY(!State(&TOVBaseViewCtrl::ActionEditUpdate));
    QVERIFY(!State(&TOVBaseViewCtrl::ActionDeleteUpdate));
    QVERIFY(!State(&TOVBaseViewCtrl::ActionCopyUpdate));
    F.View.SetCurrentUserID(2);
    QVERIFY(State(&TOVBaseViewCtrl::ActionEditUpdate));
    F.DC.Focused = -1;
    QVERIFY(!State(&TOVBaseViewCtrl::ActionRecordViewUpdate));
    QVERIFY(State(&TOVBaseViewCtrl::ActionNewUpdate));
    F.View.SetMemData(nullptr);
    QVERIFY(!State(&TOVBaseViewCtrl::ActionNewUpdate));
  }
};

QTEST_MAIN(BaseViewCtrlTest)
#include "BaseViewCtrlQtTest.moc"
