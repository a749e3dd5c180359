// The calendar view controller over the recording fake and offscreen: the
// batches of moves, resizes and the resource order, the refresh additions,
// event colours and hints, the new task's period, the commands and the
// settings, and a picture of each view.
#include "client/core/AppPropertiesMng.h"
#include "client/core/Settings.h"
#include "client/core/StatusManager.h"
#include "client/filters/gui/FilterVGridCtrl.h"
#include "client/views/CalendarViewCtrl.h"
#include "client/views/FrmBaseCheckList.h"
#include "testing/client/RecordingConnection.h"
#include "testing/qt/GrabWidget.h"
#include "widgets/DateNavigator.h"
#include "widgets/PopupEdit.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QtTest>

#include <algorithm>

using namespace zel;
using namespace zel::client;
using platform::DayFromCivil;
using platform::TDay;
using protocol::TFieldValue;
using protocol::TMemData;
using widgets::TSchedulerEvent;
using widgets::TSchedulerViewKind;
using zel::testing::TRecordingConnection;

namespace {

const TDay March4 = DayFromCivil(2024, 3, 4); // a Monday

double At(TDay Day, int Hour, int Minute = 0) {
  return static_cast<double>(Day) + (Hour * 60 + Minute) / 1440.0;
}

using S = std::vector<std::string>;

// The fake's client never connects; the commands' gate asks for it.
class TTestCalendarView : public TOVCalendarViewCtrl {
public:
  using TOVCalendarViewCtrl::TOVCalendarViewCtrl;

protected:
  bool ClientConnected() const override { return true; }
};

struct TFixture {
  TRecordingConnection C;
  TBaseSimpleViewCtrlManager Views;
  TOVEventManager Bus;
  TOVEventListener Probe;
  TMemData Events, Resources, Order;
  widgets::TSchedulerStorage Storage;
  widgets::TScheduler Scheduler{&Storage};
  TTestCalendarView View{C.Module, Views, C.UI};
  // Event kinds heard on the bus with their task ids: "5:12".
  S Heard;

  TFixture() {
    C.Module.SetRecalcTaskEnabled(false);
    BindViewCtrlManager(C.Module, Views);
    View.Listener().SetManager(&Bus);
    Probe.SetManager(&Bus);
    for (TBusEventKind K : {ekTaskRescheduled, ekTaskEdited})
      Probe.RegisterHandler(
          K, [this](TBusEventKind Kind, const TOVEventData &D, const std::string &) {
            if (auto ID = RecordIdOf(D))
              Heard.push_back(std::to_string(int(Kind)) + ":" + std::to_string(*ID));
          });
    for (const char *N : {"ID", "ID_PATTERN", "ID_TASK", "ID_STATUS"})
      Events.AddField(N, protocol::ftLargeint);
    for (const char *N : {"E_TYPE", "OPTIONS", "RECURRENCE_INDEX", "TASK_TYPE", "PRIORITY",
                          "INFO_CODE", "IS_ALL_DAY_TASK", "before_overdue_color_kind"})
      Events.AddField(N, protocol::ftInteger);
    for (const char *N : {"START", "FINISH", "BEGIN_DATE", "END_DATE", "modified_stamp"})
      Events.AddField(N, protocol::ftDateTime);
    Events.AddField("CAPTION", protocol::ftString, 80);
    Events.AddField("ID_RESSOURCE", protocol::ftString, 60);
    Events.AddField("CFVIEW_DATA", protocol::ftString, 200);
    Events.AddField("is_overdue", protocol::ftBoolean);
    Events.AddField("RECURRENCE", protocol::ftBlob);
    Events.Open();
    Resources.AddField("ID", protocol::ftLargeint);
    Resources.AddField("NAME", protocol::ftString, 40);
    Resources.Open();
    for (auto [ID, Name] : {std::pair{1, "Unassigned"}, {5, "Ann"}, {7, "Bob"}, {9, "Cy"}})
      AddResource(ID, Name);
    Order.AddField("ID", protocol::ftLargeint);
    Order.AddField("name", protocol::ftString, 80);
    Order.AddField("follow", protocol::ftLargeint);
    Order.AddField("visible", protocol::ftInteger);
    View.SetName("qCalendar");
    View.SetMemData(&Events);
    View.SetResourceMemData(&Resources);
    View.SetResourceOrderMemData(&Order);
    View.SetAppProperties(&C.Props);
    View.SetScheduler(&Scheduler);
    View.SetRefreshLocked(false);
    View.SetCurrentUserID(7);
    Scheduler.resize(1000, 640);
    Scheduler.SetActiveView(TSchedulerViewKind::vkWeek);
    Scheduler.SetSelectedDays(
        {March4, March4 + 1, March4 + 2, March4 + 3, March4 + 4, March4 + 5, March4 + 6});
    Scheduler.SetGroupingKind(3);
    C.UI.Calls.clear();
  }

  void AddResource(int64_t ID, const char *Name) {
    Resources.Append();
    Resources.FieldByName("ID").SetAsLargeInt(ID);
    Resources.FieldByName("NAME").SetAsString(Name);
    Resources.Post();
  }

