// TOVNotifyEventsCtrl: the "Notifications" panel, the current user's rows of
// EVENTS_RESOURCES (made on the server from the task change log when
// someone else changed a task the user is concerned with). Every refresh
// counts the rows not yet alerted and clears their mark in the same
// transaction, so each new notification raises one alert (tray balloon,
// sound). The panel has a filter of its own (creation date, creator)
// stored per user on the server under view code 1001; rows are marked
// read, opened in the task editor or found in the task views.
//
// Main thread only. Each command sends a batch of its own.
#pragma once

#include "client/filters/FilterConditions.h"
#include "client/filters/FilterDataObjects.h"
#include "client/filters/FilterEventsProxy.h"
#include "client/filters/FilterManager.h"
#include "client/filters/gui/FilterGridPopupListCtrl.h"
#include "client/filters/gui/FilterVGridCtrl.h"
#include "client/ui/FrmBaseEdit.h"
#include "client/views/BaseTGViewCtrl.h"
#include "client/views/TaskViewCtrl.h"
#include "widgets/PopupEdit.h"

#include <QPointer>
#include <QString>

#include <memory>

class QSystemTrayIcon;

namespace zel::widgets {
class TDataSetTableModel;
} // namespace zel::widgets

namespace zel::client {

class TOVAppPropertiesMng;
class TAlertSound;

inline constexpr int32_t cmdNotifyShowUnreadOnly = 201, cmdNotifyMarkAsRead = 202,
                         cmdNotifyMarkAllAsRead = 203, cmdNotifyShowDescription = 204,
                         cmdNotifyLinkToTask = 205, cmdNotifyEditTask = 206,
                         cmdNotifyFindTask = 207, cmdNotifyCheckNow = 208,
                         cmdNotifyFilterByDate = 209, cmdNotifyFilterByDate2 = 230,
                         cmdNotifyFilterClear = 231, cmdNotifyFilterPanel = 232;
inline constexpr int32_t NotifyFilterViewCode = 1001;
inline constexpr const char *NewEventsCountName = "NewEventsCount";
inline constexpr const char *NotifyFilterDataName = "NotifyFilterData";
inline constexpr const char *NotifyFilterSaveName = "NotifyFilterSave";
inline constexpr const char *NotifyOwnersName = "FillArrayBySQL";
// Yesterday, Today, Last Week, Last Month, Last Year, This Week, This Month
// and This Year of the date dialog's twelve periods.
inline constexpr uint16_t NotifyDateMask = 507;

// The grid columns of the notification list, with their captions.
void AddNotifyEventsColumns(widgets::TDataSetTableModel &Model);

class TOVNotifyEventsCtrl : public TOVBaseTGViewCtrl {
public:
  // Settings (the sound options) must outlive the controller.
  TOVNotifyEventsCtrl(Tdm_bridge_client &Module, TBaseSimpleViewCtrlManager &Manager,
                      TConnectionUI &UI, const TOVAppPropertiesMng &Settings,
                      QObject *Owner = nullptr);
  ~TOVNotifyEventsCtrl() override;
  std::string ClassName() const override { return "TOVNotifyEventsCtrl"; }

  // --- set-up (nothing is owned) ---
  void SetTrayIcon(QSystemTrayIcon *Tray);
  // Each binds its edit to its popup and shows the filter's text in it;
  // the same edit again does nothing.
  void SetDateFilterEdit(widgets::TPopupEdit *Edit);
  void SetOwnerFilterEdit(widgets::TPopupEdit *Edit);
  // The filter panel whose visibility command 232 toggles.
  void SetFilterLayout(QWidget *Panel) { FFilterPanel = Panel; }
  QWidget *FilterLayout() const { return FFilterPanel; }
  void SetAction(int32_t ID, TCommandAction *Action) { SetActionByIndex(ID, Action); }
  // The check runs from the server's periodic query: these change nothing.
  void SetCheckEnabled(bool On) { (void)On; }
  void SetCheckInterval(int Milliseconds) { (void)Milliseconds; }
  // The editors of command 206 (the task views' factory) and the change
  // log they record openings in.
  void SetTaskEditorFactory(TOVTaskEditorFactory Factory) { FEditorFactory = std::move(Factory); }
  void SetChangeLog(IOVTaskChangeLog *Log) { FChangeLog = Log; }
  // Binds the grid and its column filter drop-downs.
  void SetNotifyGridView(widgets::TGridView *View);

