#include "client/views/CalendarViewCtrl.h"

#include "client/connection/RunGuarded.h"
#include "client/connection/SchedulerText.h"
#include "client/core/AppPropertiesMng.h"
#include "client/core/Convert.h"
#include "client/core/RecurrenceManager.h"
#include "client/core/Settings.h"
#include "client/core/StatusManager.h"
#include "client/filters/gui/FilterVGridCtrl.h"
#include "client/ui/DmService.h"
#include "client/views/FrmBaseCheckList.h"
#include "client/views/NotifyLogCtrl.h"
#include "protocol/ResultContainer.h"
#include "widgets/DateNavigator.h"
#include "widgets/PopupEdit.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QWidgetAction>

#include <algorithm>
#include <cmath>

namespace zel::client {

using protocol::TFieldValue;
using protocol::TMemData;
using widgets::TSchedulerEvent;
using widgets::TSchedulerViewKind;

namespace {

QString Tr(const char *Text) { return QCoreApplication::translate("TOVCalendarViewCtrl", Text); }

std::optional<int64_t> IntOf(const TFieldValue &V) {
  if (const auto *I = std::get_if<int64_t>(&V))
    return *I;
  if (const auto *D = std::get_if<double>(&V))
    return static_cast<int64_t>(*D);
  if (const auto *B = std::get_if<bool>(&V))
    return *B ? 1 : 0;
  return std::nullopt;
}

std::optional<double> DateOf(const TFieldValue &V) {
  if (const auto *D = std::get_if<double>(&V))
    return *D;
  if (const auto *I = std::get_if<int64_t>(&V))
    return static_cast<double>(*I);
  return std::nullopt;
}

std::optional<int32_t> TaskIDOf(const TSchedulerEvent &E) {
  const auto ID = IntOf(E.CustomValue("ID_TASK"));
  if (!ID)
    return std::nullopt;
  return static_cast<int32_t>(*ID);
}

constexpr int PriorityValues[] = {100, 300, 500, 700, 900, 1000};
constexpr int PriorityImageCount = CalendarPriorityImageCount;
constexpr int TimeScaleTags[] = {5, 6, 10, 15, 30, 60};

// The scheduler's events as the view machinery sees rows: keys are task ids.
class TCalendarDataController : public TOVDataController {
public:
  explicit TCalendarDataController(TOVCalendarViewCtrl &Ctrl) : FCtrl(Ctrl) {}
  widgets::TSchedulerStorage *Storage() const {
    return FCtrl.Scheduler() ? FCtrl.Scheduler()->Storage() : nullptr;
  }
  int RowCount() const override {
    return Storage() ? static_cast<int>(Storage()->Events().size()) : 0;
  }
  bool IsGroupRow(int) const override { return false; }
  int64_t RowKey(int Row) const override {
    if (!Storage() || Row < 0 || Row >= RowCount())
      return -1;
    return TaskIDOf(Storage()->Events()[static_cast<size_t>(Row)]).value_or(-1);
  }
  int FocusedRow() const override {
    const int64_t Key = FocusedKey();
    for (int R = 0; R < RowCount(); ++R)
      if (RowKey(R) == Key && Key >= 0)
        return R;
    return -1;
  }
  int64_t FocusedKey() const override { return FCtrl.GetFocusedID(); }
  std::vector<int64_t> SelectedKeys() const override {
    std::vector<int64_t> Out;
    if (!FCtrl.Scheduler())
      return Out;
    for (const TSchedulerEvent &E : FCtrl.Scheduler()->SelectedEvents())
      if (auto ID = TaskIDOf(E); ID && std::find(Out.begin(), Out.end(), int64_t(*ID)) == Out.end())
        Out.push_back(*ID);
    return Out;
  }
  bool FocusKey(int64_t Key) override {
    FCtrl.SetFocusedID(static_cast<int32_t>(Key));
    return FCtrl.GetFocusedID() == Key;
  }
  void ClearFocus() override {}
  bool SelectKey(int64_t Key) override {
    widgets::TSchedulerStorage *S = Storage();
    if (!S)
      return false;
    for (const TSchedulerEvent &E : S->Events())
      if (TaskIDOf(E).value_or(-1) == Key) {
        S->Select(widgets::KeyOf(E), true);
        return true;
      }
    return false;
  }
  void ClearSelection() override {
    if (Storage())
      Storage()->ClearSelection();
  }
  void SelectFocused() override {}
  void MakeFocusedVisible() override {}

private:
  TOVCalendarViewCtrl &FCtrl;
};

} // namespace

TOVCalendarViewCtrl::TOVCalendarViewCtrl(Tdm_bridge_client &Module,
                                         TBaseSimpleViewCtrlManager &Manager, TConnectionUI &UI,
                                         QObject *Owner)
    : TOVBaseTaskViewCtrl(Module, Manager, UI, Owner),
      FPopupCtrl(std::make_unique<TOVBasePopupeditCtrl>()),
      FDataController(std::make_unique<TCalendarDataController>(*this)) {
  TSQLQueryData &Q = SQLQueryData();
  Q.Table = "calendar_events";
  Q.View = "mv_calendar_events";
  // Resources inserted, edited or deleted: the resources and their order
  // come again with the next refresh.
  for (TBusEventKind K : {ekResourceInserted, ekResourceEdited, ekResourceDeleted})
    RegisterEventHandler(K, [this](TBusEventKind, const TOVEventData &, const std::string &) {
      ResourceDataChanged();
    });
  FSendTimer.setSingleShot(true);
  FSendTimer.setInterval(CalendarSendTimerMs);
  QObject::connect(&FSendTimer, &QTimer::timeout, this,
                   [this] { RunGuarded([this] { SendTimerTimer(); }); });

  // The edit lives in a widget action of the controller's, which a tool
  // bar shows; the action owns the edit.
  FHostAction = new QWidgetAction(this);
  FHostAction->setObjectName("ActionCalendarResourceEditHost");
  FHostAction->setText(Tr("Manage calendar resources"));
  FResourceEdit = new widgets::TPopupEdit;
  FResourceEdit->setObjectName("CalendarResourceEdit");
  FResourceEdit->setAccessibleName(Tr("Manage calendar resources"));
  FResourceEdit->setToolTip(Tr("Manage calendar resources"));
  FResourceEdit->setMinimumWidth(180);
  FHostAction->setDefaultWidget(FResourceEdit);
  FCheckList = new TFrmBaseCheckList;
  FCheckList->setObjectName("CalendarResourceCheckList");
  FPopupCtrl->IniSection = QStringLiteral("CalendarResourceOrderingPopup");
  FPopupCtrl->SetPopupEditForm(FCheckList);
  FPopupCtrl->SetDataObject(&FResourceOrderObject);
  FPopupCtrl->SetPopupProp(FResourceEdit);
  FPopupCtrl->OnCloseUpPopup = [this](TOVBasePopupeditCtrl &) { SaveResourceOrder(); };
  UpdateResourceEdit();
  RegisterCalendarCommands();
}

TOVCalendarViewCtrl::~TOVCalendarViewCtrl() {
  FSendTimer.stop();
  if (FPendingChange) {
    FPendingChange = false;
    EndPacket();
  }
  FPopupCtrl->SetPopupProp(nullptr);
  FPopupCtrl->SetPopupEditForm(nullptr);
  if (widgets::TScheduler *S = Scheduler()) {
    S->SetEventStyleHook({});
    S->SetEventImagesHook({});
    S->SetHintHook({});
    S->SetStartDragHook({});
    S->SetDragOverHook({});
    S->Storage()->OnEventModified = {};
    S->Storage()->SetOccurrenceHook({});
  }
  // The dialog may sit in the edit's drop-down: it goes first.
  delete FCheckList.data();
  if (FHostBar && FHostAction)
    FHostBar->removeAction(FHostAction);
  delete FHostAction.data();
}

TFrmBaseCheckList *TOVCalendarViewCtrl::ResourceCheckList() const { return FCheckList; }

// --- setters ---

void TOVCalendarViewCtrl::SetResourceMemData(TMemData *Data) {
  FResources = Data;
  if (widgets::TScheduler *S = Scheduler())
    S->Storage()->SetResourceData(Data);
}

void TOVCalendarViewCtrl::SetTimeGridScaleCombo(QComboBox *Combo) {
  QObject::disconnect(FTimeGridHook);
  FTimeGridCombo = Combo;
  if (!Combo)
    return;
  if (Combo->count() == 0)
    for (const TCalendarTimeGridScale &E : CalendarTimeGridScales)
      Combo->addItem(Tr(E.Text));
  FTimeGridHook = QObject::connect(Combo, &QComboBox::currentIndexChanged, this,
                                   [this](int) { RunGuarded([this] { TimeGridScaleChange(); }); });
}

void TOVCalendarViewCtrl::SetTimeScaleCombo(QComboBox *Combo) {
  QObject::disconnect(FTimeScaleHook);
  FTimeScaleCombo = Combo;
  if (!Combo)
    return;
  if (Combo->count() == 0)
    for (int Minutes : CalendarTimeScales)
      Combo->addItem(Tr("%1 min").arg(Minutes));
  FTimeScaleHook = QObject::connect(Combo, &QComboBox::currentIndexChanged, this,
                                    [this](int) { RunGuarded([this] { TimeScaleChange(); }); });
}

void TOVCalendarViewCtrl::SetDateNavigator(widgets::TDateNavigator *Navigator) {
  QObject::disconnect(FNavigatorHook);
  FNavigator = Navigator;
  if (!Navigator)
    return;
  // The period itself needs nothing here: the link shows the days.
  FNavigatorHook = QObject::connect(Navigator, &widgets::TDateNavigator::PeriodChanged, this,
                                    [](platform::TDay, platform::TDay) {});
  if (Scheduler())
    Navigator->LinkScheduler(Scheduler());
}

void TOVCalendarViewCtrl::SetGroupByResourcesItem(QToolBar *Bar) {
  if (FHostBar && FHostAction)
    FHostBar->removeAction(FHostAction);
  FHostBar = Bar;
  if (Bar && FHostAction)
    Bar->addAction(FHostAction);
  UpdateResourceEdit();
}

TOVDataController *TOVCalendarViewCtrl::GetDataController() {
  return Scheduler() ? FDataController.get() : nullptr;
}

TNotifyLogCtrl &TOVCalendarViewCtrl::NotifyLog() {
  if (FNotifyLog)
    return *FNotifyLog;
  if (!FOwnLog)
    FOwnLog = std::make_unique<TNotifyLogCtrl>(Module());
  return *FOwnLog;
}

// --- binding ---

void TOVCalendarViewCtrl::ViewAttached() {
  TOVBaseTaskViewCtrl::ViewAttached();
  widgets::TScheduler *S = Scheduler();
  if (!S)
    return;
  widgets::TSchedulerStorage &St = *S->Storage();
  widgets::TSchedulerFieldNames &N = St.FieldNames;
  N.ID = "ID";
  N.ParentID = "ID_PATTERN";
  N.EventType = "E_TYPE";
  N.Start = "START";
  N.Finish = "FINISH";
  N.ActualStart = "ACTUAL_START";
  N.ActualFinish = "ACTUAL_FINISH";
  N.State = "STATE";
  N.LabelColor = "LABEL_COLOR";
  N.Options = "OPTIONS";
  N.Caption = "CAPTION";
  N.RecurrenceIndex = "RECURRENCE_INDEX";
  N.RecurrenceInfo = "RECURRENCE_INFO";
  N.ResourceID = "ID_RESSOURCE";
  N.Location = "LOCATION";
  N.Message = "E_MESSAGE";
  N.ReminderDate = "REMINDER_DATE";
  N.ReminderMinutesBeforeStart = "REMINDER_MINUTES";
  for (const char *F :
       {"ID_TASK", "TASK_TYPE", "PRIORITY", "ID_STATUS", "INFO_CODE", "BEGIN_DATE", "END_DATE",
        "IS_ALL_DAY_TASK", "is_overdue", "before_overdue_color_kind", "CFVIEW_DATA"})
    if (std::find(St.CustomFields().begin(), St.CustomFields().end(), F) == St.CustomFields().end())
      St.AddCustomField(F);
  St.SetOccurrenceHook([this](const TSchedulerEvent &Pattern, double From, double To,
                              std::vector<widgets::TSchedulerStorage::TOccurrence> &Out) {
    Occurrences(Pattern, From, To, Out);
  });
  St.OnEventModified = [this](const TSchedulerEvent &E, bool &Handled) {
    RunGuarded([&] { ChangeByCalendar(E, Handled); });
  };
  St.SetEventData(MemData());
  if (FResources)
    St.SetResourceData(FResources);
  S->SetEventStyleHook(
      [this](const TSchedulerEvent &E, bool Selected, widgets::TSchedulerEventStyle &Style) {
        GetEventStyle(E, Selected, Style);
      });
  S->SetEventImagesHook(
      [this](const TSchedulerEvent &E, std::vector<int> &Images) { InitEventImages(E, Images); });
  S->SetHintHook(
      [this](const TSchedulerEvent &E, QString &Text) { SchedulerGetEventHintText(E, Text); });
  S->SetStartDragHook([this](const widgets::TSchedulerHitInfo &) { return ViewStartDrag(); });
  S->SetDragOverHook([this](const widgets::TSchedulerHitInfo &, const QMimeData *Data) {
    return ViewDragOver(Data);
  });
  QObject::disconnect(FContextHook);
  FContextHook = QObject::connect(S, &widgets::TScheduler::ContextPopup, this,
                                  [this](const widgets::TSchedulerHitInfo &Hit, const QPoint &At) {
                                    SchedulerContextPopup(Hit);
                                    if (QMenu *M = ContextMenuFor(Hit))
                                      M->popup(At);
                                  });
  if (FNavigator)
    FNavigator->LinkScheduler(S);
}

// --- events drawn ---

void TOVCalendarViewCtrl::GetEventStyle(const TSchedulerEvent &Event, bool Selected,
                                        widgets::TSchedulerEventStyle &Style) const {
  if (ArchiveMode() || Selected || !TaskIDOf(Event))
    return;
  const auto Status = IntOf(Event.CustomValue("ID_STATUS"));
  if (!Status)
    return;
  QColor Text = Style.TextColor;
  if (FStatusColors)
    if (const TOVStatusData *D = FStatusColors->FindStatus(static_cast<int32_t>(*Status)))
      if (QColor C = ColorToQColor(D->Color()); C.isValid())
        Text = C;
  QColor Back(Qt::white);
  if (const TOVAppPropertiesMng *P = AppProperties(); P && P->HighlightOverdueTask()) {
    const TFieldValue Overdue = Event.CustomValue("is_overdue");
    if (IntOf(Overdue).value_or(0) == 1)
      Back = ColorToQColor(P->OverdueTaskColor());
    const auto Kind = IntOf(Event.CustomValue("before_overdue_color_kind")).value_or(-1);
    if (Kind == 1)
      Back = ColorToQColor(P->OverdueTaskColorBefore1());
    else if (Kind == 2)
      Back = ColorToQColor(P->OverdueTaskColorBefore2());
  }
  Style.TextColor = Text;
  Style.Background = Back;
}

void TOVCalendarViewCtrl::InitEventImages(const TSchedulerEvent &Event,
                                          std::vector<int> &Images) const {
  Images.clear();
  if (const auto Info = IntOf(Event.CustomValue("INFO_CODE"))) {
    const int Count = std::min(InfoImageCount, 31);
    for (int N = 0; N < Count; ++N)
      if ((static_cast<uint64_t>(*Info) >> N) & 1U)
        Images.push_back(N + PriorityImageCount);
  }
  if (const auto P = IntOf(Event.CustomValue("PRIORITY")))
    for (int I = 0; I < PriorityImageCount; ++I)
      if (PriorityValues[I] == *P)
        Images.push_back(I);
}

void TOVCalendarViewCtrl::SchedulerGetEventHintText(const TSchedulerEvent &Event,
                                                    QString &Text) const {
  if (!TaskIDOf(Event))
    return;
  const TFieldValue CF = Event.CustomValue("CFVIEW_DATA");
  const auto *S = std::get_if<std::string>(&CF);
  if (!S || S->empty())
    return;
  Text = Text + QChar('\r') + Tr("Custom fields info:") + QChar('\r') + QString::fromStdString(*S);
}

void TOVCalendarViewCtrl::SchedulerContextPopup(const widgets::TSchedulerHitInfo &Hit) {
  FContextDate = Hit.HasTime ? Hit.Time : 0;
}

QMenu *TOVCalendarViewCtrl::ContextMenuFor(const widgets::TSchedulerHitInfo &Hit) const {
  switch (Hit.Kind) {
  case widgets::TSchedulerHitKind::htEvent: return FEventMenu;
  case widgets::TSchedulerHitKind::htTimeRuler: return FTimeRulerMenu;
  case widgets::TSchedulerHitKind::htControl: return nullptr;
  default: return FContentMenu;
  }
}

int32_t TOVCalendarViewCtrl::GetNewTaskParent() {
  const int32_t Group = OnGetTaskGroup ? OnGetTaskGroup() : 0;
  return Group > 0 ? Group : TOVBaseTaskViewCtrl::GetNewTaskParent();
}

// --- recurring tasks ---

void TOVCalendarViewCtrl::Occurrences(
    const TSchedulerEvent &Pattern, double From, double To,
    std::vector<widgets::TSchedulerStorage::TOccurrence> &Out) const {
  TMemData *D = MemData();
  protocol::TField *Rec = D ? D->FindField("RECURRENCE") : nullptr;
  if (!Rec || Pattern.Row < 0 || Pattern.Row >= D->RecordCount() || Rec->IsNullAt(Pattern.Row))
    return;
  const TFieldValue Bytes = Rec->ValueAt(Pattern.Row);
  const auto *Text = std::get_if<std::string>(&Bytes);
  if (!Text || Text->empty())
    return;
  TXmlDoc Doc;
  TRecurrenceManager M;
  M.SetXMLDoc(&Doc);
  protocol::TMemoryStream Stream(*Text);
  try {
    if (!M.LoadFromStream(&Stream))
      return;
  } catch (const std::exception &) {
    return; // a damaged pattern shows no occurrences
  }
  const TRecurrenceBaseRule *Rule = M.ActiveRule();
  if (!Rule)
    return;
  const double TimeOfDay = Pattern.Start - std::floor(Pattern.Start);
  const double Length = std::max(0.0, Pattern.Finish - Pattern.Start);
  TRecurrenceIterator It;
  Rule->InitIterator(It);
  // A series may run for ever: walk only up to the range asked for.
  for (int Guard = 0; !It.Eof() && Guard < 100000; ++Guard) {
    const double Start = std::floor(It.Current) + TimeOfDay;
    if (Start >= To)
      break;
    if (Start + Length > From || (Length == 0 && Start >= From))
      Out.push_back({Start, Start + Length});
    if (!It.Next())
      break;
  }
}

// --- moving and resizing ---

void TOVCalendarViewCtrl::ChangeByCalendar(const TSchedulerEvent &Event, bool &Handled) {
  const auto TaskID = TaskIDOf(Event);
  if (!TaskID || ArchiveMode())
    return;
  protocol::TFBPacketBuilder &B = Module().dbc.PacketBuilder();
  protocol::TFBSQLQuery *Q = nullptr;
  if (FPendingChange && B.GetCurrentPacket() == FPendingPacket)
    Q = CurrentCommand().FindQuery(CalendarEventModifiedName);
  if (!Q && FPendingChange)
    return; // a batch over ours: waits drop user input, so only a stray call lands here
  Handled = true;
  if (!Q) {
    BeginPacket();
    FPendingChange = true;
    FPendingPacket = B.GetCurrentPacket();
    Q = &CurrentCommand().AddSQL(CalendarEventModifiedSQL, nullptr, CalendarEventModifiedName);
  }
  try {
    protocol::TFBParamList &L = Q->AddParamList();
    L.ParamByName("id_task").SetAsInteger(*TaskID);
    const int64_t LogUser = NotifyLog().CurrentUserID();
    L.ParamByName("id_user").SetAsInteger(
        static_cast<int32_t>(LogUser > 0 ? LogUser : CurrentUserID()));
    L.ParamByName("log_begin").Clear();
    L.ParamByName("log_end").Clear();
    if (Event.EventType != 0) {
      // An occurrence or a series: the dates belong to the recurrence.
      L.ParamByName("begin_date").Clear();
      L.ParamByName("end_date").Clear();
      L.ParamByName("is_all_date").Clear();
    } else {
      L.ParamByName("begin_date").SetAsDateTime(Event.Start);
      L.ParamByName("end_date").SetAsDateTime(Event.Finish);
      L.ParamByName("is_all_date").SetAsInteger(Event.AllDay() ? 1 : 0);
      const bool OldAllDay = IntOf(Event.CustomValue("IS_ALL_DAY_TASK")).value_or(0) == 1;
      const auto OldBegin = DateOf(Event.CustomValue("BEGIN_DATE"));
      const auto OldEnd = DateOf(Event.CustomValue("END_DATE"));
      std::string Begin, End;
      NotifyLog().AddStartTimeChange(OldBegin.has_value(), true, Begin, Event.AllDay(), OldAllDay,
                                     Event.Start, OldBegin.value_or(0));
      NotifyLog().AddFinishTimeChange(OldEnd.has_value(), true, End, Event.AllDay(), OldAllDay,
                                      Event.Finish, OldEnd.value_or(0));
      if (!Begin.empty())
        L.ParamByName("log_begin").SetAsString(Begin);
      if (!End.empty())
        L.ParamByName("log_end").SetAsString(End);
    }
    std::vector<int64_t> IDs;
    std::string List;
    for (int64_t R : Event.ResourceIDs) {
      if (R == widgets::UnassignedResourceID)
        continue;
      IDs.push_back(R);
      List += (List.empty() ? "" : ",") + std::to_string(R);
    }
    L.ParamByName("id_resource_list").SetAsString(List);
    L.ParamByName("resource_data").SetAsBlob(ResourceIDsToSchedulerText(IDs));
    AddRecalcCommand();
    PostInBracket({{ekTaskRescheduled, *TaskID}, {ekTaskEdited, *TaskID}});
  } catch (...) {
    // The batch is still sent by the timer with what it holds so far.
    FSendTimer.start();
    throw;
  }
  FSendTimer.start();
}

void TOVCalendarViewCtrl::SendTimerTimer() {
  FSendTimer.stop();
  if (!FPendingChange)
    return;
  if (Module().dbc.PacketBuilder().GetCurrentPacket() != FPendingPacket) {
    FSendTimer.start(); // a batch opened over ours ends first
    return;
  }
  FPendingChange = false;
  FPendingPacket = nullptr;
  try {
    ExecutePacket();
  } catch (...) {
    EndPacket();
    throw;
  }
  EndPacket();
}

// --- refresh ---

void TOVCalendarViewCtrl::QueueRefreshQuery() {
  if (FResources) {
    CurrentCommand()
        .AddSQL("select * from SP_CALENDAR_RESOURCES(" + std::to_string(CurrentUserID()) + ", 1)",
                nullptr, CalendarResourceName)
        .SetCreateFields(true);
  }
  if (FResourceOrder && !FResourceOrder->Active())
    QueueResourceOrdering();
  TOVBaseTaskViewCtrl::QueueRefreshQuery();
}

void TOVCalendarViewCtrl::QueueResourceOrdering() {
  if (!FResourceOrder || CurrentCommand().FindQuery(ResourceOrderingName))
    return;
  protocol::TFBSQLQuery &Q =
      CurrentCommand().AddSQL(ResourceOrderingSQL, FResourceOrder, ResourceOrderingName);
  protocol::TFBParamList &L = Q.AddParamList();
  L.ParamByName("id_user").SetAsInteger(CurrentUserID());
  L.ParamByName("is_check").SetAsInteger(0);
}

void TOVCalendarViewCtrl::BeforeQueueDiff() {
  TOVBaseTaskViewCtrl::BeforeQueueDiff();
  FRemovedTasks.clear();
  TSQLQueryData &Q = SQLQueryData();
  if (Q.UpdateMode() != ovuDiff)
    return;
  // The same overlap as the diff itself: a task stamped by a transaction
  // still open at the last stamp is caught next time.
  const double Since = Q.LastModifiedDate() - DiffOverlapSeconds / 86400.0;
  protocol::TFBSQLQuery &R = CurrentCommand().AddSQL(
      "select id from mv_tasks where task_type = 2 and is_delete = 0 and IS_HAVE_DATETIME = 0 "
      "and MODIFIED_stamp>'" +
          DateTimeToFixedText(Since) + "'",
      nullptr, InstanceGUID() + "_UpdateDataTaskDiff(" + Name() + ")");
  R.SetCreateFields(true);
  QPointer<TOVCalendarViewCtrl> Self(this);
  R.OnAfterLoad = [Self](protocol::TFBSQLQuery &, TMemData &DataSet) {
    if (Self)
      Self->ReadRemovedTasks(DataSet);
  };
}

void TOVCalendarViewCtrl::ReadRemovedTasks(TMemData &DataSet) {
  protocol::TField *F = DataSet.FindField("id");
  if (!F)
    return;
  for (int R = 0; R < DataSet.RecordCount(); ++R)
    if (auto ID = IntOf(F->ValueAt(R)))
      FRemovedTasks.push_back(static_cast<int32_t>(*ID));
}

void TOVCalendarViewCtrl::BeginDataUpdate() {
  if (Scheduler())
    FKeptDays = Scheduler()->SelectedDays();
  TOVBaseTaskViewCtrl::BeginDataUpdate();
  if (!FResources || !InPacket())
    return;
  protocol::TFBResultItem *Item = ResultContainer().ItemByName(CalendarResourceName);
  TMemData *R = Item ? Item->GetDataSet() : nullptr;
  if (!R || !R->Active())
    return;
  bool Same = FResources->Active() && R->RecordCount() == FResources->RecordCount();
  protocol::TField *RID = R->FindField("id"), *RName = R->FindField("name");
  protocol::TField *MID = FResources->FindField("ID"), *MName = FResources->FindField("NAME");
  if (!RID || !RName || !MID || !MName)
    Same = false;
  for (int I = 0; Same && I < R->RecordCount(); ++I)
    Same =
        IntOf(RID->ValueAt(I)) == IntOf(MID->ValueAt(I)) && RName->ValueAt(I) == MName->ValueAt(I);
  if (Same)
    return;
  protocol::TMemoryStream Copy;
  R->SaveDataToStream(Copy);
  Copy.SetPosition(0);
  FResources->DisableControls();
  try {
    FResources->Close();
    FResources->LoadDataFromStream(Copy);
  } catch (...) {
    FResources->EnableControls();
    throw;
  }
  FResources->EnableControls();
}

void TOVCalendarViewCtrl::EndDataUpdate(TMemData *Result) {
  TMemData *D = MemData();
  if (D && Result != D && D->Active()) {
    for (int32_t ID : FRemovedTasks)
      while (D->Locate("ID_TASK", TFieldValue(int64_t(ID))))
        D->Delete();
  }
  TOVBaseTaskViewCtrl::EndDataUpdate(Result);
  if (Scheduler() && !FKeptDays.empty())
    Scheduler()->SetSelectedDays(FKeptDays);
}

void TOVCalendarViewCtrl::AfterReadResult() {
  TOVBaseTaskViewCtrl::AfterReadResult();
  if (!InPacket() || !FResourceOrder)
    return;
  if (!ResultContainer().ItemByName(ResourceOrderingName) || !FResourceOrder->Active())
    return;
  LoadResourceOrdering();
  UpdateResourceEdit();
}

void TOVCalendarViewCtrl::ResourceDataChanged() {
  QueueRefresh();
  if (FResourceOrder)
    FResourceOrder->Close();
}

void TOVCalendarViewCtrl::UserChanged(TBusEventKind Kind, const TOVEventData &Data,
                                      const std::string &Text) {
  TrackFocus = true;
  if (FResourceOrder)
    FResourceOrder->Close();
  TOVBaseTaskViewCtrl::UserChanged(Kind, Data, Text);
}

bool TOVCalendarViewCtrl::ViewDragOver(const QMimeData *Data) {
  // Rows of the task tree or a group tree would drop whole groups here.
  if (const TOVBaseTGViewDragObject *Drag = TOVBaseTGViewDragObject::From(Data))
    if (TOVBaseTGViewCtrl *Source = Drag->SourceCtrl(); Source && Source->TreeList())
      return false;
  return true;
}

// --- focus and selection ---

int32_t TOVCalendarViewCtrl::GetFocusedID() {
  widgets::TScheduler *S = Scheduler();
  if (!S || !S->Storage())
    return -1;
  const std::vector<TSchedulerEvent> Selected = S->SelectedEvents();
  if (Selected.empty())
    return -1;
  return TaskIDOf(Selected.front()).value_or(-1);
}

void TOVCalendarViewCtrl::SetFocusedID(int32_t ID) {
  widgets::TScheduler *S = Scheduler();
  TMemData *D = MemData();
  if (!S || !D || !D->Active())
    return;
  widgets::TSchedulerStorage &St = *S->Storage();
  const TSchedulerEvent *Found = nullptr;
  for (const TSchedulerEvent &E : St.Events())
    if (TaskIDOf(E).value_or(-1) == ID) {
      Found = &E;
      break;
    }
  if (!Found)
    return;
  const TSchedulerEvent Event = *Found;
  const bool Refreshing = IsUpdating();
  if (!Refreshing)
    S->BeginUpdate();
  if (Refreshing) {
    const std::vector<platform::TDay> &Days = S->SelectedDays();
    const platform::TDay First = widgets::DayOfTime(Event.Start);
    if (Days.empty() || Event.Start < static_cast<double>(Days.front()) ||
        Event.Finish > static_cast<double>(Days.back() + 1)) {
      const TSchedulerViewKind V = S->ActiveView();
      if (V == TSchedulerViewKind::vkDay || V == TSchedulerViewKind::vkWeek ||
          V == TSchedulerViewKind::vkMonth)
        S->GoToDate(First, V);
    }
  }
  St.ClearSelection();
  St.Select(widgets::KeyOf(Event), false);
  if (!Refreshing)
    S->EndUpdate();
}

// --- the resource order ---

void TOVCalendarViewCtrl::LoadResourceOrdering() {
  FResourceOrderObject.Clear();
  if (!FResourceOrder || !FResourceOrder->Active())
    return;
  protocol::TField *ID = FResourceOrder->FindField("ID"), *Name = FResourceOrder->FindField("name");
  protocol::TField *Follow = FResourceOrder->FindField("follow");
  protocol::TField *Visible = FResourceOrder->FindField("visible");
  if (!ID || !Name)
    return;
  for (int R = 0; R < FResourceOrder->RecordCount(); ++R) {
    TBaseCheckListDataObjectItem &I = FResourceOrderObject.Add();
    I.ID = static_cast<int32_t>(IntOf(ID->ValueAt(R)).value_or(0));
    const TFieldValue N = Name->ValueAt(R);
    I.Text = std::holds_alternative<std::string>(N) ? std::get<std::string>(N) : std::string();
    I.Follow = Follow ? static_cast<int32_t>(IntOf(Follow->ValueAt(R)).value_or(0)) : R;
    I.Checked = Visible && IntOf(Visible->ValueAt(R)).value_or(0) == 1;
  }
}

void TOVCalendarViewCtrl::UpdateResourceEdit() {
  if (!FResourceEdit)
    return;
  const QString Text = QString::fromStdString(FResourceOrderObject.ToString());
  FResourceEdit->SetText(Text);
  FResourceEdit->setToolTip(Text);
}

std::string TOVCalendarViewCtrl::ResourceOrderText() const {
  std::vector<TBaseCheckListDataObjectItem *> Items;
  FResourceOrderObject.SortedItems(Items);
  if (Items.empty())
    return {};
  std::string Out;
  for (const TBaseCheckListDataObjectItem *I : Items) {
    if (!Out.empty())
      Out += ",";
    Out += std::to_string(I->ID) + (I->Checked ? ",1" : ",0");
  }
  return Out + ";";
}

void TOVCalendarViewCtrl::SaveResourceOrder() {
  const std::string Text = ResourceOrderText();
  if (Text.empty())
    return;
  InBatch([&] {
    protocol::TFBSQLQuery &Q =
        CurrentCommand().AddSQL(ResourceOrderingWriteSQL, nullptr, ResourceOrderingWriteName);
    protocol::TFBParamList &L = Q.AddParamList();
    L.ParamByName("id_user").SetAsInteger(CurrentUserID());
    L.ParamByName("res_list").SetAsString(Text);
    if (FResourceOrder)
      FResourceOrder->Close();
    SQLQueryData().SetUpdateMode(ovuAllRecordsNextOnly);
    QueueRefresh();
  });
  UpdateResourceEdit();
}

// --- new task ---

bool TOVCalendarViewCtrl::GetNewTaskPeriod(TCalendarNewTaskPeriod &Period) const {
  const widgets::TScheduler *S = const_cast<TOVCalendarViewCtrl *>(this)->Scheduler();
  if (!S || !S->HasTimeSelection())
    return false;
  Period.Start = S->SelectionStart();
  Period.Finish = S->SelectionFinish();
  const TSchedulerViewKind V = S->ActiveView();
  Period.AllDay = V == TSchedulerViewKind::vkWeek || V == TSchedulerViewKind::vkMonth ||
                  V == TSchedulerViewKind::vkYear ||
                  (V == TSchedulerViewKind::vkTimeGrid && S->TimeGridMinorUnit() != 0);
  if (Period.AllDay && Period.Finish - 1 >= Period.Start)
    Period.Finish -= 1;
  return true;
}

void TOVCalendarViewCtrl::GetNewTaskResource(int64_t &Resource) const {
  const widgets::TScheduler *S = const_cast<TOVCalendarViewCtrl *>(this)->Scheduler();
  if (!S || !S->HasTimeSelection())
    return;
  if (const int64_t R = S->SelectionResource(); R > 0)
    Resource = R;
}

// --- commands ---

void TOVCalendarViewCtrl::ViewCommand(int32_t ID, TSchedulerViewKind View) {
  Commands().RegisterCommand(
      ID,
      [this, View](TCommandAction &A) {
        A.Enabled = Scheduler() != nullptr;
        A.Checked = Scheduler() && Scheduler()->ActiveView() == View;
      },
      [this, View](TCommandAction &) {
        widgets::TScheduler *S = Scheduler();
        if (!S)
          return;
        S->SetActiveView(View);
        if (View != TSchedulerViewKind::vkMonth)
          return;
        platform::TDay Date = widgets::TScheduler::Today();
        if (FNavigator && !FNavigator->SelectedDays().empty())
          Date = FNavigator->SelectedDays().front();
        else if (!S->SelectedDays().empty())
          Date = S->SelectedDays().front();
        const platform::TCivil C = platform::CivilFromDay(Date);
        const platform::TDay First = platform::DayFromCivil(C.Year, C.Month, 1);
        const platform::TDay Last = C.Month == 12
                                        ? platform::DayFromCivil(C.Year + 1, 1, 1) - 1
                                        : platform::DayFromCivil(C.Year, C.Month + 1, 1) - 1;
        ShowDays(First, Last);
      });
}

void TOVCalendarViewCtrl::ShowDays(platform::TDay First, platform::TDay Last) {
  widgets::TScheduler *S = Scheduler();
  std::vector<platform::TDay> Days;
  for (platform::TDay D = First; D <= Last; ++D)
    Days.push_back(D);
  S->BeginUpdate();
  S->SetSelectedDays(Days);
  S->EndUpdate();
  if (FNavigator)
    FNavigator->SetSelectedDays(Days);
}

void TOVCalendarViewCtrl::RegisterCalendarCommands() {
  ViewCommand(cmdCalendarViewDay, TSchedulerViewKind::vkDay);
  ViewCommand(cmdCalendarViewWeek, TSchedulerViewKind::vkWeek);
  ViewCommand(cmdCalendarViewWeeks, TSchedulerViewKind::vkMonth);
  ViewCommand(cmdCalendarViewYear, TSchedulerViewKind::vkYear);
  ViewCommand(cmdCalendarViewTimeGrid, TSchedulerViewKind::vkTimeGrid);
  const auto WithScheduler = [this](TCommandAction &A) { A.Enabled = Scheduler() != nullptr; };
  Commands().RegisterCommand(cmdCalendarGotoToday, WithScheduler, [this](TCommandAction &) {
    if (Scheduler())
      Scheduler()->GoToToday();
    FContextDate = 0;
  });
  Commands().RegisterCommand(
      cmdCalendarGotoThisDay,
      [this](TCommandAction &A) { A.Enabled = Scheduler() && FContextDate > 0; },
      [this](TCommandAction &) {
        if (Scheduler() && FContextDate > 0)
          Scheduler()->GoToDate(widgets::DayOfTime(FContextDate), TSchedulerViewKind::vkDay);
        FContextDate = 0;
      });
  Commands().RegisterCommand(cmdCalendarGotoDate, WithScheduler, [this](TCommandAction &) {
    widgets::TScheduler *S = Scheduler();
    if (!S)
      return;
    widgets::TGoToDateValue V;
    V.Date = S->SelectedDays().empty() ? widgets::TScheduler::Today() : S->SelectedDays().front();
    V.View = S->ActiveView();
    widgets::TGoToDateDialog Dialog(V, S->window());
    FContextDate = 0;
    if (Dialog.exec() != QDialog::Accepted)
      return;
    const widgets::TGoToDateValue Chosen = Dialog.Value();
    S->SetActiveView(Chosen.View);
    S->GoToDate(Chosen.Date, Chosen.View);
  });
  for (int I = 0; I < 6; ++I) {
    const int Tag = TimeScaleTags[I];
    Commands().RegisterCommand(
        cmdCalendarTimeScale5 + I,
        [this, Tag](TCommandAction &A) {
          const bool Day = Scheduler() && Scheduler()->ActiveView() == TSchedulerViewKind::vkDay;
          A.Enabled = Day;
          A.Checked = Day && Scheduler()->TimeScale() == Tag;
        },
        [this, Tag](TCommandAction &) {
          if (Scheduler() && Scheduler()->ActiveView() == TSchedulerViewKind::vkDay)
            Scheduler()->SetTimeScale(Tag);
        });
  }
  Commands().RegisterCommand(
      cmdCalendarTimeGridScale,
      [this](TCommandAction &A) {
        A.Enabled = Scheduler() && Scheduler()->ActiveView() == TSchedulerViewKind::vkTimeGrid;
        SyncScaleCombos();
      },
      [](TCommandAction &) {});
  Commands().RegisterCommand(
      cmdCalendarTimeScale,
      [this](TCommandAction &A) {
        A.Enabled = Scheduler() && Scheduler()->ActiveView() == TSchedulerViewKind::vkDay;
        SyncScaleCombos();
      },
      [](TCommandAction &) {});
  Commands().RegisterCommand(
      cmdCalendarReorderResources, [](TCommandAction &) {}, [](TCommandAction &) {});
  Commands().RegisterCommand(
      cmdCalendarGroupByResources,
      [this](TCommandAction &A) {
        A.Enabled = true;
        A.Checked = Scheduler() && Scheduler()->GroupingKind() != 1;
      },
      [this](TCommandAction &) {
        if (widgets::TScheduler *S = Scheduler())
          S->SetGroupingKind(S->GroupingKind() == 1 ? 3 : 1);
      });
}

void TOVCalendarViewCtrl::SyncScaleCombos() {
  widgets::TScheduler *S = Scheduler();
  if (!S)
    return;
  if (FTimeGridCombo) {
    int Entry = -1;
    for (int I = 0; I < static_cast<int>(std::size(CalendarTimeGridScales)); ++I)
      if (CalendarTimeGridScales[I].Major == S->TimeGridMajorUnit() &&
          CalendarTimeGridScales[I].Minor == S->TimeGridMinorUnit())
        Entry = I;
    const QSignalBlocker Quiet(FTimeGridCombo);
    FTimeGridCombo->setCurrentIndex(Entry);
  }
  if (FTimeScaleCombo) {
    int Entry = -1;
    for (int I = 0; I < static_cast<int>(std::size(CalendarTimeScales)); ++I)
      if (CalendarTimeScales[I] == S->TimeScale())
        Entry = I;
    const QSignalBlocker Quiet(FTimeScaleCombo);
    FTimeScaleCombo->setCurrentIndex(Entry);
  }
}

void TOVCalendarViewCtrl::TimeGridScaleChange() {
  widgets::TScheduler *S = Scheduler();
  if (!S || !FTimeGridCombo || S->ActiveView() != TSchedulerViewKind::vkTimeGrid)
    return;
  const int I = FTimeGridCombo->currentIndex();
  if (I < 0 || I >= static_cast<int>(std::size(CalendarTimeGridScales)))
    return;
  S->BeginUpdate();
  S->SetTimeGridUnits(CalendarTimeGridScales[I].Major, CalendarTimeGridScales[I].Minor);
  S->EndUpdate();
}

void TOVCalendarViewCtrl::TimeScaleChange() {
  widgets::TScheduler *S = Scheduler();
  if (!S || !FTimeScaleCombo || S->ActiveView() != TSchedulerViewKind::vkDay)
    return;
  const int I = FTimeScaleCombo->currentIndex();
  if (I < 0 || I >= static_cast<int>(std::size(CalendarTimeScales)))
    return;
  S->BeginUpdate();
  S->SetTimeScale(CalendarTimeScales[I]);
  S->EndUpdate();
}

// --- settings ---

namespace {

constexpr std::pair<const char *, TSchedulerViewKind> ViewKeys[] = {
    {"ViewDay.Active", TSchedulerViewKind::vkDay},
    {"ViewTimeGrid.Active", TSchedulerViewKind::vkTimeGrid},
    {"ViewWeek.Active", TSchedulerViewKind::vkWeek},
    {"ViewWeeks.Active", TSchedulerViewKind::vkMonth},
    {"ViewYear.Active", TSchedulerViewKind::vkYear}};

std::vector<platform::TDay> ParseDays(const std::string &Text) {
  std::vector<platform::TDay> Days;
  size_t At = 0;
  while (At <= Text.size()) {
    const size_t Comma = std::min(Text.find(',', At), Text.size());
    const std::string Item = Text.substr(At, Comma - At);
    try {
      size_t Used = 0;
      const long long D = std::stoll(Item, &Used);
      if (Used == Item.size() && D > platform::MinDay && D < platform::MaxDay)
        Days.push_back(D);
    } catch (const std::exception &) {
      // A bad entry loses only itself.
    }
    At = Comma + 1;
  }
  return Days;
}

} // namespace

void TOVCalendarViewCtrl::SaveSettings(const std::string &FileName) {
  TOVBaseTaskViewCtrl::SaveSettings(FileName);
  widgets::TScheduler *S = Scheduler();
  if (!S)
    return;
  TSettings Ini(FileName);
  const std::string Sec = GetSectionName();
  std::string Days;
  if (FNavigator)
    Days = FNavigator->SelectionText().toStdString();
  else
    for (platform::TDay D : S->SelectedDays())
      Days += (Days.empty() ? "" : ",") + std::to_string(D);
  if (!Days.empty())
    Ini.Write(Sec, "DateNavigator.SelectionList", Days);
  for (const auto &[Key, View] : ViewKeys)
    Ini.Write(Sec, Key, S->ActiveView() == View);
  Ini.Write(Sec, "ResourcesPerPage", S->ResourcesPerPage());
  Ini.Write(Sec, "ViewDay.TimeScale", S->TimeScale());
  Ini.Write(Sec, "OptionsView.GroupingKind", S->GroupingKind());
  Ini.Write(Sec, "ViewTimeGrid.Scales.MajorUnit", S->TimeGridMajorUnit());
  Ini.Write(Sec, "ViewTimeGrid.Scales.MinorUnit", S->TimeGridMinorUnit());
  Ini.UpdateFile();
}

void TOVCalendarViewCtrl::LoadSettings(const std::string &FileName) {
  TOVBaseTaskViewCtrl::LoadSettings(FileName);
  widgets::TScheduler *S = Scheduler();
  if (!S)
    return;
  const TSettings Ini(FileName);
  const std::string Sec = GetSectionName();
  S->BeginUpdate();
  const std::string Present =
      FNavigator ? FNavigator->SelectionText().toStdString() : std::string();
  std::vector<platform::TDay> Days =
      ParseDays(Ini.ReadString(Sec, "DateNavigator.SelectionList", Present));
  if (!Days.empty()) {
    if (FNavigator)
      FNavigator->SetSelectedDays(Days);
    S->SetSelectedDays(Days);
  }
  for (const auto &[Key, View] : ViewKeys)
    if (Ini.ReadBool(Sec, Key, S->ActiveView() == View))
      S->SetActiveView(View);
  S->SetResourcesPerPage(
      static_cast<int>(Ini.ReadInteger(Sec, "ResourcesPerPage", S->ResourcesPerPage())));
  S->SetTimeScale(static_cast<int>(Ini.ReadInteger(Sec, "ViewDay.TimeScale", S->TimeScale())));
  S->SetGroupingKind(
      static_cast<int>(Ini.ReadInteger(Sec, "OptionsView.GroupingKind", S->GroupingKind())));
  const int Major = static_cast<int>(
      Ini.ReadInteger(Sec, "ViewTimeGrid.Scales.MajorUnit", S->TimeGridMajorUnit()));
  const int Minor = static_cast<int>(
      Ini.ReadInteger(Sec, "ViewTimeGrid.Scales.MinorUnit", S->TimeGridMinorUnit()));
  S->SetTimeGridUnits(Major, Minor);
  S->EndUpdate();
}

} // namespace zel::client
