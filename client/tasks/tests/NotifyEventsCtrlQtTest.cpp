// The notification list over the recording fake: the refresh counts and
// resets the new rows in the list's batch and alerts only for a count
// above 0; the select's hard conditions; the filter loaded and stored per
// user (an empty document as NULL, nothing without a user); the date popup
// offers eight periods; marking read; the task commands; the creator
// choices; pictures of the panel and the date popup.
#include "client/core/AppPropertiesMng.h"
#include "client/filters/FilterItem.h"
#include "client/filters/gui/FilterValueDialogs.h"
#include "client/tasks/NotifyEventsCtrl.h"
#include "testing/client/ConnectedViewCtrl.h"
#include "testing/client/RecordingConnection.h"
#include "testing/qt/GrabWidget.h"
#include "widgets/DataSetTableModel.h"
#include "widgets/GridDataController.h"
#include "widgets/GridView.h"
#include "widgets/PopupEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace zel;
using namespace zel::client;
using protocol::TMemData;
using zel::testing::TRecordingConnection;

namespace {

using Strings = std::vector<std::string>;

class TTestNotify : public zel::testing::TConnectedViewCtrl<TOVNotifyEventsCtrl> {
public:
  using TConnectedViewCtrl::TConnectedViewCtrl;
  std::vector<int> Alerts;
  int Asked = 0;
  bool Answer = true;

protected:
  void AlertNewEvents(int Count) override {
    Alerts.push_back(Count);
    TConnectedViewCtrl::AlertNewEvents(Count);
  }
  bool ConfirmMarkAll() override {
    ++Asked;
    return Answer;
  }
};

// A task editor that remembers what it was asked to open.
class TFakeEditor : public TOVTaskEditor {
public:
  explicit TFakeEditor(std::vector<std::pair<int, int32_t>> &Log, int Type)
      : FLog(Log), FType(Type) {}
  void SetEventManager(TOVEventManager *) override {}
  void SetBridgeClient(Tdm_bridge_client *) override {}
  void LoadRecord(int32_t ID) override {
    FLog.emplace_back(FType, ID);
    FID = ID;
  }
  void LoadAsCopy(int32_t) override {}
  int32_t RecordID() const override { return FID; }
  bool ExecModal() override { return false; }

private:
  std::vector<std::pair<int, int32_t>> &FLog;
  int FType;
  int32_t FID = 0;
};

struct TEvent {
  int64_t ID, Task;
  int Read, Type;
  const char *Title, *TaskName, *Creator;
};
const std::vector<TEvent> Events{
    {11, 501, 0, 2, "Status changed", "Book the hall", "Ann Lee"},
    {12, 502, 1, 2, "Comment added", "Print the flyers", "Bob Stone"},
    {13, 0, 0, 1, "Task group renamed", "Launch", "Ann Lee"},
};

void Fill(TMemData &D, const std::vector<TEvent> &Rows) {
  if (!D.Active()) {
    for (const char *Name : {"ID", "ID_EVENT", "ID_RESOURCE", "ID_TASK", "ID_OWNER"})
      D.AddField(Name, protocol::ftLargeint);
    D.AddField("IS_READING", protocol::ftSmallint);
    D.AddField("task_type", protocol::ftSmallint);
    for (const char *Name : {"DISP_EVENT", "DESCRIPTION", "DISP_TASK", "DISP_EVENT_OWNER",
                             "DISP_RESOURCE", "DISP_TASKPARENT", "path"})
      D.AddField(Name, protocol::ftString, 200);
    D.AddField("CREATE_STAMP", protocol::ftDateTime);
    D.Open();
  }
  for (const TEvent &E : Rows) {
    D.Append();
    D.FieldByName("ID").SetAsLargeInt(E.ID);
    if (E.Task > 0)
      D.FieldByName("ID_TASK").SetAsLargeInt(E.Task);
    D.FieldByName("ID_RESOURCE").SetAsLargeInt(7);
    D.FieldByName("IS_READING").SetAsInteger(E.Read);
    D.FieldByName("task_type").SetAsInteger(E.Type);
    D.FieldByName("DISP_EVENT").SetAsString(E.Title);
    D.FieldByName("DESCRIPTION").SetAsString(std::string(E.Title) + " by " + E.Creator);
    D.FieldByName("DISP_TASK").SetAsString(E.TaskName);
    D.FieldByName("DISP_EVENT_OWNER").SetAsString(E.Creator);
    D.FieldByName("DISP_TASKPARENT").SetAsString("Launch");
    D.FieldByName("CREATE_STAMP").SetAsDateTime(46100.5 + double(E.ID) / 100);
    D.Post();
  }
}

TRecordingConnection::TScript Count(int64_t N) { return TRecordingConnection::Row({{"cnt", N}}); }

struct TFixture {
  TRecordingConnection C;
  TBaseSimpleViewCtrlManager Views;
  TOVEventManager Bus;
  TMemData Data;
  widgets::TDataSetTableModel Model;
  widgets::TGridDataController Grid{&Model};
  QWidget Panel;
  widgets::TGridView *GridView = new widgets::TGridView(&Grid, &Panel);
  QWidget *FilterPanel = new QWidget(&Panel);
  widgets::TPopupEdit *DateEdit = new widgets::TPopupEdit(FilterPanel);
  widgets::TPopupEdit *OwnerEdit = new widgets::TPopupEdit(FilterPanel);
  TTestNotify View{C.Module, Views, C.UI, C.Props};
  std::vector<std::pair<int, int32_t>> Opened;
  std::vector<int32_t> Located;
  TOVEventListener Others;

