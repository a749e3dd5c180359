// TOVCalendarViewCtrl: the "Calendar" page's view controller. Over the task
// view controller it drives the kit's scheduler: the calendar dataset's
// columns mapped onto the scheduler's events (recurring tasks laid out from
// their stored recurrence document), event colours, pictures and hints,
// moving and resizing an event (which reschedules and reassigns the task on
// the server), the resources as scheduler groups with the user's choice and
// order of them ("Manage calendar resources"), the navigation and scale
// commands 301 to 318 and the calendar's settings.
//
// Main thread only. A move or resize starts inside the scheduler's own
// mouse handling: its batch is sent by a 1 ms single-shot timer once that
// handling has returned. Every modification before the send joins that
// one batch; the timer's send ends it, so no batch stays open.
#pragma once

#include "client/views/CheckListDataObject.h"
#include "client/views/TaskViewCtrl.h"
#include "widgets/DateNavigator.h"
#include "widgets/PopupEdit.h"
#include "widgets/Scheduler.h"

#include <QPointer>
#include <QTimer>

#include <functional>

#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QMenu;
class QToolBar;
class QWidgetAction;

namespace zel::client {

class TFrmBaseCheckList;
class TNotifyLogCtrl;
class TOVBasePopupeditCtrl;

inline constexpr int32_t cmdCalendarViewDay = 301, cmdCalendarViewWeek = 302,
                         cmdCalendarViewWeeks = 303, cmdCalendarViewYear = 304,
                         cmdCalendarViewTimeGrid = 305, cmdCalendarGotoToday = 306,
                         cmdCalendarGotoThisDay = 307, cmdCalendarGotoDate = 308,
                         cmdCalendarTimeScale5 = 309, cmdCalendarTimeScale60 = 314,
                         cmdCalendarTimeGridScale = 315, cmdCalendarTimeScale = 316,
                         cmdCalendarReorderResources = 317, cmdCalendarGroupByResources = 318;

inline constexpr const char *CalendarEventModifiedSQL =
    "select id_task_out, result from sp_change_by_calendar(:id_task, :id_user, :begin_date, "
    ":end_date, :is_all_date, :log_begin, :log_end, :id_resource_list, :resource_data)";
inline constexpr const char *CalendarEventModifiedName = "CalendarEventModified";
inline constexpr const char *CalendarResourceName = "CalendarResource";
inline constexpr const char *ResourceOrderingName = "ResourceOrderingData";
inline constexpr const char *ResourceOrderingSQL =
    "select id,name,follow,visible from SP_CALENDAR_RESOURCES(:id_user, :is_check)";
inline constexpr const char *ResourceOrderingWriteName = "ResourceOrderingDataW";
inline constexpr const char *ResourceOrderingWriteSQL =
    "execute procedure SP_CALENDAR_RESOURCE_ORDER_W(:id_user, :res_list)";
inline constexpr int CalendarSendTimerMs = 1;
// The scheduler's picture list starts with one picture per priority.
inline constexpr int CalendarPriorityImageCount = 6;

// The time-grid scale combo's entries: text, major and minor unit (the
// scheduler's unit numbers, 0 hour to 5 year).
struct TCalendarTimeGridScale {
  const char *Text;
  int Major;
  int Minor;
};
inline constexpr TCalendarTimeGridScale CalendarTimeGridScales[] = {
    {"Days,Hours", 1, 0},    {"Weeks,Days", 2, 1},      {"Months,Days", 3, 1},
    {"Quarters,Days", 4, 1}, {"Quarters,Months", 4, 3}, {"Years,Days", 5, 1},
    {"Years,Months", 5, 3},  {"Years,Quarters", 5, 4}};
// The time scale combo's entries in minutes, as listed ("60 min" first).
inline constexpr int CalendarTimeScales[] = {60, 30, 15, 10, 6, 5};

// A new task's period as the calendar's selection gives it.
struct TCalendarNewTaskPeriod {
  double Start = 0;
  double Finish = 0;
  bool AllDay = false;
};

class TOVCalendarViewCtrl : public TOVBaseTaskViewCtrl {
public:
  TOVCalendarViewCtrl(Tdm_bridge_client &Module, TBaseSimpleViewCtrlManager &Manager,
                      TConnectionUI &UI, QObject *Owner = nullptr);
  ~TOVCalendarViewCtrl() override;
  std::string ClassName() const override { return "TOVCalendarViewCtrl"; }