  void AddTask(int64_t ID, double Start, double Finish, const char *Res, int Options = 0,
               int EType = 0) {
    Events.Append();
    Events.FieldByName("ID").SetAsLargeInt(ID);
    Events.FieldByName("ID_TASK").SetAsLargeInt(ID);
    Events.FieldByName("ID_STATUS").SetAsLargeInt(11);
    Events.FieldByName("E_TYPE").SetAsInteger(EType);
    Events.FieldByName("OPTIONS").SetAsInteger(Options);
    Events.FieldByName("TASK_TYPE").SetAsInteger(2);
    Events.FieldByName("PRIORITY").SetAsInteger(500);
    Events.FieldByName("START").SetAsDateTime(Start);
    Events.FieldByName("FINISH").SetAsDateTime(Finish);
    Events.FieldByName("BEGIN_DATE").SetAsDateTime(Start);
    Events.FieldByName("END_DATE").SetAsDateTime(Finish);
    Events.FieldByName("IS_ALL_DAY_TASK").SetAsInteger((Options & widgets::soAllDay) ? 1 : 0);
    Events.FieldByName("CAPTION").SetAsString("Task " + std::to_string(ID));
    Events.FieldByName("ID_RESSOURCE").SetAsString(Res);
    Events.FieldByName("modified_stamp").SetAsDateTime(45300);
    Events.Post();
  }

  TSchedulerEvent Event(int64_t ID) const {
    const TSchedulerEvent *E = Storage.FindEvent(ID);
    return E ? *E : TSchedulerEvent{};
  }

  // Moves or resizes events as a drag through the scheduler does, and
  // lets the send timer fire.
  void Modify(const std::vector<TSchedulerEvent> &Changed) {
    Storage.BeginModify();
    for (const TSchedulerEvent &E : Changed)
      Storage.ModifyEvent(E);
    Storage.EndModify();
    QTRY_VERIFY(!View.HasPendingChange());
  }

  void Refresh() {
    TCommandAction A;
    View.ActionRefreshExecute(A);
  }

  // The order dataset as the server sends it: 5 checked, 7 not, 9 checked.
  void ScriptOrder() {
    C.Script(ResourceOrderingName, [](TMemData &D) {
      D.AddField("ID", protocol::ftLargeint);
      D.AddField("name", protocol::ftString, 80);
      D.AddField("follow", protocol::ftLargeint);
      D.AddField("visible", protocol::ftInteger);
      D.Open();
      for (auto [ID, Name, Visible] :
           {std::tuple{5, "Ann", 1}, std::tuple{7, "Bob", 0}, std::tuple{9, "Cy", 1}}) {
        D.Append();
        D.FieldByName("ID").SetAsLargeInt(ID);
        D.FieldByName("name").SetAsString(Name);
        D.FieldByName("follow").SetAsLargeInt(ID);
        D.FieldByName("visible").SetAsInteger(Visible);
        D.Post();
      }
    });
  }

  // The task select's reply: the columns, no rows (the dataset is emptied).
  void ScriptEmptyRefresh(const std::string &Name) {
    C.Script(Name, [](TMemData &D) {
      D.AddField("ID", protocol::ftLargeint);
      D.AddField("ID_TASK", protocol::ftLargeint);
      D.Open();
    });
  }

  bool InBatch() { return C.Module.dbc.PacketBuilder().InPacket(); }
};

const testing::TRecordedQuery *Find(const testing::TRecordedBatch &B, const std::string &Name) {
  for (const auto &Q : B)
    if (Q.Name == Name)
      return &Q;
  return nullptr;
}

bool Contains(const std::string &Text, const std::string &Part) {
  return Text.find(Part) != std::string::npos;
}

} // namespace

class CalendarViewCtrlTest : public QObject {
  Q_OBJECT

private slots:
  void resourceOrderIsSentWithTheRefreshInOneBatch() {
    TFixture F;
    F.ScriptOrder();
    F.Refresh();
    // The first refresh asks for the resources and, the order being
    // closed, for every resource with its order.
    const auto &First = F.C.Batches.at(0);
    const auto *Res = Find(First, CalendarResourceName);
    QVERIFY(Res);
    QCOMPARE(Res->SQL, std::string("select * from SP_CALENDAR_RESOURCES(7, 1)"));
    const auto *Ordering = Find(First, ResourceOrderingName);
    QVERIFY(Ordering);
    QCOMPARE(Ordering->ParamText(), std::string("id_user=7, is_check=0"));
    QCOMPARE(F.View.ResourceOrder().Count(), 3);
    QCOMPARE(F.View.ResourceEdit()->Text(), QString("Ann, Cy"));
    // With the order open, the next refresh leaves it out.
    F.Refresh();
    QVERIFY(!Find(F.C.Batches.at(1), ResourceOrderingName));

    // Cancel sends nothing.
    widgets::TPopupEdit &Edit = *F.View.ResourceEdit();
    const size_t Before = F.C.Batches.size();
    Edit.Popup();
    QVERIFY(Edit.PoppedUp());
    F.View.ResourceCheckList()->bCancel->click();
    QVERIFY(!Edit.PoppedUp());
    QCOMPARE(F.C.Batches.size(), Before);

    // OK: the order, the full refresh and the reload of the order in one batch.
    Edit.Popup();
    QListWidget *List = F.View.ResourceCheckList()->cxCheckListBox;
    List->item(1)->setCheckState(Qt::Checked);
    List->item(1)->setCheckState(Qt::Unchecked);
    F.View.ResourceCheckList()->bOk->click();
    QCOMPARE(F.C.Batches.size(), Before + 1);
    const auto &B = F.C.Batches.back();
    const auto *W = Find(B, ResourceOrderingWriteName);
    QVERIFY(W);
    QCOMPARE(W->SQL, std::string(ResourceOrderingWriteSQL));
    QCOMPARE(W->ParamText(), std::string("id_user=7, res_list=5,1,7,0,9,1;"));
    QVERIFY(Find(B, F.View.FullRefreshName()));
    const auto *Again = Find(B, ResourceOrderingName);
    QVERIFY(Again);
    QVERIFY(Contains(Again->ParamText(), "is_check=0"));
    QVERIFY(!F.InBatch());
  }