  explicit TFixture(int32_t User = 7) {
    C.Module.SetRecalcTaskEnabled(false);
    BindViewCtrlManager(C.Module, Views);
    Fill(Data, {});
    AddNotifyEventsColumns(Model);
    Model.SetDataSet(&Data);
    auto *L = new QVBoxLayout(&Panel);
    auto *F = new QHBoxLayout(FilterPanel);
    F->addWidget(new QLabel("Date created:", FilterPanel));
    F->addWidget(DateEdit, 1);
    F->addWidget(new QLabel("Creator:", FilterPanel));
    F->addWidget(OwnerEdit, 1);
    L->addWidget(FilterPanel);
    L->addWidget(GridView, 1);
    DateEdit->setAccessibleName("Date created");
    OwnerEdit->setAccessibleName("Creator");
    GridView->setAccessibleName("Notifications");
    Panel.resize(760, 260);
    View.SetName("qNotifyEvents");
    View.SetMemData(&Data);
    View.SetNotifyGridView(GridView);
    View.SetDateFilterEdit(DateEdit);
    View.SetOwnerFilterEdit(OwnerEdit);
    View.SetFilterLayout(FilterPanel);
    View.SetRefreshLocked(false);
    View.Listener().SetManager(&Bus);
    View.SetTaskEditorFactory([this](int Type, TOVBaseViewCtrl &) {
      return std::make_unique<TFakeEditor>(Opened, Type);
    });
    Others.SetManager(&Bus);
    Others.RegisterHandler(ekLocateTask,
                           [this](TBusEventKind, const TOVEventData &D, const std::string &) {
                             Located.push_back(RecordIdOf(D).value_or(0));
                           });
    View.SetCurrentUserID(User);
    C.Batches.clear();
  }
  // One refresh in a batch of the view's own, its rows and count scripted.
  void Refresh(const std::vector<TEvent> &Rows, int64_t NewCount) {
    C.Script(View.FullRefreshName(), [Rows](TMemData &D) {
      D.Close();
      Fill(D, Rows);
    });
    C.Script(NewEventsCountName, Count(NewCount));
    TCommandAction R;
    View.ActionRefreshExecute(R);
  }
  void Focus(int64_t ID) { Grid.SetFocusedRecord(Model.RowOfKey(ID)); }
  TCommandAction &Bind(int32_t ID) {
    Actions.emplace_back(std::make_unique<TCommandAction>());
    View.SetAction(ID, Actions.back().get());
    Actions.back()->Update();
    return *Actions.back();
  }
  std::vector<std::unique_ptr<TCommandAction>> Actions;
};

std::string Join(const Strings &S) {
  std::string Out;
  for (const std::string &X : S)
    Out += (Out.empty() ? "" : " | ") + X;
  return Out;
}

} // namespace