  // Posts ekCheckNotifications (-1) in a bracket of the bus: the panel
  // shows and queues its refresh.
  void PostCheckNotifications();

  bool ShowUnreadOnly() const { return FShowUnreadOnly; }
  // Queues the refresh into the open batch.
  void SetShowUnreadOnly(bool On);
  bool LinkToTask() const { return FLinkToTask; }
  void SetLinkToTask(bool On);

  // The selection (focused row included) marked read, then the refresh; one
  // batch.
  void MarkAsRead();
  // Asks first; every unread row of the user marked read, then the
  // refresh. Nothing without rows.
  void MarkAllAsRead();
  // Opens the focused row's task in its editor; false when there is none.
  bool EditTask();
  // Posts ekLocateTask with the focused row's task in a batch of its own.
  void FindTask();
  // Clears the values of the conditions other than hard ones.
  void ClearFilter();

  TOVFilterManager &FilterManager() { return FManager; }
  TOVDateFilterDataObject &DateData() { return FDateData; }
  TOVArrayFilterDataObject &OwnerData() { return FOwnerData; }
  TOVBasePopupeditCtrl &DatePopup() { return FDatePopup; }
  TOVBasePopupeditCtrl &OwnerPopup() { return FOwnerPopup; }
  TOVFilterGridPopupListCtrl &GridPopupList() { return FGridPopupList; }
  // The count of the last refresh's new rows (0 without it).
  int LastNewCount() const { return FLastNewCount; }

  // --- overrides ---
  TBusEventKind GetChangeEventKind() const override { return ekCheckNotifications; }
  void UserChanged(TBusEventKind Kind, const TOVEventData &Data, const std::string &Text) override;
  void RecordChanged(TBusEventKind Kind, const TOVEventData &Data,
                     const std::string &Text) override;
  void UpdateCaption() override;
  void RefreshData() override;
  void EventManagerAttached() override;
  void DockPanelShown() override;
  void QueueRefreshQuery() override;
  void PrepareQuery() override;
  void EndDataUpdate(protocol::TMemData *Result) override;
  std::unique_ptr<TOVRecordEditor> CreateEditForm() override;
  void PrepareEditForm(TOVRecordEditor &Editor) override;
  void ViewDblClick() override;
  void SaveSettings(const std::string &FileName) override;
  void LoadSettings(const std::string &FileName) override;

protected:
  // The alert of Count new rows: the balloon when a tray icon is set, the
  // sound when the settings ask for one.
  virtual void AlertNewEvents(int Count);
  // The answer to "Mark All as Read"; tests override it.
  virtual bool ConfirmMarkAll();

private:
  void RegisterCommands();
  void SetUpFilter();
  void LoadFilter(std::string &Stream);
  void SaveFilter(const std::string &Stream);
  void FilterBeginUpdate();
  void FilterEndUpdate();
  void FilterEvent(TBusEventKind Kind);
  void ConditionsToEdits();
  void BeforeDatePopup();
  void BeforeOwnerPopup();
  void DatePopupClosed();
  void OwnerPopupClosed();
  void FillColumnValues(const std::string &Condition, std::vector<widgets::TFilterValue> &Values);
  TOVFilterCondition_Date *DateCondition(bool Create);
  TOVFilterCondition_Array *OwnerCondition(bool Create);
  bool HasFocusedRow();
  int32_t FocusedTaskID();

  const TOVAppPropertiesMng &FSettings;
  bool FShowUnreadOnly = true;
  bool FLinkToTask = false;
  int FLastNewCount = 0;
  bool FPacketOpened = false;
  QPointer<QSystemTrayIcon> FTray;
  QPointer<QWidget> FFilterPanel;
  QPointer<widgets::TPopupEdit> FDateEdit, FOwnerEdit;
  TOVTaskEditorFactory FEditorFactory;
  IOVTaskChangeLog *FChangeLog = nullptr;
  TOVFilterConditionFactory_Concrete FConditionFactory;
  TOVFilterEventsProxy_ToEvent FProxy;
  TOVFilterManager FManager;
  TOVFilterGridPopupListCtrl FGridPopupList;
  TOVDateFilterDataObject FDateData;
  TOVArrayFilterDataObject FOwnerData;
  TOVBasePopupeditCtrl FDatePopup, FOwnerPopup;
  std::unique_ptr<TAlertSound> FSound;
};

} // namespace zel::client