  void anOrderWithoutItemsSendsNothing() {
    TFixture F;
    QCOMPARE(F.View.ResourceOrderText(), std::string());
    F.View.SaveResourceOrder();
    QVERIFY(F.C.Batches.empty());
  }

  void movesAndResizesSendTheirDatesAndResources_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("resources");
    QTest::newRow("to Unassigned") << "unassigned"
                                   << "is_all_date=0"
                                   << "id_resource_list=, resource_data=blob[1]";
    QTest::newRow("recurring task") << "recurring"
                                    << "begin_date=null, end_date=null, is_all_date=null"
                                    << "id_resource_list=5, resource_data=blob[1]";
    QTest::newRow("all-day resize") << "allday"
                                    << "is_all_date=1"
                                    << "id_resource_list=5,9, resource_data=blob[3]";
  }
  void movesAndResizesSendTheirDatesAndResources() {
    QFETCH(QString, kind);
    QFETCH(QString, expected);
    QFETCH(QString, resources);
    TFixture F;
    if (kind == "allday")
      F.AddTask(12, March4 + 1, March4 + 2, "5,9", widgets::soAllDay);
    else
      F.AddTask(12, At(March4, 9), At(March4, 10), "5", 0, kind == "recurring" ? 1 : 0);
    TSchedulerEvent E = F.Event(12);
    QCOMPARE(E.ID, int64_t(12));
    if (kind == "unassigned") {
      E.ResourceIDs = {widgets::UnassignedResourceID};
      E.Start += 1;
      E.Finish += 1;
    } else if (kind == "recurring") {
      E.Start += 1.0 / 24;
      E.Finish += 1.0 / 24;
    } else {
      E.Finish += 1; // two days now
    }
    F.Modify({E});
    QCOMPARE(F.C.Batches.size(), size_t(1));
    const auto &B = F.C.Batches[0];
    QCOMPARE(B.at(0).Name, std::string(CalendarEventModifiedName));
    QCOMPARE(B[0].SQL, std::string(CalendarEventModifiedSQL));
    QCOMPARE(B[0].Params.size(), size_t(1));
    const std::string P = B[0].ParamText();
    QVERIFY2(Contains(P, "id_task=12, id_user=7"), P.c_str());
    QVERIFY2(Contains(P, expected.toStdString()), P.c_str());
    QVERIFY2(Contains(P, resources.toStdString()), P.c_str());
    if (kind == "allday") {
      // Only the finish changed: its text goes, the start's stays null.
      QVERIFY2(Contains(P, "log_begin=null"), P.c_str());
      QVERIFY2(!Contains(P, "log_end=null"), P.c_str());
    }
    if (kind == "recurring")
      QVERIFY2(Contains(P, "log_begin=null, log_end=null"), P.c_str());
    // Events 5 and 9 in one bracket, and the refresh they cause rides along.
    QCOMPARE(F.Heard, (S{"5:12", "9:12"}));
    QVERIFY(Find(B, F.View.FullRefreshName()));
    QVERIFY(!F.InBatch());
    // The dataset keeps the server's state until the refresh brings it.
    F.Events.Locate("ID_TASK", TFieldValue(int64_t(12)));
    QCOMPARE(F.Events.FieldByName("ID_RESSOURCE").AsString(),
             std::string(kind == "allday" ? "5,9" : "5"));
  }

  void twoEventsDraggedTogetherGoInOneBatchAndNoneStaysOpen() {
    TFixture F;
    F.AddTask(12, At(March4, 9), At(March4, 10), "5");
    F.AddTask(13, At(March4, 11), At(March4, 12), "7");
    TSchedulerEvent A = F.Event(12), B = F.Event(13);
    A.Start += 1;
    A.Finish += 1;
    B.Start += 1;
    B.Finish += 1;
    F.Modify({A, B});
    QCOMPARE(F.C.Batches.size(), size_t(1));
    const auto &Batch = F.C.Batches[0];
    const S Names = F.C.Names(0);
    QCOMPARE(std::count(Names.begin(), Names.end(), std::string(CalendarEventModifiedName)), 1L);
    QCOMPARE(std::count(Names.begin(), Names.end(), F.View.FullRefreshName()), 1L);
    QCOMPARE(Batch[0].Params.size(), size_t(2));
    QVERIFY(Contains(Batch[0].ParamText(1), "id_task=13"));
    QCOMPARE(F.Heard, (S{"5:12", "9:12", "5:13", "9:13"}));
    QVERIFY(!F.InBatch());
    QVERIFY(!F.View.HasPendingChange());
    // Later work opens its own batch: the move is not in it.
    F.Refresh();
    QCOMPARE(F.C.Batches.size(), size_t(2));
    QVERIFY(!Find(F.C.Batches[1], CalendarEventModifiedName));
    // A later drag opens a new batch of its own.
    TSchedulerEvent Again = F.Event(12);
    Again.Start += 1.0 / 24;
    F.Modify({Again});
    QCOMPARE(F.C.Batches.size(), size_t(3));
    QCOMPARE(F.C.Batches[2].at(0).Params.size(), size_t(1));
  }

  void aMouseDragToAnotherResourceSendsAfterTheDrop() {
    TFixture F;
    F.AddTask(12, At(March4, 9), At(March4, 10), "5");
    F.Scheduler.SetActiveView(TSchedulerViewKind::vkDay);
    F.Scheduler.SetSelectedDays({March4});
    F.Scheduler.SetFirstTimeRow(14);
    F.Scheduler.show();
    const auto Pieces = F.Scheduler.Layout().PiecesOf({12, -1});
    QVERIFY(!Pieces.empty());
    const QPoint From = Pieces.front()->Rect.center();
    const auto *To =
        F.Scheduler.Layout().FindCell(widgets::TSchedulerCellKind::ckTime, At(March4, 9), 7);
    QVERIFY(To);
    const QPoint Target(To->Rect.center().x(), From.y());
    QTest::mousePress(&F.Scheduler, Qt::LeftButton, {}, From);
    for (int I = 1; I <= 4; ++I) {
      QMouseEvent Move(QEvent::MouseMove, QPointF(From + (Target - From) * I / 4),
                       F.Scheduler.mapToGlobal(QPointF(From + (Target - From) * I / 4)),
                       Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(&F.Scheduler, &Move);
    }
    QTest::mouseRelease(&F.Scheduler, Qt::LeftButton, {}, Target);
    // Nothing leaves inside the scheduler's own handling of the drop.
    QVERIFY(F.C.Batches.empty());
    QVERIFY(F.View.HasPendingChange());
    QTRY_COMPARE(F.C.Batches.size(), size_t(1));
    const std::string P = F.C.Batches[0].at(0).ParamText();
    QVERIFY2(Contains(P, "id_resource_list=7, resource_data=blob[1]"), P.c_str());
    QVERIFY(!F.InBatch());
  }

  void archiveModeAndEventsWithoutTaskSendNothing() {
    TFixture F;
    F.AddTask(12, At(March4, 9), At(March4, 10), "5");
    C_ArchiveOn(F);
    TSchedulerEvent E = F.Event(12);
    E.Start += 1;
    E.Finish += 1;
    F.Modify({E});
    QTest::qWait(20);
    QVERIFY(F.C.Batches.empty());
    QVERIFY(!F.InBatch());
  }

  void diffRefreshDropsTasksThatLostTheirDates() {
    TFixture F;
    F.AddTask(12, At(March4, 9), At(March4, 10), "5");
    F.AddTask(13, At(March4, 11), At(March4, 12), "5");
    F.C.Script(F.View.StampName(), TRecordingConnection::Row({{"last_modified_date", 45356.5}}));
    F.ScriptEmptyRefresh(F.View.FullRefreshName());
    F.Refresh(); // full: the stamp is read
    const std::string Removed = F.View.InstanceGUID() + "_UpdateDataTaskDiff(qCalendar)";
    F.C.Script(Removed, TRecordingConnection::Row({{"id", int64_t(12)}}));
    F.ScriptEmptyRefresh(F.View.DiffRefreshName());
    // Rows of the first reply's script went; put the two tasks back.
    F.Events.EmptyTable();
    F.AddTask(12, At(March4, 9), At(March4, 10), "5");
    F.AddTask(13, At(March4, 11), At(March4, 12), "5");
    F.Refresh();
    const auto *Q = Find(F.C.Batches.at(1), Removed);
    QVERIFY(Q);
    QVERIFY(Contains(Q->SQL, "select id from mv_tasks where task_type = 2 and is_delete = 0 and "
                             "IS_HAVE_DATETIME = 0 and MODIFIED_stamp>'2024-03-05 "));
    QCOMPARE(F.View.RemovedTasks(), (std::vector<int32_t>{12}));
    QVERIFY(!F.Events.Locate("ID_TASK", TFieldValue(int64_t(12))));
    QVERIFY(F.Events.Locate("ID_TASK", TFieldValue(int64_t(13))));
    QVERIFY(!F.Storage.FindEvent(12));
    QVERIFY(F.Storage.FindEvent(13));
  }

  void resourcesAreReplacedOnlyWhenTheyDiffer() {
    TFixture F;
    int Changes = 0;
    F.Resources.AddObserver([&](protocol::TDataSetEvent, int) { ++Changes; });
    const auto Same = [](TMemData &D) {
      D.AddField("ID", protocol::ftLargeint);
      D.AddField("NAME", protocol::ftString, 40);
      D.Open();
      for (auto [ID, Name] : {std::pair{1, "Unassigned"}, {5, "Ann"}, {7, "Bob"}, {9, "Cy"}}) {
        D.Append();
        D.FieldByName("ID").SetAsLargeInt(ID);
        D.FieldByName("NAME").SetAsString(Name);
        D.Post();
      }
    };
    F.C.Script(CalendarResourceName, Same);
    F.ScriptEmptyRefresh(F.View.FullRefreshName());
    F.ScriptEmptyRefresh(F.View.DiffRefreshName());
    F.Refresh();
    QCOMPARE(Changes, 0);
    F.C.Script(CalendarResourceName,
               TRecordingConnection::Row({{"ID", int64_t(5)}, {"NAME", std::string("Ann")}}));
    F.Refresh();
    QVERIFY(Changes > 0);
    QCOMPARE(F.Resources.RecordCount(), 1);
    QCOMPARE(F.Storage.Resources().size(), size_t(1));
  }

  void hintAddsTheCustomFieldsInfo() {
    TFixture F;
    F.AddTask(12, At(March4, 9), At(March4, 10), "5");
    QString Text = "<hint>";
    F.View.SchedulerGetEventHintText(F.Event(12), Text);
    QCOMPARE(Text, QString("<hint>")); // no custom-field text
    F.Events.Locate("ID_TASK", TFieldValue(int64_t(12)));
    F.Events.Edit();
    F.Events.FieldByName("CFVIEW_DATA").SetAsString("X");
    F.Events.Post();
    F.View.SchedulerGetEventHintText(F.Event(12), Text);
    QCOMPARE(Text, QString("<hint>\rCustom fields info:\rX"));
    // The scheduler's own hint goes through the same hook.
    QVERIFY(F.Scheduler.HintText(F.Event(12)).endsWith("\rCustom fields info:\rX"));
  }

  void eventColoursFollowStatusAndOverdueOptions() {
    TFixture F;
    F.AddTask(12, At(March4, 9), At(March4, 10), "5");
    F.Events.Locate("ID_TASK", TFieldValue(int64_t(12)));
    F.Events.Edit();
    F.Events.FieldByName("is_overdue").SetAsBoolean(true);
    F.Events.FieldByName("before_overdue_color_kind").SetAsInteger(-1);
    F.Events.Post();
    TMemData Groups, Flow;
    for (const char *N : {"id", "follow", "is_active"})
      Groups.AddField(N, protocol::ftLargeint);
    Groups.AddField("name", protocol::ftString, 40);
    Groups.Open();
    for (const char *N : {"id", "follow", "color", "is_active", "is_complete_related",
                          "is_draft_mode", "val", "id_status_group"})
      Flow.AddField(N, protocol::ftLargeint);
    Flow.AddField("complete_min", protocol::ftFloat);
    Flow.AddField("complete_max", protocol::ftFloat);
    Flow.AddField("name", protocol::ftString, 40);
    Flow.AddField("bitmap", protocol::ftBlob);
    Flow.Open();
    Groups.Append();
    Groups.FieldByName("id").SetAsLargeInt(1);
    Groups.FieldByName("follow").SetAsLargeInt(1);
    Groups.FieldByName("is_active").SetAsLargeInt(1);
    Groups.FieldByName("name").SetAsString("Simple");
    Groups.Post();
    Flow.Append();
    for (const char *N : {"follow", "is_complete_related", "is_draft_mode", "val"})
      Flow.FieldByName(N).SetAsLargeInt(0);
    Flow.FieldByName("id").SetAsLargeInt(11);
    Flow.FieldByName("color").SetAsLargeInt(0x0000C0); // red, stored as 0x00BBGGRR
    Flow.FieldByName("is_active").SetAsLargeInt(1);
    Flow.FieldByName("id_status_group").SetAsLargeInt(1);
    Flow.FieldByName("complete_min").SetAsFloat(0);
    Flow.FieldByName("complete_max").SetAsFloat(100);
    Flow.FieldByName("name").SetAsString("Open");
    Flow.Post();
    TOVStatusManager Statuses;
    Statuses.Reload(Groups, Flow);
    F.View.SetStatusManager(&Statuses);
    const QColor Red(0xC0, 0, 0);

    // HighlightOverdueTask off: white in the status colour, overdue or not.
    F.C.Props.SetHighlightOverdueTask(false);
    widgets::TSchedulerEventStyle St{Qt::black, Qt::blue};
    F.View.GetEventStyle(F.Event(12), false, St);
    QCOMPARE(St.Background, QColor(Qt::white));
    QCOMPARE(St.TextColor, Red);
    // A selected event keeps the selection colours.
    widgets::TSchedulerEventStyle Sel{Qt::white, Qt::darkBlue};
    F.View.GetEventStyle(F.Event(12), true, Sel);
    QCOMPARE(Sel.Background, QColor(Qt::darkBlue));
    QCOMPARE(Sel.TextColor, QColor(Qt::white));
    // On: the overdue colour, and a later "before" kind wins over it.
    F.C.Props.SetHighlightOverdueTask(true);
    F.C.Props.SetOverdueTaskColor(0x00FF00);        // green
    F.C.Props.SetOverdueTaskColorBefore2(0xFF0000); // blue
    St = {Qt::black, Qt::blue};
    F.View.GetEventStyle(F.Event(12), false, St);
    QCOMPARE(St.Background, QColor(0, 0xFF, 0));
    F.Events.Locate("ID_TASK", TFieldValue(int64_t(12)));
    F.Events.Edit();
    F.Events.FieldByName("before_overdue_color_kind").SetAsInteger(2);
    F.Events.Post();
    F.View.GetEventStyle(F.Event(12), false, St);
    QCOMPARE(St.Background, QColor(0, 0, 0xFF));
    // Archive mode keeps the scheduler's own style.
    C_ArchiveOn(F);
    St = {Qt::black, Qt::blue};
    F.View.GetEventStyle(F.Event(12), false, St);
    QCOMPARE(St.Background, QColor(Qt::blue));
    F.View.SetStatusManager(nullptr);
  }

  void eventPicturesFromInfoBitsAndPriority() {
    TFixture F;
    F.View.InfoImageCount = 3;
    F.AddTask(12, At(March4, 9), At(March4, 10), "5");
    F.Events.Locate("ID_TASK", TFieldValue(int64_t(12)));
    F.Events.Edit();
    F.Events.FieldByName("INFO_CODE").SetAsInteger(0b1101); // bit 3 has no picture
    F.Events.FieldByName("PRIORITY").SetAsInteger(900);
    F.Events.Post();
    std::vector<int> Images{42};
    F.View.InitEventImages(F.Event(12), Images);
    QCOMPARE(Images, (std::vector<int>{6, 8, 4}));
  }

  void newTaskPeriodFromTheSelection() {
    TFixture F;
    // Week view, 5 March 00:00 to 7 March 00:00: all day, finishing on 6 March.
    F.Scheduler.SelectTimeRange(March4 + 1, March4 + 3, 7);
    TCalendarNewTaskPeriod P;
    QVERIFY(F.View.GetNewTaskPeriod(P));
    QVERIFY(P.AllDay);
    QCOMPARE(P.Start, double(DayFromCivil(2024, 3, 5)));
    QCOMPARE(P.Finish, double(DayFromCivil(2024, 3, 6)));
    int64_t Resource = 3;
    F.View.GetNewTaskResource(Resource);
    QCOMPARE(Resource, int64_t(7));
    // The day view keeps the times.
    F.Scheduler.SetActiveView(TSchedulerViewKind::vkDay);
    F.Scheduler.SelectTimeRange(At(March4, 9), At(March4, 10), 0);
    QVERIFY(F.View.GetNewTaskPeriod(P));
    QVERIFY(!P.AllDay);
    QCOMPARE(P.Finish, At(March4, 10));
    Resource = 3;
    F.View.GetNewTaskResource(Resource);
    QCOMPARE(Resource, int64_t(3)); // no single resource: unchanged
  }

  void viewCommandsFormOneCheckedGroup() {
    TFixture F;
    TCommandAction Actions[5];
    for (int I = 0; I < 5; ++I)
      F.View.SetActionByIndex(cmdCalendarViewDay + I, &Actions[I]);
    const auto Checked = [&] {
      std::vector<int> Out;
      for (int I = 0; I < 5; ++I) {
        Actions[I].Update();
        if (Actions[I].Checked)
          Out.push_back(cmdCalendarViewDay + I);
      }
      return Out;
    };
    QCOMPARE(Checked(), (std::vector<int>{cmdCalendarViewWeek}));
    widgets::TDateNavigator Nav;
    F.View.SetDateNavigator(&Nav);
    Nav.SetSelectedDays({DayFromCivil(2024, 2, 14)});
    Actions[2].Execute(); // month: every day of February 2024
    QCOMPARE(Checked(), (std::vector<int>{cmdCalendarViewWeeks}));
    QCOMPARE(F.Scheduler.SelectedDays().front(), DayFromCivil(2024, 2, 1));
    QCOMPARE(F.Scheduler.SelectedDays().back(), DayFromCivil(2024, 2, 29));
    QCOMPARE(F.Scheduler.SelectedDays().size(), size_t(29));
    Actions[0].Execute();
    QCOMPARE(Checked(), (std::vector<int>{cmdCalendarViewDay}));
    // The time scale commands act only in the day view.
    TCommandAction Scale15;
    F.View.SetActionByIndex(cmdCalendarTimeScale5 + 3, &Scale15);
    Scale15.Execute();
    Scale15.Update();
    QCOMPARE(F.Scheduler.TimeScale(), 15);
    QVERIFY(Scale15.Checked);
    Actions[4].Execute();
    Scale15.Update();
    QVERIFY(!Scale15.Enabled);
    // Group by resources toggles none and by resource.
    TCommandAction Group;
    F.View.SetActionByIndex(cmdCalendarGroupByResources, &Group);
    Group.Execute();
    QCOMPARE(F.Scheduler.GroupingKind(), 1);
    Group.Execute();
    QCOMPARE(F.Scheduler.GroupingKind(), 3);
    F.View.SetDateNavigator(nullptr);
  }

  void settingsKeysRoundTrip() {
    TFixture F;
    widgets::TDateNavigator Nav;
    F.View.SetDateNavigator(&Nav);
    Nav.ClickDay(DayFromCivil(2024, 3, 5), Qt::NoModifier);
    Nav.ClickDay(DayFromCivil(2024, 3, 6), Qt::ShiftModifier);
    F.Scheduler.SetActiveView(TSchedulerViewKind::vkDay);
    F.Scheduler.SetTimeScale(10);
    F.Scheduler.SetResourcesPerPage(2);
    F.Scheduler.SetTimeGridUnits(5, 3);
    const std::string File = F.C.UserDir.Path() + "/views.ini";
    F.View.SaveSettings(File);
    {
      TSettings Ini(File);
      const std::string Sec = "Section_TOVCalendarViewCtrl";
      QCOMPARE(Ini.ReadString(Sec, "DateNavigator.SelectionList", ""), std::string("45356,45357"));
      QCOMPARE(Ini.ReadString(Sec, "ViewDay.Active", ""), std::string("Y"));
      QCOMPARE(Ini.ReadString(Sec, "ViewWeek.Active", ""), std::string("N"));
      QCOMPARE(Ini.ReadInteger(Sec, "ResourcesPerPage", 0), 2LL);
      QCOMPARE(Ini.ReadInteger(Sec, "ViewDay.TimeScale", 0), 10LL);
      QCOMPARE(Ini.ReadInteger(Sec, "OptionsView.GroupingKind", 0), 3LL);
      QCOMPARE(Ini.ReadInteger(Sec, "ViewTimeGrid.Scales.MajorUnit", 0), 5LL);
      QCOMPARE(Ini.ReadInteger(Sec, "ViewTimeGrid.Scales.MinorUnit", 0), 3LL);
    }
    F.Scheduler.SetActiveView(TSchedulerViewKind::vkYear);
    F.Scheduler.SetTimeScale(30);
    F.Scheduler.SetSelectedDays({March4 + 20});
    F.View.LoadSettings(File);
    QVERIFY(F.Scheduler.ActiveView() == TSchedulerViewKind::vkDay);
    QCOMPARE(F.Scheduler.TimeScale(), 10);
    QCOMPARE(F.Scheduler.SelectedDays(),
             (std::vector<TDay>{DayFromCivil(2024, 3, 5), DayFromCivil(2024, 3, 6)}));
    QCOMPARE(Nav.SelectionText(), QString("45356,45357"));
    F.View.SetDateNavigator(nullptr);
  }

  void aRightClickOpensTheMenuOfWhatIsUnderTheMouse() {
    TFixture F;
    F.AddTask(12, At(March4, 9), At(March4, 11), "5");
    F.Refresh();
    F.Scheduler.SetActiveView(TSchedulerViewKind::vkDay);
    F.Scheduler.SetSelectedDays({March4});
    F.Scheduler.SetGroupingKind(1);
    F.Scheduler.show();
    QVERIFY(QTest::qWaitForWindowExposed(&F.Scheduler));
    QMenu Event, Ruler, Content;
    F.View.SetEventPopupMenu(&Event);
    F.View.SetTimeRulerPopupMenu(&Ruler);
    F.View.SetContentPopupMenu(&Content);
    // A point of each kind, found by the scheduler's own hit test.
    std::map<widgets::TSchedulerHitKind, QPoint> Points;
    for (int Y = 2; Y < F.Scheduler.height(); Y += 4)
      for (int X = 2; X < F.Scheduler.width(); X += 8)
        Points.try_emplace(F.Scheduler.HitTest({X, Y}).Kind, QPoint(X, Y));
    const struct {
      widgets::TSchedulerHitKind Kind;
      QMenu *Menu;
    } Cases[] = {{widgets::TSchedulerHitKind::htEvent, &Event},
                 {widgets::TSchedulerHitKind::htTimeRuler, &Ruler},
                 {widgets::TSchedulerHitKind::htTimeCell, &Content}};
    for (const auto &Case : Cases) {
      QVERIFY2(Points.count(Case.Kind), qPrintable(QString::number(int(Case.Kind))));
      const QPoint At = Points[Case.Kind];
      QContextMenuEvent E(QContextMenuEvent::Mouse, At, F.Scheduler.mapToGlobal(At));
      QApplication::sendEvent(&F.Scheduler, &E);
      for (QMenu *M : {&Event, &Ruler, &Content})
        QCOMPARE(M->isVisible(), M == Case.Menu);
      Case.Menu->hide();
    }
    // A time cell remembers its time for "Goto This Day".
    QVERIFY(F.View.ContextDate() > March4);
    // Without that menu nothing opens.
    F.View.SetEventPopupMenu(nullptr);
    widgets::TSchedulerHitInfo Hit;
    Hit.Kind = widgets::TSchedulerHitKind::htEvent;
    QVERIFY(!F.View.ContextMenuFor(Hit));
    Hit.Kind = widgets::TSchedulerHitKind::htControl;
    QVERIFY(!F.View.ContextMenuFor(Hit));
  }

  void aNewTaskGoesIntoTheGroupThePageTreeAnswers() {
    TFixture F;
    QCOMPARE(F.View.GetNewTaskParent(), -1); // no tree: the editor's own choice
    int32_t Answer = 44;
    F.View.OnGetTaskGroup = [&Answer] { return Answer; };
    QCOMPARE(F.View.GetNewTaskParent(), 44);
    Answer = 0; // no group focused, or the root
    QCOMPARE(F.View.GetNewTaskParent(), -1);
  }

  void focusSelectsTheTasksEvent() {
    TFixture F;
    F.AddTask(12, At(March4, 9), At(March4, 10), "5");
    F.AddTask(13, At(March4 + 1, 9), At(March4 + 1, 10), "7");
    QCOMPARE(F.View.GetFocusedID(), -1);
    F.View.SetFocusedID(13);
    QCOMPARE(F.View.GetFocusedID(), 13);
    F.View.SetFocusedID(12);
    F.View.UpdateSelectedIDs(true);
    QCOMPARE(F.View.SelectedIDs(), (std::vector<int32_t>{12}));
    QCOMPARE(F.View.GetFocusedTaskType(), 2);
    QCOMPARE(F.View.GetFocusedPriority(), 500);
  }

  void theEditReadsAllWithEveryResourceChecked() {
    TFixture F;
    F.C.Script(ResourceOrderingName, [](TMemData &D) {
      D.AddField("ID", protocol::ftLargeint);
      D.AddField("name", protocol::ftString, 80);
      D.AddField("follow", protocol::ftLargeint);
      D.AddField("visible", protocol::ftInteger);
      D.Open();
      for (int ID : {5, 7}) {
        D.Append();
        D.FieldByName("ID").SetAsLargeInt(ID);
        D.FieldByName("name").SetAsString(ID == 5 ? "Ann" : "Bob");
        D.FieldByName("follow").SetAsLargeInt(ID);
        D.FieldByName("visible").SetAsInteger(1);
        D.Post();
      }
    });
    QToolBar Bar;
    F.View.SetGroupByResourcesItem(&Bar);
    F.Refresh();
    QCOMPARE(F.View.ResourceEdit()->Text(), QString("All"));
    QCOMPARE(F.View.ResourceEdit()->toolTip(), QString("All"));
    QCOMPARE(F.View.ResourceEdit()->parentWidget(), &Bar);
    QVERIFY(!F.View.ResourceEdit()->accessibleName().isEmpty());
    F.View.SetGroupByResourcesItem(nullptr);
  }

  void picturesOfTheFiveViewsAndThePopup() {
    TFixture F;
    for (auto [ID, Name] : {std::pair{11, "Dee"}})
      F.AddResource(ID, Name);
    F.AddTask(12, At(March4, 9), At(March4, 11), "5");
    F.AddTask(13, At(March4 + 1, 10), At(March4 + 1, 12, 30), "7");
    F.AddTask(14, March4 + 2, March4 + 4, "5,9", widgets::soAllDay);
    F.AddTask(15, At(March4 + 3, 13), At(March4 + 3, 14), "1");
    F.AddTask(16, At(March4, 14), At(March4, 15), "9");
    F.Events.Locate("ID_TASK", TFieldValue(int64_t(16)));
    F.Events.Edit();
    F.Events.FieldByName("is_overdue").SetAsBoolean(true);
    F.Events.Post();
    F.C.Props.SetHighlightOverdueTask(true);
    F.Scheduler.SetResourcesPerPage(4);
    QWidget Page;
    auto *L = new QHBoxLayout(&Page);
    widgets::TDateNavigator *Nav = new widgets::TDateNavigator;
    Nav->SetFirstMonth(2024, 3);
    L->addWidget(Nav);
    // The scheduler belongs to the fixture: it leaves the page before the page goes.
    struct TUnparent {
      QWidget *W;
      ~TUnparent() { W->setParent(nullptr); }
    } Keep{&F.Scheduler};
    L->addWidget(&F.Scheduler, 1);
    F.View.SetDateNavigator(Nav);
    Page.resize(1280, 700);
    const std::pair<int, const char *> Views[] = {{cmdCalendarViewDay, "calendar_day"},
                                                  {cmdCalendarViewWeek, "calendar_week"},
                                                  {cmdCalendarViewWeeks, "calendar_month"},
                                                  {cmdCalendarViewYear, "calendar_year"},
                                                  {cmdCalendarViewTimeGrid, "calendar_timegrid"}};
    TCommandAction A;
    for (auto [ID, Name] : Views) {
      F.View.SetActionByIndex(ID, &A);
      A.Execute();
      if (ID == cmdCalendarViewDay)
        F.Scheduler.SetFirstTimeRow(16);
      // A month of week rows needs the height of two resources for its events.
      F.Scheduler.SetResourcesPerPage(ID == cmdCalendarViewWeeks ? 2 : 4);
      if (ID == cmdCalendarViewWeek || ID == cmdCalendarViewDay)
        Nav->ClickDay(ID == cmdCalendarViewDay ? March4 : March4 + 1, Qt::NoModifier);
      if (ID == cmdCalendarViewWeek)
        F.Scheduler.GoToDate(March4, TSchedulerViewKind::vkWeek);
      QVERIFY(!testing::GrabToPng(Page, Name).isEmpty());
    }
    F.View.SetActionByIndex(cmdCalendarViewTimeGrid, nullptr);

    // The resource-order popup over its edit.
    F.ScriptOrder();
    F.Refresh();
    QWidget Host;
    auto *HL = new QVBoxLayout(&Host);
    QToolBar *Bar = new QToolBar;
    HL->addWidget(Bar);
    HL->addStretch();
    F.View.SetGroupByResourcesItem(Bar);
    Host.resize(420, 320);
    Host.show();
    F.View.ResourceEdit()->Popup();
    QVERIFY(F.View.ResourceEdit()->PoppedUp());
    QVERIFY(!testing::GrabToPng(*F.View.ResourceEdit()->PopupFrame(), "calendar_resource_order")
                 .isEmpty());
    F.View.ResourceCheckList()->bCancel->click();
    F.View.SetGroupByResourcesItem(nullptr);
    F.View.SetDateNavigator(nullptr);
  }

private:
  static void C_ArchiveOn(TFixture &F) { F.C.Props.SetArchiveMode(true); }
};

QTEST_MAIN(CalendarViewCtrlTest)
#include "CalendarViewCtrlQtTest.moc"