  // --- collaborators (not owned; each must outlive the controller or be
  // unset first) ---
  // The scheduler's resources ("qCalendarResource": ID, NAME, ...).
  void SetResourceMemData(protocol::TMemData *Data);
  protocol::TMemData *ResourceMemData() const { return FResources; }
  // Every resource with its order and visibility ("CEResourceCheckList").
  void SetResourceOrderMemData(protocol::TMemData *Data) { FResourceOrder = Data; }
  protocol::TMemData *ResourceOrderMemData() const { return FResourceOrder; }
  void SetTimeGridScaleCombo(QComboBox *Combo);
  void SetTimeScaleCombo(QComboBox *Combo);
  void SetDateNavigator(widgets::TDateNavigator *Navigator);
  widgets::TDateNavigator *DateNavigator() const { return FNavigator; }
  // The tool bar that hosts the "Manage calendar resources" edit; the edit
  // goes onto it as a widget action (nullptr takes it off).
  void SetGroupByResourcesItem(QToolBar *Bar);
  // Event text colours come from the statuses; without them the scheduler's own.
  void SetStatusManager(TOVStatusManager *Statuses) { FStatusColors = Statuses; }
  // Composes the start and finish texts of a move; without one the
  // controller uses one of its own over the module.
  void SetNotifyLogCtrl(TNotifyLogCtrl *Log) { FNotifyLog = Log; }
  // The window's own context menus (not owned): over an event, over the
  // day view's time ruler and over the rest of the content.
  void SetEventPopupMenu(QMenu *Menu) { FEventMenu = Menu; }
  void SetTimeRulerPopupMenu(QMenu *Menu) { FTimeRulerMenu = Menu; }
  void SetContentPopupMenu(QMenu *Menu) { FContentMenu = Menu; }
  // The menu a right click on Hit opens; nullptr for none (a paging button,
  // or that menu unset).
  QMenu *ContextMenuFor(const widgets::TSchedulerHitInfo &Hit) const;
  // The task group a new task of the calendar goes into (the page's group
  // tree answers); 0 or below for no answer.
  std::function<int32_t()> OnGetTaskGroup;

  // --- the resource order ---
  TResourceOrderCheckListDataObject &ResourceOrder() { return FResourceOrderObject; }
  widgets::TPopupEdit *ResourceEdit() const { return FResourceEdit; }
  TOVBasePopupeditCtrl &ResourcePopup() { return *FPopupCtrl; }
  TFrmBaseCheckList *ResourceCheckList() const;
  // Fills the resource-order object from the dataset's rows.
  void LoadResourceOrdering();
  // The edit's text and hint become the object's text.
  void UpdateResourceEdit();
  // "5,1,7,0,9,1;": every item in its order, its id and ",1" when checked
  // or ",0" when not, then one ";"; empty without items.
  std::string ResourceOrderText() const;
  // Sends the order (with the full refresh and the reload of the order) in
  // one batch; nothing without items.
  void SaveResourceOrder();

  // --- the scheduler's events (public for the window code and tests) ---
  void GetEventStyle(const widgets::TSchedulerEvent &Event, bool Selected,
                     widgets::TSchedulerEventStyle &Style) const;
  void InitEventImages(const widgets::TSchedulerEvent &Event, std::vector<int> &Images) const;
  void SchedulerGetEventHintText(const widgets::TSchedulerEvent &Event, QString &Text) const;
  void ChangeByCalendar(const widgets::TSchedulerEvent &Event, bool &Handled);
  void SchedulerContextPopup(const widgets::TSchedulerHitInfo &Hit);
  // The number of info pictures; the priority pictures (six) come first
  // in the scheduler's picture list.
  int InfoImageCount = 0;