class NotifyEventsCtrlQtTest : public QObject {
  Q_OBJECT
private slots:
  // The count, the reset and the list travel in one batch, in this order;
  // only a count above 0 alerts, and a batch without the count is 0.
  void aRefreshCountsResetsAndAlertsOnlyForNewRows() {
    TFixture F;
    F.Refresh(Events, 2);
    QCOMPARE(F.C.Batches.size(), size_t(1));
    const zel::testing::TRecordedBatch &B = F.C.Batches[0];
    QCOMPARE(B.size(), size_t(3));
    QCOMPARE(B[0].Name, std::string(NewEventsCountName));
    QCOMPARE(B[0].SQL, std::string("select count(*) as cnt from events_resources where "
                                   "id_resource = 7 and is_new=1 and is_reading=0"));
    QCOMPARE(B[1].SQL, std::string("update events_resources set is_new=0 where is_new=1 and "
                                   "id_resource = 7"));
    QCOMPARE(B[2].Name, F.View.FullRefreshName());
    QCOMPARE(F.View.Alerts, std::vector<int>{2});
    QCOMPARE(F.Data.RecordCount(), 3);

    F.Refresh(Events, 0);
    QCOMPARE(F.View.Alerts, std::vector<int>{2});
    F.C.Unscript(NewEventsCountName);
    F.Refresh(Events, 0);
    F.C.Unscript(NewEventsCountName);
    TCommandAction R;
    F.View.ActionRefreshExecute(R);
    QCOMPARE(F.View.Alerts, std::vector<int>{2});
    QCOMPARE(F.View.LastNewCount(), 0);
  }

  void theSelectHoldsTheUsersUnreadRowsOfOthers() {
    TFixture F;
    F.Refresh({}, 0);
    const std::string SQL = F.C.Batches.back().back().SQL;
    for (const char *Part :
         {"MV_EVENTS_RESOURCES", "id_resource = 7", "id_owner <> 7", "is_reading = 0"})
      QVERIFY2(SQL.find(Part) != std::string::npos, SQL.c_str());
    QVERIFY2(SQL.find("id_task=") == std::string::npos, SQL.c_str());

    // Show unread only off: the read rows come too.
    TCommandAction &Unread = F.Bind(cmdNotifyShowUnreadOnly);
    QVERIFY(Unread.Enabled && Unread.Checked);
    Unread.Execute();
    QVERIFY(!F.View.ShowUnreadOnly());
    const std::string All = F.C.Batches.back().back().SQL;
    QVERIFY2(All.find("is_reading = 0") == std::string::npos, All.c_str());

    // Linked to a task view without a focused task: nothing matches, and
    // "Find task" is off in that mode.
    F.Refresh(Events, 0);
    F.Focus(11);
    F.Bind(cmdNotifyLinkToTask).Execute();
    QVERIFY(F.View.LinkToTask());
    const std::string Linked = F.C.Batches.back().back().SQL;
    QVERIFY2(Linked.find("id_task=-1") != std::string::npos, Linked.c_str());
    QVERIFY(!F.Bind(cmdNotifyFindTask).Enabled);
  }

  // The user's stored filter is read at a change of user; a document that
  // comes back empty is no filter, and the two conditions get their
  // defaults (this week, nobody chosen).
  void aChangeOfUserLoadsTheStoredFilter() {
    TFixture F;
    F.C.Script(NotifyFilterDataName,
               TRecordingConnection::Row({{"id", protocol::TFieldValue()}, {"data", ""}}));
    F.View.SetCurrentUserID(9);
    QVERIFY(!F.C.Batches.empty());
    QCOMPARE(F.C.Batches[0][0].Name, std::string(NotifyFilterDataName));
    QCOMPARE(F.C.Batches[0][0].SQL,
             std::string("select id,data from filters where id_resource = 9 and view_code=1001"));
    TOVFilterItem *Item = F.View.FilterManager().GetCurrentItem();
    auto *Date = dynamic_cast<TOVFilterCondition_Date *>(Item->FindCondition("DateCreated"));
    QVERIFY(Date);
    QCOMPARE(int(Date->GetDateRangeKind()), int(drkThisWeek));
    QVERIFY(!Date->GetShowTasksWithoutDates());
    QCOMPARE(Date->GetFieldName(0), std::string("CREATE_STAMP"));
    auto *Owner = dynamic_cast<TOVFilterCondition_Array *>(Item->FindCondition("Owner"));
    QVERIFY(Owner);
    QCOMPARE(Owner->GetFieldName(0), std::string("id_owner"));
    QCOMPARE(F.DateEdit->Text(), QStringLiteral("This Week"));
    // The list follows, under the new user.
    const std::string SQL = F.C.Batches.back().back().SQL;
    QVERIFY2(SQL.find("id_owner <> 9") != std::string::npos, SQL.c_str());
    QVERIFY2(SQL.find("CREATE_STAMP") != std::string::npos, SQL.c_str());
  }

