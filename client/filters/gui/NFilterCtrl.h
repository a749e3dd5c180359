// TOVNFilterCtrl: the filter panel of the task views, the one filter that
// every task view shares. It owns the filter manager and gives it its
// meaning for tasks (the catalogue, the columns and SQL of each condition,
// the user's stored filter document, the pick lists of the editors and
// column lists, the announcements on the event bus), and owns the presets
// controller, the filter grid controller and the column list controller.
// Main thread only.
#pragma once

#include "client/connection/BaseSimpleViewCtrl.h"
#include "client/filters/FilterConditions.h"
#include "client/filters/FilterEventsProxy.h"
#include "client/filters/FilterManager.h"
#include "client/filters/gui/FilterGridPopupListCtrl.h"
#include "client/filters/gui/FilterPresetsActionCtrl.h"
#include "client/filters/gui/FilterVGridCtrl.h"

#include <QPointer>

#include <memory>

class QComboBox;
class QLabel;
class QMenu;

namespace zel::protocol {
class TMemData;
}

namespace zel::client {

class TCFManager;
class IOVFilteredView;
class TOVImageList;

inline constexpr int32_t cmdFilterClearAll = 8;
inline constexpr int32_t cmdFilterSwitch = 9;

class TOVNFilterCtrl : public TBaseSimpleViewCtrl {
public:
  TOVNFilterCtrl(Tdm_bridge_client &Module, TBaseSimpleViewCtrlManager &Manager,
                 QObject *Owner = nullptr);
  ~TOVNFilterCtrl() override;
  std::string ClassName() const override { return "TOVNFilterCtrl"; }

  TOVFilterManager &FilterManager() { return *FManager; }
  TOVFilterVGridCtrl &FilterGridCtrl() { return *FGridCtrl; }
  TOVFilterPresetsActionCtrl &PresetsCtrl() { return *FPresetsCtrl; }
  TOVFilterGridPopupListCtrl &GridPopupListCtrl() { return *FPopupListCtrl; }
  TOVFilterEventsProxy_ToEvent &EventsProxy() { return FProxy; }

  // A caller that has a batch open sets it False around a filter change so
  // that the change joins that batch.
  bool OwnPacketOnUpdate = true;

  // Not owned; must outlive the controller or be unset first.
  void SetCFManager(TCFManager *Manager);
  TCFManager *CFManager() const { return FCFManager; }
  void SetSummaryPanel(QWidget *Panel);
  void SetFilterLabel(QLabel *Label) { FFilterLabel = Label; }
  void SetPresetsCombo(QComboBox *Combo) { FPresetsCtrl->SetPresetsCombo(Combo); }
  void SetPresetsSubItem(QMenu *Menu) { FPresetsCtrl->SetPresetsSubItem(Menu); }
  void SetVerticalGrid(widgets::TVerticalGrid *Grid) { FGridCtrl->SetVerticalGrid(Grid); }
  // The resource list (fields "id", "name", "department"); not owned.
  void SetResourceMemData(protocol::TMemData *Data) { FResources = Data; }
  // The previous view loses its manager, the new one gets this one's. A
  // view that is a QObject is forgotten when destroyed; any other must be
  // unset before it goes.
  void SetTaskViewCtrl(IOVFilteredView *View);
  IOVFilteredView *TaskViewCtrl() const { return FTaskView; }
  void SetActionByIndex(int32_t ID, TCommandAction *Action) { Commands().SetAction(ID, Action); }

  // Handlers (public for the window code and tests).
  void FilterEvent(TBusEventKind Kind);
  void CustomFieldsEvent();
  void UpdateFilterText();
  void RegisterFilterFields();
  void RegisterCFFilterFields();
  void LoadUserFilter(std::string &Stream);
  void SaveUserFilter(const std::string &Stream);
  void CheckConditions();
  void CheckPreset(TOVFilterItem &Preset);
  void FilterBeginUpdate();
  void FilterEndUpdate();
  void FillEditorChoices(TOVFilterVGridEditorCtrl &Editor);
  void FillFilterList(const std::string &ConditionName, std::vector<widgets::TFilterValue> &Values);
  void DateRangeUserFiltering(TOVFilterCondition &Condition, const std::string &Value,
                              bool &Handled, const TOVFilterGridPopupListItem &Item);

  void EventManagerAttached() override;

private:
  void ClearAllExecute();
  void SwitchExecute();
  // Rows of SQL (value, text) fetched in a batch of its own.
  std::vector<std::pair<std::string, std::string>> FetchList(const std::string &SQL);

  std::unique_ptr<TOVFilterManager> FManager;
  std::unique_ptr<TOVFilterVGridCtrl> FGridCtrl;
  TOVFilterVGridEditorCtrlFactory_Concrete FEditorFactory;
  std::unique_ptr<TOVFilterPresetsActionCtrl> FPresetsCtrl;
  TOVFilterEventsProxy_ToEvent FProxy;
  IOVFilteredView *FTaskView = nullptr;
  QMetaObject::Connection FTaskViewHook;
  TOVFilterConditionFactory_Concrete FConditionFactory;
  std::unique_ptr<TOVFilterGridPopupListCtrl> FPopupListCtrl;
  TCFManager *FCFManager = nullptr;
  protocol::TMemData *FResources = nullptr;
  QPointer<QLabel> FFilterLabel;
  QPointer<QWidget> FSummaryPanel;
  bool FPacketOpened = false;
  std::unique_ptr<TOVImageList> FPriorityImages, FCFImages;
};

// What the main window's composition calls once it has made the filter
// panel's controls: binds Ctrl to the session's event manager, the current
// user, the custom-field manager, the resource list and the task view,
// registers the task grid's filterable columns with the column lists (each
// entry a condition name, its class and the grid column), and loads the
// user's stored filter. Errors of the load reach the caller.
struct TTaskFilterColumn {
  std::string ConditionName;
  std::string ConditionClass;
  int Column = -1;
};
struct TTaskFilterSetup {
  TOVEventManager *EventManager = nullptr;
  int32_t CurrentUserID = 0;
  TCFManager *CFManager = nullptr;
  protocol::TMemData *Resources = nullptr;
  IOVFilteredView *TaskView = nullptr;
  widgets::TGridDataController *TaskGrid = nullptr;
  std::vector<TTaskFilterColumn> Columns;
};
void AttachTaskFilter(TOVNFilterCtrl &Ctrl, const TTaskFilterSetup &Setup);

// The filter panel's designed rows: "Common" (Name, ID, Status, Priority,
// Actual Time, Estimated Time), "By Date", "By Resource" and the "Custom
// Fields" category (Tag -2) that the custom-field rows go under.
void AddTaskFilterGridRows(widgets::TVerticalGrid &Grid);

} // namespace zel::client