  // --- state ---
  double ContextDate() const { return FContextDate; }
  void SetContextDate(double Date) { FContextDate = Date; }
  QTimer &SendTimer() { return FSendTimer; }
  // Whether a move or resize batch waits for the send timer.
  bool HasPendingChange() const { return FPendingChange; }
  void SendTimerTimer();
  const std::vector<int32_t> &RemovedTasks() const { return FRemovedTasks; }

  // --- new task ---
  // False without a scheduler or a selected time range.
  bool GetNewTaskPeriod(TCalendarNewTaskPeriod &Period) const;
  // Resource keeps its value unless the selection is of one resource.
  void GetNewTaskResource(int64_t &Resource) const;

  // --- scale pickers ---
  void TimeGridScaleChange();
  void TimeScaleChange();

  // --- overrides ---
  void ViewAttached() override;
  std::string GetKeyFieldName() const override { return "ID_TASK"; }
  int32_t GetFocusedID() override;
  void SetFocusedID(int32_t ID) override;
  // The selected events' tasks, by task id.
  TOVDataController *GetDataController() override;
  void BeginDataUpdate() override;
  void BeforeQueueDiff() override;
  void QueueRefreshQuery() override;
  void EndDataUpdate(protocol::TMemData *Result) override;
  bool ViewDragOver(const QMimeData *Data) override;
  void UserChanged(TBusEventKind Kind, const TOVEventData &Data, const std::string &Text) override;
  void AfterReadResult() override;
  void SaveSettings(const std::string &FileName) override;
  void LoadSettings(const std::string &FileName) override;
  // The group the page's group tree answers, else the inherited parent.
  int32_t GetNewTaskParent() override;

private:
  void RegisterCalendarCommands();
  void ViewCommand(int32_t ID, widgets::TSchedulerViewKind View);
  void QueueResourceOrdering();
  void ResourceDataChanged();
  void ReadRemovedTasks(protocol::TMemData &DataSet);
  void ShowDays(platform::TDay First, platform::TDay Last);
  TNotifyLogCtrl &NotifyLog();
  void Occurrences(const widgets::TSchedulerEvent &Pattern, double From, double To,
                   std::vector<widgets::TSchedulerStorage::TOccurrence> &Out) const;
  void SyncScaleCombos();

  protocol::TMemData *FResources = nullptr;
  protocol::TMemData *FResourceOrder = nullptr;
  TResourceOrderCheckListDataObject FResourceOrderObject;
  QPointer<widgets::TPopupEdit> FResourceEdit;
  std::unique_ptr<TOVBasePopupeditCtrl> FPopupCtrl;
  std::unique_ptr<TOVDataController> FDataController;
  QPointer<TFrmBaseCheckList> FCheckList;
  QPointer<QToolBar> FHostBar;
  QPointer<QWidgetAction> FHostAction;
  QPointer<QComboBox> FTimeGridCombo, FTimeScaleCombo;
  QMetaObject::Connection FTimeGridHook, FTimeScaleHook, FNavigatorHook, FContextHook;
  QPointer<widgets::TDateNavigator> FNavigator;
  QPointer<QMenu> FEventMenu, FTimeRulerMenu, FContentMenu;
  TOVStatusManager *FStatusColors = nullptr;
  TNotifyLogCtrl *FNotifyLog = nullptr;
  std::unique_ptr<TNotifyLogCtrl> FOwnLog;
  double FContextDate = 0;
  std::vector<platform::TDay> FKeptDays;
  std::vector<int32_t> FRemovedTasks;
  QTimer FSendTimer;
  bool FPendingChange = false;
  const void *FPendingPacket = nullptr; // the batch the timer sends
};

} // namespace zel::client