  // One filter change: its storage and the refresh in one batch; an empty
  // document is stored as NULL; without a user nothing is read or stored.
  void aFilterChangeIsStoredWithTheRefresh() {
    TFixture F;
    F.DateEdit->Popup();
    auto *Form = qobject_cast<TFrmEditDateFilter *>(F.View.DatePopup().PopupEditForm());
    QVERIFY(Form);
    Form->rRelative->setChecked(true);
    Form->eRelative->setCurrentIndex(Form->eRelative->findText("Today"));
    Form->ActionOk->trigger();
    QVERIFY(!F.DateEdit->PoppedUp());
    QCOMPARE(F.C.Batches.size(), size_t(1));
    const zel::testing::TRecordedBatch &B = F.C.Batches[0];
    Strings Names = QueryNames(B);
    QVERIFY2(std::count(Names.begin(), Names.end(), NotifyFilterSaveName) >= 1,
             Join(Names).c_str());
    QCOMPARE(Names.back(), F.View.FullRefreshName());
    const zel::testing::TRecordedQuery &Save =
        *std::find_if(B.begin(), B.end(), [](auto &Q) { return Q.Name == NotifyFilterSaveName; });
    QCOMPARE(Save.SQL,
             std::string("execute procedure filters_iu_2(:id_resource, :name, :data, :view_code)"));
    QVERIFY2(Save.ParamText().rfind("id_resource=7, name=NotifyFilters_7, data=blob[", 0) == 0,
             Save.ParamText().c_str());
    QVERIFY2(Save.ParamText().find("view_code=1001") != std::string::npos,
             Save.ParamText().c_str());
    QVERIFY2(B.back().SQL.find("CREATE_STAMP") != std::string::npos, B.back().SQL.c_str());
    QCOMPARE(F.DateEdit->Text(), QStringLiteral("Today"));

    F.C.Batches.clear();
    F.View.FilterManager().OnSaveStream(F.View.FilterManager(), "");
    QCOMPARE(F.C.Batches.size(), size_t(1));
    QCOMPARE(F.C.Batches[0][0].ParamText(),
             std::string("id_resource=7, name=NotifyFilters_7, data=null, view_code=1001"));

    TFixture Nobody(0);
    Nobody.View.SetCurrentUserID(0);
    Nobody.C.Batches.clear();
    Nobody.View.FilterManager().OnSaveStream(Nobody.View.FilterManager(), "<x/>");
    std::string Loaded = "unchanged";
    Nobody.View.FilterManager().OnLoadStream(Nobody.View.FilterManager(), Loaded);
    QVERIFY(Nobody.C.Batches.empty());
    QCOMPARE(Loaded, std::string("unchanged"));
  }

  // The date popup offers Yesterday, Today, Last Week, Last Month, Last
  // Year, This Week, This Month and This Year, without "Show empty date".
  void theDatePopupOffersEightPeriods() {
    TFixture F;
    F.Panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&F.Panel));
    F.DateEdit->Popup();
    auto *Form = qobject_cast<TFrmEditDateFilter *>(F.View.DatePopup().PopupEditForm());
    QVERIFY(Form);
    QCOMPARE(F.View.DateData().RelativeMask, uint16_t(507));
    QStringList Periods;
    for (int I = 0; I < Form->eRelative->count(); ++I)
      Periods << Form->eRelative->itemText(I);
    QCOMPARE(Periods, (QStringList{"Yesterday", "Today", "Last Week", "Last Month", "Last Year",
                                   "This Week", "This Month", "This Year"}));
    QVERIFY(Form->chShowDateNull->isHidden());
    QVERIFY(Form->rRelative->isChecked());
    if (QWidget *Frame = F.DateEdit->PopupFrame())
      zel::testing::GrabToPng(*Frame, "NotifyEventsDatePopup");
    F.DateEdit->ClosePopup(false);
  }

  // The creator popup lists everybody but the current user, by name; the
  // column drop-down asks the server and leaves out those chosen.
  void theCreatorChoicesLeaveOutTheUser() {
    TFixture F;
    TMemData &R = F.C.Module.DataSets.qResourceList.Data();
    if (!R.Active())
      R.Open();
    for (auto [ID, Name] : std::vector<std::pair<int64_t, const char *>>{
             {7, "Me Myself"}, {5, "Zoe Park"}, {3, "Ann Lee"}}) {
      R.Append();
      R.FieldByName("ID").SetAsLargeInt(ID);
      R.FieldByName("NAME").SetAsString(Name);
      R.Post();
    }
    F.Panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&F.Panel));
    F.OwnerEdit->Popup();
    if (QWidget *Frame = F.OwnerEdit->PopupFrame())
      zel::testing::GrabToPng(*Frame, "NotifyEventsCreatorPopup");
    TOVArrayFilterDataObject &O = F.View.OwnerData();
    QCOMPARE(O.ItemCount(), 2);
    QCOMPARE(O.GetItem(0)->Text, std::string("Ann Lee"));
    QCOMPARE(O.GetItem(0)->Key, std::string("3"));
    QCOMPARE(O.GetItem(1)->Key, std::string("5"));
    O.GetItem(1)->Checked = true;
    F.OwnerEdit->ClosePopup(true);
    QCOMPARE(F.OwnerEdit->Text(), QStringLiteral("Zoe Park"));
    const std::string SQL = F.C.Batches.back().back().SQL;
    QVERIFY2(SQL.find("id_owner") != std::string::npos && SQL.find("5") != std::string::npos,
             SQL.c_str());

    F.C.Batches.clear();
    F.C.Script(NotifyOwnersName, [](TMemData &D) {
      D.AddField("id", protocol::ftLargeint);
      D.AddField("name", protocol::ftString, 40);
      D.Open();
      for (auto [ID, Name] :
           std::vector<std::pair<int64_t, const char *>>{{3, "Ann Lee"}, {5, "Zoe Park"}}) {
        D.Append();
        D.FieldByName("id").SetAsLargeInt(ID);
        D.FieldByName("name").SetAsString(Name);
        D.Post();
      }
    });
    std::vector<widgets::TFilterValue> Values;
    const TOVFilterGridPopupListItem *Owner = F.View.GridPopupList().GetItem(1);
    QVERIFY(Owner && Owner->ConditionName == "Owner");
    F.View.GridPopupList().GetFilterValues(*Owner, Values);
    QCOMPARE(F.C.Batches.size(), size_t(1));
    QCOMPARE(F.C.Batches[0][0].SQL, std::string("select id,name from resources  where id<>1 and "
                                                "is_delete=0 and id<>7 order by name"));
    QCOMPARE(Values.size(), size_t(2)); // "(All)" and Ann; Zoe is chosen already
    QCOMPARE(Values[1].Text, QStringLiteral("Ann Lee"));

    Values.clear();
    F.View.GridPopupList().GetFilterValues(*F.View.GridPopupList().GetItem(0), Values);
    QCOMPARE(Values.size(), size_t(9));
    QCOMPARE(Values[1].Text, QStringLiteral("Last Year"));
    QCOMPARE(Values[8].Text, QStringLiteral("Today"));
  }

  void markingReadSendsOneListPerSelectedRow() {
    TFixture F;
    F.Refresh(Events, 0);
    F.Focus(11);
    F.Grid.SetSelected(F.Model.RowOfKey(13), true);
    F.C.Batches.clear();
    TCommandAction &Mark = F.Bind(cmdNotifyMarkAsRead);
    QVERIFY(Mark.Enabled);
    Mark.Execute();
    QCOMPARE(F.C.Batches.size(), size_t(1));
    const zel::testing::TRecordedQuery &Q = F.C.Batches[0][0];
    QCOMPARE(Q.SQL, std::string("update EVENTS_RESOURCES set is_reading = 1 where is_reading=0 "
                                "and id_resource=:id_resource and id=:id"));
    Strings Lists{Q.ParamText(0), Q.ParamText(1)};
    std::sort(Lists.begin(), Lists.end());
    QCOMPARE(Lists, (Strings{"id_resource=7, id=11", "id_resource=7, id=13"}));
    QCOMPARE(F.C.Batches[0].back().Name, F.View.FullRefreshName());

    // All: asked first; No sends nothing, Yes one update and the refresh.
    F.C.Batches.clear();
    TCommandAction &All = F.Bind(cmdNotifyMarkAllAsRead);
    QVERIFY(All.Enabled);
    F.View.Answer = false;
    All.Execute();
    QCOMPARE(F.View.Asked, 1);
    QVERIFY(F.C.Batches.empty());
    F.View.Answer = true;
    All.Execute();
    QCOMPARE(F.C.Batches.size(), size_t(1));
    QCOMPARE(F.C.Batches[0][0].SQL, std::string("update EVENTS_RESOURCES set is_reading = 1 "
                                                "where is_reading = 0 and id_resource = 7"));

    // With no rows there is nothing to ask.
    F.Refresh({}, 0);
    F.C.Batches.clear();
    All.Update();
    QVERIFY(!All.Enabled);
    F.View.MarkAllAsRead();
    QCOMPARE(F.View.Asked, 2);
    QVERIFY(F.C.Batches.empty());
  }

  // "Open Task" opens the row's task (its type's editor), not the row;
  // "Find task" posts its id; a row without a task opens nothing.
  void theTaskCommandsUseTheRowsTask() {
    TFixture F;
    F.Refresh(Events, 0);
    F.Focus(11);
    TCommandAction &Open = F.Bind(cmdNotifyEditTask);
    QVERIFY(Open.Enabled);
    Open.Execute();
    QCOMPARE(F.Opened, (std::vector<std::pair<int, int32_t>>{{2, 501}}));
    F.Bind(cmdNotifyFindTask).Execute();
    QCOMPARE(F.Located, std::vector<int32_t>{501});

    F.Focus(13);
    QVERIFY(!F.Bind(cmdNotifyEditTask).Enabled);
    QVERIFY(!F.View.EditTask());

    F.Focus(11);
    F.Grid.SetSelected(F.Model.RowOfKey(12), true);
    QVERIFY(!F.Bind(cmdNotifyEditTask).Enabled);
    QVERIFY(!F.Bind(cmdNotifyFindTask).Enabled);
  }

  // Event 26 shows the panel and queues the refresh; "Check now" posts it.
  void aCheckShowsThePanelAndRefreshes() {
    TFixture F;
    F.C.Script(NewEventsCountName, Count(1));
    F.C.Script(F.View.FullRefreshName(), [](TMemData &D) {
      D.Close();
      Fill(D, Events);
    });
    F.Bind(cmdNotifyCheckNow).Execute();
    QCOMPARE(F.C.Batches.size(), size_t(1));
    QCOMPARE(F.C.Batches[0][0].Name, std::string(NewEventsCountName));
    QCOMPARE(F.View.Alerts, std::vector<int>{1});

    F.Bind(cmdNotifyFilterClear).Execute();
    QCOMPARE(F.DateEdit->Text(), QString());
    QVERIFY(!F.Bind(cmdNotifyFilterClear).Enabled);

    TCommandAction &PanelCmd = F.Bind(cmdNotifyFilterPanel);
    QVERIFY(PanelCmd.Checked);
    PanelCmd.Execute();
    QVERIFY(F.FilterPanel->isHidden());
    const std::string Ini = F.C.UserDir.Path() + "/notify.ini";
    F.View.SaveSettings(Ini);
    F.FilterPanel->show();
    F.View.LoadSettings(Ini);
    QVERIFY(F.FilterPanel->isHidden());
  }

  void thePanelIsDrawn() {
    TFixture F;
    F.Refresh(Events, 0);
    F.Bind(cmdNotifyShowDescription).Execute();
    F.Panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&F.Panel));
    zel::testing::GrabToPng(F.Panel, "NotifyEventsPanel");
  }
};

QTEST_MAIN(NotifyEventsCtrlQtTest)
#include "NotifyEventsCtrlQtTest.moc"
