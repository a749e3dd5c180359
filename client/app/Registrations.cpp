#include "client/app/OvdeskProgram.h"
#include "client/app/SessionParts.h"

#include "client/connection/RunGuarded.h"
#include "client/filters/gui/FiltersGui.h"
#include "client/manage/EditResource.h"
#include "client/manage/GrantViewCtrl.h"
#include "client/manage/Imports.h"
#include "client/manage/MailItemsImportOptions.h"
#include "client/manage/ReportContext.h"
#include "client/manage/RoleViewCtrl.h"
#include "client/manage/SendTaskEmailOptions.h"
#include "client/manage/TaskReportOptions.h"
#include "client/tasks/EditTaskForm.h"
#include "client/ui/DmService.h"
#include "client/ui/FrmBaseEdit.h"
#include "client/views/CalendarViewCtrl.h"
#include "client/views/ChartCtrl.h"
#include "client/views/PopupTreeCtrl.h"
#include "client/views/RecordEditor.h"
#include "client/views/ResourceViewCtrl.h"
#include "client/views/TaskGridViewCtrl.h"
#include "client/views/TreeViewCtrl.h"
#include "widgets/DataSetTableModel.h"
#include "widgets/DateNavigator.h"
#include "widgets/GridDataController.h"
#include "widgets/GridView.h"
#include "widgets/PopupEdit.h"
#include "widgets/Scheduler.h"
#include "widgets/TreeList.h"
#include "widgets/VerticalGrid.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QObject>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <string_view>

namespace zel::client {

namespace {

constexpr const char *TaskGroupCtrlName = "TaskGroupCtrl";
constexpr const char *TaskGroupCalendarCtrlName = "TaskGroupCtrl_CV";

// A part of the window by its name; nullptr for none.
template <typename T> T *Named(TFrmMain &W, const std::string &Name) {
  return Name.empty() ? nullptr : W.findChild<T *>(QString::fromStdString(Name));
}

// The filter panel and the custom fields, kept by the window: the window's
// shut-down still saves their settings, and the grids they show are the
// window's own.
class TFilterPanelParts : public QObject {
public:
  TFilterPanelParts(Tdm_bridge_client &Module, TBaseSimpleViewCtrlManager &Controllers,
                    QObject *Parent)
      : QObject(Parent), CustomFields(Module, Controllers), Filter(Module, Controllers) {
    setObjectName("FilterPanelParts");
  }
  ~TFilterPanelParts() override { SetReportContext({}); }
  TOVCustomFiledsCtrl CustomFields;
  TOVNFilterCtrl Filter;
};

void RegisterFilterPanel(TOvdeskProgram &P, TMainComposition &C) {
  TFrmMain &W = *P.Window();
  auto *Parts = new TFilterPanelParts(P.Module(), P.Controllers(), &W);
  // 5. The custom-field definitions, with their editor command.
  C.AddStep(5, [&P, &W, Parts] {
    P.Session().AttachViewCtrl(Parts->CustomFields);
    AttachCustomFields(Parts->CustomFields, &P.Session().GetEventManager(),
                       W.Command("ActionCutomFiledsEdit"));
  });
  // 6. The filter panel: its rows in each page's grid, its stored filter.
  C.AddStep(6, [&P, &W, Parts] {
    for (widgets::TVerticalGrid *G : {W.vgFilterTaskList, W.vgTaskTreeFilters, W.vgFiltersCalendar})
      AddTaskFilterGridRows(*G);
    P.Session().AttachViewCtrl(Parts->Filter);
    TTaskFilterSetup Setup;
    Setup.EventManager = &P.Session().GetEventManager();
    Setup.CurrentUserID = P.Session().CurrentUserID();
    Setup.CFManager = &Parts->CustomFields.CFManager();
    Setup.Resources = &P.Module().DataSets.qResourceList.Data();
    AttachTaskFilter(Parts->Filter, Setup);
  });
  TOVNFilterCtrl &F = Parts->Filter;
  C.Filter.Ctrl = &F;
  C.Filter.ClearBinding = [&F, &C] {
    F.SetActionByIndex(cmdFilterSwitch, nullptr);
    F.SetActionByIndex(cmdFilterClearAll, nullptr);
    F.SetFilterLabel(nullptr);
    F.SetSummaryPanel(nullptr);
    for (const char *Name : {TaskGroupCtrlName, TaskGroupCalendarCtrlName})
      if (TComposedCtrl *G = C.Find(Name))
        if (auto *Tree = dynamic_cast<TOVBaseTaskTreeViewCtrl *>(G->Ctrl))
          Tree->SetGroupFilterManager(nullptr);
  };
  // A page without a task view leaves the panel unbound.
  C.Filter.Bind = [&F, &W, &C](TComposedCtrl *View, const TFilterPageBinding *Binding) {
    auto *Task = View ? dynamic_cast<TOVBaseTaskViewCtrl *>(View->Ctrl) : nullptr;
    F.SetTaskViewCtrl(Task);
    if (!Binding || !Task) {
      F.SetVerticalGrid(nullptr);
      F.SetPresetsCombo(nullptr);
      F.SetPresetsSubItem(nullptr);
      return;
    }
    F.SetVerticalGrid(Named<widgets::TVerticalGrid>(W, Binding->VerticalGrid));
    F.SetPresetsCombo(Named<QComboBox>(W, Binding->PresetsCombo));
    F.SetPresetsSubItem(Named<QMenu>(W, Binding->PresetsItem));
    F.SetFilterLabel(Named<QLabel>(W, Binding->Label));
    F.SetSummaryPanel(Named<QWidget>(W, Binding->SummaryPanel));
    // The tree that edits the "Task Group" condition: the page's group
    // panel, or the task tree itself.
    TComposedCtrl *GroupTree = C.Find(Binding->GroupTreeCtrl);
    if (!GroupTree)
      GroupTree = View;
    if (auto *Tree = dynamic_cast<TOVBaseTaskTreeViewCtrl *>(GroupTree->Ctrl))
      Tree->SetGroupFilterManager(&F.FilterManager());
  };
  C.Filter.UpdateFilterText = [&F] { F.UpdateFilterText(); };
}

// The resource list page: its model, grid and controller, kept by the
// window like the filter panel.
class TResourceListParts : public QObject {
public:
  TResourceListParts(Tdm_bridge_client &Module, TBaseSimpleViewCtrlManager &Controllers,
                     TConnectionUI &UI, QObject *Parent)
      : QObject(Parent), Grid(&Model), Ctrl(Module, Controllers, UI) {
    setObjectName("ResourceListParts");
  }
  widgets::TDataSetTableModel Model;
  widgets::TGridDataController Grid;
  TOVResourceViewCtrl Ctrl;
};

void RegisterResourceList(TOvdeskProgram &P, TMainComposition &C) {
  TViewCtrlRow Row;
  Row.Name = ResourceListCtrlName;
  Row.PageIndex = pgResource;
  Row.Commands = {{1, "ActionNewResource"},
                  {2, "ActionEditResource"},
                  {3, "ActionDeleteResource"},
                  {44, "ActionResourceList_Refresh"},
                  {cmdDeletePresetFilters, "ActionResourceList_DeleteAllFilters"},
                  {cmdRecalcPermissions, "ActionResourceList_RecalculatePermissions"}};
  Row.Create = [&P, &C](TFrmMain &W) {
    auto *Parts = new TResourceListParts(P.Module(), P.Controllers(), P.UI(), &W);
    protocol::TMemData &Data = P.Module().DataSets.qResourceList.Data();
    AddResourceListColumns(Parts->Model);
    Parts->Model.SetDataSet(&Data);
    auto *View = new widgets::TGridView(&Parts->Grid, W.pageResource);
    View->setObjectName("GridContactsTableView");
    View->setAccessibleName(QObject::tr("Resource List"));
    W.pageResource->setCentralWidget(View);
    TOVResourceViewCtrl &R = Parts->Ctrl;
    R.SetName(ResourceListCtrlName);
    R.SetMemData(&Data);
    R.SetGridView(View);
    R.SetSession(&P.Session());
    // New, Edit and "Edit User Profile" open the resource editor.
    R.SetEditFormFactory([Make = ResourceEditorFactory(P.Session(), P.Module()),
                          &W](TOVBaseViewCtrl &) -> std::unique_ptr<TOVRecordEditor> {
      return std::make_unique<TFrmBaseEditRecordEditor>(std::unique_ptr<TFrmBaseEdit>(Make(&W)));
    });
    C.EditCurrentUser = [&R] { R.EditCurrentUser(); };
    TComposedCtrl Out;
    Out.Ctrl = &R;
    Out.SqlBacked = true;
    Out.TGView = true;
    Out.SetRefreshHold = [&R](bool Hold) { R.SetRefreshLocked(Hold); };
    Out.QueueRefresh = [&R] { R.QueueRefresh(); };
    Out.SetAutoWidthAction = [&R](TCommandAction *A) { R.SetAutoWidthAction(A); };
    return Out;
  };
  C.AddViewCtrl(std::move(Row));
}

// The task-group picker of the Outlook import's options: a drop-down tree.
class TPopupTaskGroupPicker : public TTaskGroupPicker {
public:
  TPopupTaskGroupPicker(TOvdeskProgram &P, QWidget *Parent)
      : FEdit(new widgets::TPopupEdit(Parent)),
        FCtrl(P.Module(), P.Controllers(), P.UI(), P.Props().DskFolder(), FEdit) {
    FEdit->setObjectName("eTaskGroup");
    FEdit->setAccessibleName(QObject::tr("Task group"));
    FCtrl.SetPopupEdit(FEdit);
    FCtrl.GroupCtrl().SetRootID(P.Module().GetRootTaskID());
    FCtrl.SetOnChange([this](TPopupTreeCtrl &) {
      if (OnChange)
        OnChange();
    });
  }
  QWidget *Widget() override { return FEdit; }
  int32_t GroupID() const override { return FCtrl.GetGroupID(); }
  void SetGroupID(int32_t ID) override { FCtrl.SetGroupID(ID); }

private:
  widgets::TPopupEdit *FEdit; // owned by its parent
  TPopupTreeCtrl FCtrl;
};

// The parts of a task page, kept by the page or panel that shows them:
// made before the view widget, they go before it, so the controller
// unbinds from a live view.
template <typename TModel, typename TCtrl> class TTaskViewParts : public QObject {
public:
  TTaskViewParts(TOvdeskProgram &P, const char *Name, QObject *Parent)
      : QObject(Parent), Ctrl(P.Module(), P.Controllers(), P.UI()) {
    setObjectName(Name);
  }
  TModel Model;
  TCtrl Ctrl;
};

// What every task view is given, whatever shows it.
void SetUpTaskView(TOvdeskProgram &P, TFrmMain &W, TOVBaseTaskViewCtrl &V, const char *Name,
                   protocol::TMemData &Data) {
  V.SetName(Name);
  V.SetMemData(&Data);
  V.SetAppProperties(&P.Props());
  // Their editors write through the session's change log.
  if (auto *Parts = W.findChild<TSessionParts *>(SessionPartsName))
    V.SetTaskEditorFactory(
        TaskEditorFactory(Parts->NotifyLog, P.Controllers(), P.UI(), P.Props().DskFolder()));
  else
    V.SetTaskEditorFactory(&MakeTaskEditor);
  if (auto *Parts = W.findChild<TFilterPanelParts *>("FilterPanelParts"))
    V.SetCFManager(&Parts->CustomFields.CFManager());
  V.SetSelectTaskGroup([&P, &W](TSelectTaskGroupValue &Value, const std::string &Caption) {
    TFrmSelectTaskGroup Dialog(P.Module(), P.Controllers(), P.UI(), P.Props().DskFolder(), &W);
    Dialog.Picker.GroupCtrl().SetRootID(P.Module().GetRootTaskID());
    return SelectTaskGroupDlg(Dialog, Value, QString::fromStdString(Caption));
  });
  V.SetTaskReport([&W](const std::vector<int32_t> &Tasks) { ShowTaskReportOptions(Tasks, &W); });
  V.SetSendTasks([&W](const std::vector<int32_t> &Tasks, const std::vector<std::string> &Resources,
                      const TOVBaseTaskViewCtrl &View) {
    // The wizard's subject macros read the view's texts.
    struct TTexts : TTaskViewTexts {
      const TOVBaseTaskViewCtrl &View;
      explicit TTexts(const TOVBaseTaskViewCtrl &V) : View(V) {}
      std::string GetRecordDisplayText(int32_t TaskID, const std::string &Column) const override {
        return View.GetRecordDisplayText(Column, TaskID);
      }
    } Texts(View);
    ShowSendTaskEmailOptions(Tasks, Resources, &Texts, &W);
  });
  V.SetEditCFOptions([&P, &W](int32_t GroupID, TOVBaseTaskViewCtrl &View) {
    TFrmEditCustomFieldsEVOptions Dialog(&W);
    Dialog.BridgeClient = &P.Module();
    Dialog.EventManager = View.Listener().Manager();
    Dialog.CFManager = View.CFManager();
    Dialog.CurrentUserID = P.Session().CurrentUserID();
    Dialog.LoadRecord(GroupID);
    Dialog.exec();
  });
}

TComposedCtrl ComposeTaskView(TOVBaseTaskViewCtrl &V, QWidget *ViewControl) {
  TComposedCtrl Out;
  Out.Ctrl = &V;
  Out.SqlBacked = true;
  Out.TGView = true;
  Out.TaskView = true;
  Out.SetRefreshHold = [&V](bool Hold) { V.SetRefreshLocked(Hold); };
  Out.QueueRefresh = [&V] { V.QueueRefresh(); };
  Out.SetAutoWidthAction = [&V](TCommandAction *A) { V.SetAutoWidthAction(A); };
  Out.FocusedRecordChanged = [&V] { V.FocusedRecordChanged(); };
  Out.SetNewTaskMenu = [&V](QMenu *Menu) { V.SetNewTaskMenu(Menu); };
  Out.ViewControl = [ViewControl] { return ViewControl; };
  return Out;
}

// The status and preview-mode menus of a task page, dropped down from the
// page's bar.
void AddTaskViewMenus(TFrmMain &W, TOVBaseTaskViewCtrl &V, TMainComposition &C,
                      const char *StatusItem, const char *StatusAction, const char *PreviewItem,
                      const char *PreviewCommand, const std::string &Bar) {
  auto *Status = new QMenu(&W);
  Status->setObjectName(StatusItem);
  Status->setAccessibleName(QObject::tr("Change Status"));
  V.SetStatusMenu(Status, &C.StatusManager());
  // The command does nothing itself: a click on its bar button drops the
  // statuses down.
  QAction *StatusCommand = W.Action(StatusAction);
  if (StatusCommand)
    StatusCommand->setMenu(Status);
  if (QToolBar *T = W.ToolBar(Bar); T && StatusCommand)
    if (auto *B = qobject_cast<QToolButton *>(T->widgetForAction(StatusCommand)))
      B->setPopupMode(QToolButton::InstantPopup);
  auto *Preview = new QMenu(&W);
  Preview->setObjectName(PreviewItem);
  Preview->setAccessibleName(QObject::tr("Preview"));
  V.SetPreviewModeMenu(Preview);
  // The command's own bar button drops the menu down and follows its state.
  QAction *PreviewAction = W.Action(PreviewCommand);
  QToolBar *T = W.ToolBar(Bar);
  if (!PreviewAction || !T)
    return;
  PreviewAction->setMenu(Preview);
  T->addAction(PreviewAction);
  if (auto *B = qobject_cast<QToolButton *>(T->widgetForAction(PreviewAction))) {
    B->setPopupMode(QToolButton::InstantPopup);
    B->setToolButtonStyle(Qt::ToolButtonTextOnly);
  }
}

// The page bar's new-task button opens a new task on a click and drops down
// the workflow statuses to start one in.
void AddNewTaskDropDown(TFrmMain &W, const char *ActionName, const std::string &Bar) {
  QToolBar *T = W.ToolBar(Bar);
  QAction *A = W.Action(ActionName);
  if (!T || !A || !W.PopupMenu_WorkflowNewTask)
    return;
  if (auto *B = qobject_cast<QToolButton *>(T->widgetForAction(A))) {
    B->setMenu(W.PopupMenu_WorkflowNewTask);
    B->setPopupMode(QToolButton::MenuButtonPopup);
  }
}

// The session's filter: groups deleted in a tree leave its conditions.
void BindTaskFilter(TFrmMain &W, TOVBaseTaskTreeViewCtrl &V) {
  if (auto *Parts = W.findChild<TFilterPanelParts *>("FilterPanelParts"))
    V.SetTaskFilterCtrl(&Parts->Filter);
}

// The columns the preview under each row shows: never columns of their own.
template <typename TModel> void AddPreviewColumns(TModel &M) {
  for (const auto &[Field, Caption] :
       {std::pair{"NOTE", "Note"}, {"CFVIEW_DATA", "Custom fields"}}) {
    widgets::TDataColumn &C = M.AddColumn(Field, QObject::tr(Caption));
    C.Visible = false;
    C.HiddenFromCustomisation = true;
  }
}

using TTaskListParts = TTaskViewParts<widgets::TDataSetTableModel, TOVTaskGridViewCtrl>;

// The header filter drop-downs of the task list: each of these columns the
// grid shows edits its filter condition (field, condition, its class).
struct TColumnPopupFilter {
  const char *Field, *Condition, *ConditionClass;
};
constexpr TColumnPopupFilter ColumnPopupFilters[] = {
    {"ID_STATUS", "Status", "TOVFilterCondition_Array"},
    {"DISP_STATUS", "Status", "TOVFilterCondition_Array"},
    {"PRIORITY", "Priority", "TOVFilterCondition_Array"},
    {"ASSIGNED", "Assignment", "TOVFilterCondition_Array"},
    {"DISP_OWNER", "Owner", "TOVFilterCondition_Array"},
    {"DEPARTMENT_STR", "Department", "TOVFilterCondition_Array"},
    {"BEGIN_DATE", "DateRange", "TOVFilterCondition_Date3"},
    {"END_DATE", "DateRange", "TOVFilterCondition_Date3"},
    {"DUE_DATE", "DateRange", "TOVFilterCondition_Date3"},
    {"CDATE", "DateCreated", "TOVFilterCondition_Date"},
    {"LMDATE", "DateModified", "TOVFilterCondition_Date"},
    {"COMPLETED_DATE", "DateCompleted", "TOVFilterCondition_Date"},
    {"STARTED_DATE", "DateStarted", "TOVFilterCondition_Date"},
};

void AddColumnPopupFilters(TFrmMain &W, widgets::TGridDataController &Grid) {
  auto *Parts = W.findChild<TFilterPanelParts *>("FilterPanelParts");
  if (!Parts)
    return;
  TOVFilterGridPopupListCtrl &Popups = Parts->Filter.GridPopupListCtrl();
  for (const TColumnPopupFilter &F : ColumnPopupFilters) {
    const int Column = Grid.Model()->FindColumn(QString::fromLatin1(F.Field));
    if (Column >= 0)
      Popups.AddColumn(F.Condition, F.ConditionClass, &Grid, Column);
  }
}

// The "Task List" page: the flat grid of the tasks.
void RegisterTaskList(TOvdeskProgram &P, TMainComposition &C) {
  TViewCtrlRow Row;
  Row.Name = TaskGridCtrlName;
  Row.PageIndex = pgGrid;
  Row.Commands = {{cmdNewTask, "ActionTaskList_NewTask"},
                  {2, "ActionTaskList_Edit"},
                  {3, "ActionTaskList_Delete"},
                  {5, "ActionTaskList_MoveUp"},
                  {6, "ActionTaskList_MoveDown"},
                  {cmdFollowSort, "ActionTaskList_FollowSort"},
                  {18, "ActionTaskList_ExpandAll"},
                  {19, "ActionTaskList_CollapseAll"},
                  {20, "ActionTaskList_AlwaysExpand"},
                  {cmdChangeStatus, "ActionTaskList_ChangeStatus"},
                  {45, "ActionTaskList_Duplicate"},
                  {cmdRollUpRecurrence, "ActionTaskList_RollUpRecurrenceTask"},
                  {cmdSetFollowByAnsi, "ActionTaskList_SetFollowByAnsi"},
                  {cmdTasksReport, "ActionTaskList_MakeTasksReport"},
                  {cmdPreviewMode, "ActionTaskList_PreviewMode"},
                  {cmdEditCFOptions, "ActionTaskList_EditCFEVOptions"},
                  {cmdMoveToArchive, "ActionTaskList_MoveToArchive"},
                  {cmdRestoreFromArchive, "ActionTaskList_RestoreFromArchive"},
                  {cmdSorting, "ActionTaskList_SortingMenu"},
                  {cmdSendTasks, "ActionTasklist_SendTask"},
                  {501, "ActionLayoutGridSelect"},
                  {502, "ActionLayoutGridSaveAs"},
                  {503, "ActionLayoutGridRemove"}};
  Row.Create = [&P, &C](TFrmMain &W) {
    auto *Parts = new TTaskListParts(P, "TaskListParts", W.pageGrid);
    protocol::TMemData &Data = P.Module().DataSets.qTaskList.Data();
    widgets::TDataSetTableModel &M = Parts->Model;
    M.AddColumn("DISP_PARENT", QObject::tr("Task Group")).Tag = tgcTaskGroup;
    M.AddColumn("NAME", QObject::tr("Name"));
    M.AddColumn("DISP_STATUS", QObject::tr("Status")).Tag = tgcStatus;
    M.AddColumn("PRIORITY", QObject::tr("Priority"));
    M.AddColumn("BEGIN_DATE", QObject::tr("Start Date")).Tag = tgcDate;
    M.AddColumn("END_DATE", QObject::tr("Finish Date")).Tag = tgcDate;
    M.AddColumn("DUE_DATE", QObject::tr("Due Date")).Tag = tgcDate;
    M.AddColumn("COMPLETE", QObject::tr("Complete"));
    M.AddColumn("DISP_OWNER", QObject::tr("Owner"));
    AddPreviewColumns(M);
    M.SetDataSet(&Data);
    auto *Grid = new widgets::TGridDataController(&M, Parts);
    auto *View = new widgets::TGridView(Grid, W.pageGrid);
    View->setObjectName("GridTasksTableView");
    View->setAccessibleName(QObject::tr("Task List"));
    W.pageGrid->setCentralWidget(View);
    View->SetColumnWidth(1, 240); // the name
    TOVTaskGridViewCtrl &V = Parts->Ctrl;
    SetUpTaskView(P, W, V, TaskGridCtrlName, Data);
    V.SetGridView(View);
    AddColumnPopupFilters(W, *Grid);
    V.SetStatusManager(&C.StatusManager());
    AddTaskViewMenus(W, V, C, "dxTaskList_ChangeStatus", "ActionTaskList_ChangeStatus",
                     "dxBarTaskList_PreviewMode", "ActionTaskList_PreviewMode", "Task List");
    AddNewTaskDropDown(W, "ActionTaskList_NewTask", "Task List");
    AddLayoutControls(W, V, C, true);
    return ComposeTaskView(V, View);
  };
  C.AddViewCtrl(std::move(Row));
}

using TTaskGroupParts = TTaskViewParts<widgets::TDataSetTreeModel, TOVTaskGroupCtrl>;

QMenu *MakeActionMenu(TFrmMain &W, const char *Name, const QString &Title,
                      std::initializer_list<const char *> Actions, QObject *Parent);

// The visible texts of the task list's group panel commands.
void SetTaskListGroupCaptions(TFrmMain &W) {
  const std::pair<const char *, const char *> Captions[] = {
      {"ActionTaskList_GroupSetFilter", QT_TRANSLATE_NOOP("TaskList", "Set Filter")},
      {"ActionTaskList_GroupClearFilterAll", QT_TRANSLATE_NOOP("TaskList", "Reset Filter")},
      {"ActionTaskList_GroupNew", QT_TRANSLATE_NOOP("TaskList", "New")},
      {"ActionTaskList_GroupEdit", QT_TRANSLATE_NOOP("TaskList", "Edit")},
      {"ActionTaskList_GroupDelete", QT_TRANSLATE_NOOP("TaskList", "Delete")},
      {"ActionTaskList_GroupMoveUp", QT_TRANSLATE_NOOP("TaskList", "Move Up")},
      {"ActionTaskList_GroupMoveDown", QT_TRANSLATE_NOOP("TaskList", "Move Down")},
      {"ActionTaskList_GroupExpandAll", QT_TRANSLATE_NOOP("TaskList", "Expand All")},
      {"ActionTaskList_GroupCollapseAll", QT_TRANSLATE_NOOP("TaskList", "Collapse All")},
      {"ActionTaskList_GroupRefresh", QT_TRANSLATE_NOOP("TaskList", "Refresh")},
      {"ActionTaskList_TaskGroup_SetFollowByAnsi",
       QT_TRANSLATE_NOOP("TaskList", "Sort alphabetically")},
      {"ActionTaskList_TaskGroup_DuplicateTasks",
       QT_TRANSLATE_NOOP("TaskList", "Duplicate task group...")},
      {"ActionTaskList_EditCFEVOptions_Group",
       QT_TRANSLATE_NOOP("TaskList", "Custom fields options")},
      {"ActionTaskList_TaskGroup_InsertDuplicateGroup",
       QT_TRANSLATE_NOOP("TaskList", "Insert copy of task group...")},
      {"ActionTaskList_TaskGroup_MoveToArchive", QT_TRANSLATE_NOOP("TaskList", "Move to archive")},
      {"ActionTaskList_TaskGroup_RestoreFromArchive",
       QT_TRANSLATE_NOOP("TaskList", "Restore from archive")}};
  for (const auto &[Name, Text] : Captions)
    if (QAction *A = W.Action(Name)) {
      A->setText(QCoreApplication::translate("TaskList", Text));
      A->setIconText(A->text());
    }
}

// One task-group panel: the tree in its dock (keeping the dock's tool bar),
// the group controller set up over the shared task-group dataset, and its
// record menu.
struct TGroupPanelSetup {
  QDockWidget *Dock;
  const char *PartsName, *TreeName, *CtrlName, *MenuName;
  QString Title;
  std::initializer_list<const char *> MenuActions;
};

std::pair<TTaskGroupParts *, widgets::TTreeList *> MakeGroupPanel(TOvdeskProgram &P, TFrmMain &W,
                                                                  const TGroupPanelSetup &S) {
  auto *Parts = new TTaskGroupParts(P, S.PartsName, S.Dock);
  protocol::TMemData &Data = P.Module().DataSets.qTaskFolders.Data();
  Parts->Model.AddColumn("NAME", QObject::tr("Name"));
  Parts->Model.AddColumn("SUBTASK_COUNT", QObject::tr("Task Count"));
  Parts->Model.SetDataSet(&Data);
  auto *Tree = new widgets::TTreeList(&Parts->Model, S.Dock);
  Tree->setObjectName(S.TreeName);
  Tree->setAccessibleName(S.Title);
  // The panel keeps its own tool bar above the tree.
  if (auto *Body = qobject_cast<QMainWindow *>(S.Dock->widget()))
    Body->setCentralWidget(Tree);
  else
    S.Dock->setWidget(Tree);
  Tree->SetColumnWidth(0, 160);
  TOVTaskGroupCtrl &G = Parts->Ctrl;
  SetUpTaskView(P, W, G, S.CtrlName, Data);
  G.SetTreeList(Tree);
  G.SetRootID(P.Module().GetRootTaskID());
  G.TreeHelper().SetPopupMenu(MakeActionMenu(W, S.MenuName, S.Title, S.MenuActions, Parts));
  return {Parts, Tree};
}

// The "Task List - Groups" panel beside the task list.
void RegisterTaskListGroups(TOvdeskProgram &P, TMainComposition &C) {
  TViewCtrlRow Row;
  Row.Name = TaskGroupCtrlName;
  Row.PageIndex = pgGrid;
  Row.Commands = {{cmdSetGroupFilter, "ActionTaskList_GroupSetFilter"},
                  {cmdClearGroupFilter, "ActionTaskList_GroupClearFilterAll"},
                  {cmdNewGroup, "ActionTaskList_GroupNew"},
                  {2, "ActionTaskList_GroupEdit"},
                  {3, "ActionTaskList_GroupDelete"},
                  {5, "ActionTaskList_GroupMoveUp"},
                  {6, "ActionTaskList_GroupMoveDown"},
                  {18, "ActionTaskList_GroupExpandAll"},
                  {19, "ActionTaskList_GroupCollapseAll"},
                  {44, "ActionTaskList_GroupRefresh"},
                  {cmdSetFollowByAnsi, "ActionTaskList_TaskGroup_SetFollowByAnsi"},
                  {cmdDuplicateTasks, "ActionTaskList_TaskGroup_DuplicateTasks"},
                  {cmdEditCFOptions, "ActionTaskList_EditCFEVOptions_Group"},
                  {cmdInsertDuplicateGroup, "ActionTaskList_TaskGroup_InsertDuplicateGroup"},
                  {cmdMoveToArchive, "ActionTaskList_TaskGroup_MoveToArchive"},
                  {cmdRestoreFromArchive, "ActionTaskList_TaskGroup_RestoreFromArchive"}};
  Row.Create = [&P, &C](TFrmMain &W) {
    SetTaskListGroupCaptions(W);
    const auto [Parts, Tree] = MakeGroupPanel(P, W,
                                              {W.dpTaskPhase,
                                               "TaskListGroupParts",
                                               "TaskFolderTree",
                                               TaskGroupCtrlName,
                                               "PopupMenu_TaskListGroup",
                                               QObject::tr("Task List - Groups"),
                                               {"ActionTaskList_GroupSetFilter",
                                                "ActionTaskList_GroupClearFilterAll",
                                                "-",
                                                "ActionTaskList_GroupNew",
                                                "ActionTaskList_GroupEdit",
                                                "ActionTaskList_GroupDelete",
                                                "-",
                                                "ActionTaskList_GroupMoveUp",
                                                "ActionTaskList_GroupMoveDown",
                                                "ActionTaskList_TaskGroup_SetFollowByAnsi",
                                                "-",
                                                "ActionTaskList_GroupExpandAll",
                                                "ActionTaskList_GroupCollapseAll",
                                                "ActionTaskList_GroupRefresh",
                                                "-",
                                                "ActionTaskList_TaskGroup_DuplicateTasks",
                                                "ActionTaskList_TaskGroup_InsertDuplicateGroup",
                                                "ActionTaskList_EditCFEVOptions_Group",
                                                "-",
                                                "ActionTaskList_TaskGroup_MoveToArchive",
                                                "ActionTaskList_TaskGroup_RestoreFromArchive"}});
    TOVTaskGroupCtrl &G = Parts->Ctrl;
    G.SetStatusManager(&C.StatusManager());
    BindTaskFilter(W, G);
    // Rows of the task list dropped on a group move there.
    if (TComposedCtrl *List = C.Find(TaskGridCtrlName))
      G.AcceptedDragSource = dynamic_cast<TOVBaseTaskViewCtrl *>(List->Ctrl);
    return ComposeTaskView(G, Tree);
  };
  C.AddViewCtrl(std::move(Row));
}

using TTaskTreeParts = TTaskViewParts<widgets::TDataSetTreeModel, TOVTreeViewCtrl>;

// The task tree's pop-up menus: its commands on a node, the column
// commands on the header.
void AddTaskTreeMenus(TFrmMain &W, widgets::TTreeList &Tree) {
  auto Menu = [&W](const char *Name, const QString &Text, const std::vector<const char *> &Items) {
    auto *M = new QMenu(&W);
    M->setObjectName(Name);
    M->setAccessibleName(Text);
    for (const char *Item : Items) {
      if (std::string(Item) == "-")
        M->addSeparator();
      else if (QAction *A = W.Action(Item))
        M->addAction(A);
    }
    return M;
  };
  QMenu *Nodes = Menu("Popup_TaskTree", QObject::tr("Task Tree"),
                      {"ActionTaskTree_NewTask",
                       "ActionTaskTree_NewFolder",
                       "ActionTaskTree_Edit",
                       "ActionTaskTree_Delete",
                       "-",
                       "ActionTaskTree_ChangeStatus",
                       "ActionTaskTree_Duplicate",
                       "ActionTaskTree_DuplicateTasks",
                       "ActionTaskTree_InsertDuplicateGroup",
                       "-",
                       "ActionTaskTree_MoveUp",
                       "ActionTaskTree_MoveDown",
                       "ActionTreeList_FollowSort",
                       "ActionTaskTree_SetFollowByAnsi",
                       "ActionTaskTree_SortingMenu",
                       "-",
                       "ActionTaskTree_GroupSetFilter",
                       "ActionTaskTree_ExpandAll",
                       "ActionTaskTree_CollapseAll",
                       "-",
                       "ActionTaskTree_MoveToArchive",
                       "ActionTaskTree_RestoreFromArchive",
                       "ActionTaskTree_RollUpRecurrenceTask",
                       "-",
                       "ActionTaskTree_SendTask",
                       "ActionTaskTree_MakeTasksReport",
                       "ActionTaskTree_EditCFEVOptions"});
  QMenu *Header = Menu("PopupMenu_TaskTreeHeader", QObject::tr("Task Tree columns"),
                       {"ActionBestFit", "ActionAutoWidth", "ActionFooter"});
  QObject::connect(&Tree, &widgets::TTreeList::ContextMenuRequested, Nodes,
                   [&W, Nodes](const widgets::TTreeHitInfo &, const QPoint &At) {
                     W.UpdateActions();
                     Nodes->popup(At);
                   });
  QObject::connect(&Tree, &widgets::TTreeList::HeaderContextMenuRequested, Header,
                   [&W, Header](int, const QPoint &At) {
                     W.UpdateActions();
                     Header->popup(At);
                   });
}

// The "Task Tree" page: groups and tasks in one tree.
void RegisterTaskTree(TOvdeskProgram &P, TMainComposition &C) {
  TViewCtrlRow Row;
  Row.Name = TreeViewCtrlName;
  Row.PageIndex = pgTreeView;
  Row.Commands = {{18, "ActionTaskTree_ExpandAll"},
                  {19, "ActionTaskTree_CollapseAll"},
                  {cmdNewGroup, "ActionTaskTree_NewFolder"},
                  {cmdNewTask, "ActionTaskTree_NewTask"},
                  {2, "ActionTaskTree_Edit"},
                  {3, "ActionTaskTree_Delete"},
                  {5, "ActionTaskTree_MoveUp"},
                  {6, "ActionTaskTree_MoveDown"},
                  {cmdFollowSort, "ActionTreeList_FollowSort"},
                  {cmdChangeStatus, "ActionTaskTree_ChangeStatus"},
                  {45, "ActionTaskTree_Duplicate"},
                  {cmdRollUpRecurrence, "ActionTaskTree_RollUpRecurrenceTask"},
                  {cmdSetFollowByAnsi, "ActionTaskTree_SetFollowByAnsi"},
                  {cmdDuplicateTasks, "ActionTaskTree_DuplicateTasks"},
                  {cmdTasksReport, "ActionTaskTree_MakeTasksReport"},
                  {cmdSetGroupFilter, "ActionTaskTree_GroupSetFilter"},
                  {cmdEditCFOptions, "ActionTaskTree_EditCFEVOptions"},
                  {cmdPreviewMode, "ActionTaskTree_PreviewMode"},
                  {cmdInsertDuplicateGroup, "ActionTaskTree_InsertDuplicateGroup"},
                  {cmdMoveToArchive, "ActionTaskTree_MoveToArchive"},
                  {cmdRestoreFromArchive, "ActionTaskTree_RestoreFromArchive"},
                  {cmdSorting, "ActionTaskTree_SortingMenu"},
                  {cmdSendTasks, "ActionTaskTree_SendTask"},
                  {501, "ActionLayoutTreeSelect"},
                  {502, "ActionLayoutTreeSaveAs"},
                  {503, "ActionLayoutTreeRemove"}};
  Row.Create = [&P, &C](TFrmMain &W) {
    auto *Parts = new TTaskTreeParts(P, "TaskTreeParts", W.pageTreeView);
    protocol::TMemData &Data = P.Module().DataSets.qTaskTree.Data();
    widgets::TDataSetTreeModel &M = Parts->Model;
    M.AddColumn("NAME", QObject::tr("Name"));
    M.AddColumn("DISP_STATUS", QObject::tr("Status"));
    M.AddColumn("PRIORITY", QObject::tr("Priority"));
    M.AddColumn("DUE_DATE", QObject::tr("Due Date"));
    M.AddColumn("COMPLETE", QObject::tr("Complete"));
    AddPreviewColumns(M);
    M.SetDataSet(&Data);
    auto *Tree = new widgets::TTreeList(&M, W.pageTreeView);
    Tree->setObjectName("TaskTreeView");
    Tree->setAccessibleName(QObject::tr("Task Tree"));
    W.pageTreeView->setCentralWidget(Tree);
    Tree->SetColumnWidth(0, 300); // the name, below its groups
    TOVTreeViewCtrl &V = Parts->Ctrl;
    SetUpTaskView(P, W, V, TreeViewCtrlName, Data);
    V.SetTreeList(Tree);
    V.SetRootID(P.Module().GetRootTaskID());
    V.SetStatusManager(&C.StatusManager());
    BindTaskFilter(W, V);
    AddTaskViewMenus(W, V, C, "dxTaskTree_ChangeStatus", "ActionTaskTree_ChangeStatus",
                     "dxBarSubItem_TaskTree_PreviewMode", "ActionTaskTree_PreviewMode",
                     "Task Tree");
    AddNewTaskDropDown(W, "ActionTaskTree_NewTask", "Task Tree");
    AddNewTaskDropDown(W, "ActionCalendarView_NewTask", "Calendar");
    AddLayoutControls(W, V, C, false);
    AddTaskTreeMenus(W, *Tree);
    return ComposeTaskView(V, Tree);
  };
  C.AddViewCtrl(std::move(Row));
}

// The calendar's events: a child of its scheduler, so that the scheduler,
// which reads it to the end, goes first.
class TCalendarStorageHolder : public QObject {
public:
  using QObject::QObject;
  widgets::TSchedulerStorage Storage;
};

// The calendar's controller, kept by the page; made before the scheduler,
// it goes first and unbinds from a live scheduler.
class TCalendarParts : public QObject {
public:
  TCalendarParts(TOvdeskProgram &P, QObject *Parent)
      : QObject(Parent), Ctrl(P.Module(), P.Controllers(), P.UI()) {
    setObjectName("CalendarParts");
  }
  TOVCalendarViewCtrl Ctrl;
};

// The visible texts of the calendar's own commands.
void SetCalendarCaptions(TFrmMain &W) {
  const std::pair<const char *, const char *> Captions[] = {
      {"ActionCalendarViewDay", QT_TRANSLATE_NOOP("Calendar", "Day View")},
      {"ActionCalendarViewWeek", QT_TRANSLATE_NOOP("Calendar", "Week View")},
      {"ActionCalendarViewWeeks", QT_TRANSLATE_NOOP("Calendar", "Month View")},
      {"ActionCalendarViewYear", QT_TRANSLATE_NOOP("Calendar", "Year View")},
      {"ActionCalendarViewTimeGrid", QT_TRANSLATE_NOOP("Calendar", "Time Grid View")},
      {"ActionCalendar_GotoToday", QT_TRANSLATE_NOOP("Calendar", "Goto Today")},
      {"ActionCalendar_GotoThisDay", QT_TRANSLATE_NOOP("Calendar", "Goto This Day")},
      {"ActionCalendar_GotoDate", QT_TRANSLATE_NOOP("Calendar", "Goto Date...")},
      {"ActionCalendar_TimeScale5", QT_TRANSLATE_NOOP("Calendar", "5 min")},
      {"ActionCalendar_TimeScale6", QT_TRANSLATE_NOOP("Calendar", "6 min")},
      {"ActionCalendar_TimeScale10", QT_TRANSLATE_NOOP("Calendar", "10 min")},
      {"ActionCalendar_TimeScale15", QT_TRANSLATE_NOOP("Calendar", "15 min")},
      {"ActionCalendar_TimeScale30", QT_TRANSLATE_NOOP("Calendar", "30 min")},
      {"ActionCalendar_TimeScale60", QT_TRANSLATE_NOOP("Calendar", "60 min")},
      {"ActionCalendar_TimeGridScale", QT_TRANSLATE_NOOP("Calendar", "Time Grid Scale")},
      {"ActionCalendar_TimeScale", QT_TRANSLATE_NOOP("Calendar", "Time Scale")},
      {"ActionCalendarView_ReorderResources",
       QT_TRANSLATE_NOOP("Calendar", "Manage calendar resources")},
      {"ActionCalendar_GroupByResources", QT_TRANSLATE_NOOP("Calendar", "Group by resources")},
      {"ActionCalendarView_ChangeStatus", QT_TRANSLATE_NOOP("Calendar", "Change Status")},
      {"ActionCalendarView_RollUpRecurrenceTask",
       QT_TRANSLATE_NOOP("Calendar", "Roll up recurrence task")},
      {"ActionCalendarView_MakeTasksReport", QT_TRANSLATE_NOOP("Calendar", "Print task(s)...")},
      {"ActionCalendarView_EditCFEVOptions",
       QT_TRANSLATE_NOOP("Calendar", "Custom fields options")},
      {"ActionCalendarView_MoveToArchive", QT_TRANSLATE_NOOP("Calendar", "Move to archive")},
      {"ActionCalendarView_RestoreFromArchive",
       QT_TRANSLATE_NOOP("Calendar", "Restore from archive")},
      {"ActionCalendarView_SendTask", QT_TRANSLATE_NOOP("Calendar", "Sending task(s) by Email...")},
      // The group panel's commands.
      {"ActionCalendarView_GroupSetFilter", QT_TRANSLATE_NOOP("Calendar", "Set Filter")},
      {"ActionCalendarView_GroupClearFilterAll", QT_TRANSLATE_NOOP("Calendar", "Reset Filter")},
      {"ActionCalendarView_GroupNew", QT_TRANSLATE_NOOP("Calendar", "New")},
      {"ActionCalendarView_GroupEdit", QT_TRANSLATE_NOOP("Calendar", "Edit")},
      {"ActionCalendarView_GroupDelete", QT_TRANSLATE_NOOP("Calendar", "Delete")},
      {"ActionCalendarView_GroupMoveUp", QT_TRANSLATE_NOOP("Calendar", "Move Up")},
      {"ActionCalendarView_GroupMoveDown", QT_TRANSLATE_NOOP("Calendar", "Move Down")},
      {"ActionCalendar_GroupExpandAll", QT_TRANSLATE_NOOP("Calendar", "Expand All")},
      {"ActionCalendar_GroupCollapseAll", QT_TRANSLATE_NOOP("Calendar", "Collapse All")},
      {"ActionCalendarView_GroupRefresh", QT_TRANSLATE_NOOP("Calendar", "Refresh")},
      {"ActionCalendarView_TaskGroup_SetFollowByAnsi",
       QT_TRANSLATE_NOOP("Calendar", "Sort alphabetically")},
      {"ActionCalendarView_TaskGroup_DuplicateTasks",
       QT_TRANSLATE_NOOP("Calendar", "Duplicate task group...")},
      {"ActionCalendarView_EditCFEVOptions_Group",
       QT_TRANSLATE_NOOP("Calendar", "Custom fields options")},
      {"ActionCalendarView_TaskGroup_InsertDuplicateGroup",
       QT_TRANSLATE_NOOP("Calendar", "Insert copy of task group...")},
      {"ActionCalendarView_TaskGroup_MoveToArchive",
       QT_TRANSLATE_NOOP("Calendar", "Move to archive")},
      {"ActionCalendarView_TaskGroup_RestoreFromArchive",
       QT_TRANSLATE_NOOP("Calendar", "Restore from archive")}};
  for (const auto &[Name, Text] : Captions)
    if (QAction *A = W.Action(Name)) {
      A->setText(QCoreApplication::translate("Calendar", Text));
      A->setIconText(A->text());
    }
}

// A menu of the window's actions by name ("-" a separator), kept by Parent.
QMenu *MakeActionMenu(TFrmMain &W, const char *Name, const QString &Title,
                      std::initializer_list<const char *> Actions, QObject *Parent) {
  auto *M = new QMenu(&W);
  M->setObjectName(Name);
  M->setTitle(Title);
  M->setAccessibleName(Title);
  QObject::connect(Parent, &QObject::destroyed, M, &QObject::deleteLater);
  for (const char *A : Actions)
    if (std::string_view(A) == "-")
      M->addSeparator();
    else if (QAction *Act = W.Action(A))
      M->addAction(Act);
  return M;
}

// The scheduler's three context menus: over an event, over the day view's
// time ruler and over the rest of the content.
void MakeCalendarMenus(TFrmMain &W, TOVCalendarViewCtrl &V, QObject *Parts) {
  V.SetEventPopupMenu(MakeActionMenu(
      W, "PopupMenu_CalendarEvent", QObject::tr("Calendar - Task"),
      {"ActionCalendarView_EditTask", "ActionCalendarView_DeleteTask", "-",
       "ActionCalendarView_ChangeStatus", "ActionCalendarView_Duplicate",
       "ActionCalendarView_RollUpRecurrenceTask", "ActionCalendarView_EditCFEVOptions",
       "ActionCalendarView_MakeTasksReport", "-", "ActionCalendarView_MoveToArchive",
       "ActionCalendarView_RestoreFromArchive", "ActionCalendarView_SendTask"},
      Parts));
  V.SetTimeRulerPopupMenu(MakeActionMenu(
      W, "PopupMenu_CalendarTimeRuler", QObject::tr("Calendar - Time Scale"),
      {"ActionCalendar_TimeScale5", "ActionCalendar_TimeScale6", "ActionCalendar_TimeScale10",
       "ActionCalendar_TimeScale15", "ActionCalendar_TimeScale30", "ActionCalendar_TimeScale60"},
      Parts));
  V.SetContentPopupMenu(MakeActionMenu(
      W, "PopupMenu_CalendarContent", QObject::tr("Calendar"),
      {"ActionCalendarView_NewTask", "-", "ActionCalendar_GotoToday", "ActionCalendar_GotoThisDay",
       "ActionCalendar_GotoDate", "-", "ActionCalendarViewDay", "ActionCalendarViewWeek",
       "ActionCalendarViewWeeks", "ActionCalendarViewYear", "ActionCalendarViewTimeGrid", "-",
       "ActionCalendar_GroupByResources"},
      Parts));
  // The time-scale actions show which one is in force.
  for (const char *Name :
       {"ActionCalendar_TimeScale5", "ActionCalendar_TimeScale6", "ActionCalendar_TimeScale10",
        "ActionCalendar_TimeScale15", "ActionCalendar_TimeScale30", "ActionCalendar_TimeScale60",
        "ActionCalendar_GroupByResources"})
    if (QAction *A = W.Action(Name))
      A->setCheckable(true);
}

// The second row of the calendar page's tool bars.
QToolBar *MakeCalendarScalesBar(TFrmMain &W) {
  QMainWindow *Page = W.pageCalendar;
  auto *Bar = new QToolBar(QObject::tr("Calendar - Scales"), Page);
  Bar->setObjectName("Calendar Scales");
  Bar->setAccessibleName(Bar->windowTitle());
  Page->addToolBarBreak(Qt::TopToolBarArea);
  Page->addToolBar(Qt::TopToolBarArea, Bar);
  for (const char *Name : {"ActionCalendar_GroupByResources", "ActionCalendar_GotoDate"})
    if (QAction *A = W.Action(Name))
      Bar->addAction(A);
  Bar->addSeparator();
  return Bar;
}

void RegisterCalendarGroups(TOvdeskProgram &P, TMainComposition &C);

// The "Calendar" page: the scheduler with the date navigator beside it.
void RegisterCalendar(TOvdeskProgram &P, TMainComposition &C) {
  TViewCtrlRow Row;
  Row.Name = CalendarCtrlName;
  Row.PageIndex = pgCalendar;
  Row.Commands = {{cmdNewTask, "ActionCalendarView_NewTask"},
                  {2, "ActionCalendarView_EditTask"},
                  {3, "ActionCalendarView_DeleteTask"},
                  {cmdCalendarViewDay, "ActionCalendarViewDay"},
                  {cmdCalendarViewWeek, "ActionCalendarViewWeek"},
                  {cmdCalendarViewWeeks, "ActionCalendarViewWeeks"},
                  {cmdCalendarViewYear, "ActionCalendarViewYear"},
                  {cmdCalendarViewTimeGrid, "ActionCalendarViewTimeGrid"},
                  {cmdCalendarGotoToday, "ActionCalendar_GotoToday"},
                  {cmdCalendarGotoThisDay, "ActionCalendar_GotoThisDay"},
                  {cmdCalendarGotoDate, "ActionCalendar_GotoDate"},
                  {cmdCalendarTimeScale5, "ActionCalendar_TimeScale5"},
                  {cmdCalendarTimeScale5 + 1, "ActionCalendar_TimeScale6"},
                  {cmdCalendarTimeScale5 + 2, "ActionCalendar_TimeScale10"},
                  {cmdCalendarTimeScale5 + 3, "ActionCalendar_TimeScale15"},
                  {cmdCalendarTimeScale5 + 4, "ActionCalendar_TimeScale30"},
                  {cmdCalendarTimeScale60, "ActionCalendar_TimeScale60"},
                  {cmdCalendarTimeGridScale, "ActionCalendar_TimeGridScale"},
                  {cmdCalendarTimeScale, "ActionCalendar_TimeScale"},
                  {cmdCalendarReorderResources, "ActionCalendarView_ReorderResources"},
                  {cmdCalendarGroupByResources, "ActionCalendar_GroupByResources"},
                  {cmdChangeStatus, "ActionCalendarView_ChangeStatus"},
                  {45, "ActionCalendarView_Duplicate"},
                  {cmdRollUpRecurrence, "ActionCalendarView_RollUpRecurrenceTask"},
                  {cmdTasksReport, "ActionCalendarView_MakeTasksReport"},
                  {cmdEditCFOptions, "ActionCalendarView_EditCFEVOptions"},
                  {cmdMoveToArchive, "ActionCalendarView_MoveToArchive"},
                  {cmdRestoreFromArchive, "ActionCalendarView_RestoreFromArchive"},
                  {cmdSendTasks, "ActionCalendarView_SendTask"}};
  Row.Create = [&P, &C](TFrmMain &W) {
    SetCalendarCaptions(W);
    auto *Parts = new TCalendarParts(P, W.pageCalendar);
    protocol::TMemData &Data = P.Module().DataSets.qCalendar.Data();
    auto *Holder = new TCalendarStorageHolder;
    auto *Scheduler = new widgets::TScheduler(&Holder->Storage, W.pageCalendar);
    Holder->setParent(Scheduler);
    Scheduler->setObjectName("Scheduler");
    Scheduler->setAccessibleName(QObject::tr("Calendar"));
    W.pageCalendar->setCentralWidget(Scheduler);
    // The page's own settings: the week view, by resource, one a page.
    Scheduler->SetActiveView(widgets::TSchedulerViewKind::vkWeek);
    Scheduler->SetGroupingKind(3);
    Scheduler->SetResourcesPerPage(1);
    Scheduler->SetTimeGridUnits(3, 1);
    // Priorities first, then the information pictures.
    if (Tdm_service *S = dm_service())
      Scheduler->SetImages(QList<QIcon>(S->imgCalendar.begin(), S->imgCalendar.end()));
    auto *Nav = new widgets::TDateNavigator(W.dpDate);
    Nav->setObjectName("DateNavigator");
    Nav->setAccessibleName(QObject::tr("Calendar - Date Navigator"));
    if (auto *Body = qobject_cast<QMainWindow *>(W.dpDate->widget()))
      Body->setCentralWidget(Nav);
    TOVCalendarViewCtrl &V = Parts->Ctrl;
    SetUpTaskView(P, W, V, CalendarCtrlName, Data);
    V.SetResourceMemData(&P.Module().DataSets.qCalendarResource.Data());
    V.SetResourceOrderMemData(&P.Module().DataSets.CEResourceCheckList.Data());
    V.SetStatusManager(&C.StatusManager());
    V.SetScheduler(Scheduler);
    V.SetDateNavigator(Nav);
    if (Tdm_service *S = dm_service())
      V.InfoImageCount = std::max(0, int(S->imgCalendar.size()) - CalendarPriorityImageCount);
    MakeCalendarMenus(W, V, Parts);
    // Days, weeks, month, year and time grid: one checked at a time, on
    // Ctrl+1 to Ctrl+5.
    auto *Views = new QActionGroup(Parts);
    Views->setExclusive(true);
    const char *ViewActions[] = {"ActionCalendarViewDay", "ActionCalendarViewWeek",
                                 "ActionCalendarViewWeeks", "ActionCalendarViewYear",
                                 "ActionCalendarViewTimeGrid"};
    for (int I = 0; I < 5; ++I)
      if (QAction *A = W.Action(ViewActions[I])) {
        A->setCheckable(true);
        A->setShortcut(QKeySequence(Qt::CTRL | (Qt::Key_1 + I)));
        Views->addAction(A);
      }
    // The scale pickers and the resource edit have a row of their own: on
    // the view bar they would hide behind its extension arrow.
    if (auto *Bar = MakeCalendarScalesBar(W)) {
      auto *Scale = new QComboBox(Bar);
      Scale->setObjectName("cbCalendarTimeScale");
      Scale->setAccessibleName(QObject::tr("Time Scale"));
      Bar->addWidget(Scale);
      V.SetTimeScaleCombo(Scale);
      auto *GridScale = new QComboBox(Bar);
      GridScale->setObjectName("cbCalendarTimeGridScale");
      GridScale->setAccessibleName(QObject::tr("Time Grid Scale"));
      Bar->addWidget(GridScale);
      V.SetTimeGridScaleCombo(GridScale);
      V.SetGroupByResourcesItem(Bar);
      // Wide enough for a few names; the full list is its hint.
      if (widgets::TPopupEdit *Edit = V.ResourceEdit())
        Edit->setMaximumWidth(320);
    }
    return ComposeTaskView(V, Scheduler);
  };
  C.AddViewCtrl(std::move(Row));
  RegisterCalendarGroups(P, C);
}

// The "Calendar - Groups" panel: the calendar's own task-group tree.
void RegisterCalendarGroups(TOvdeskProgram &P, TMainComposition &C) {
  TViewCtrlRow Row;
  Row.Name = TaskGroupCalendarCtrlName;
  Row.PageIndex = pgCalendar;
  Row.Commands = {{cmdSetGroupFilter, "ActionCalendarView_GroupSetFilter"},
                  {cmdClearGroupFilter, "ActionCalendarView_GroupClearFilterAll"},
                  {cmdNewGroup, "ActionCalendarView_GroupNew"},
                  {2, "ActionCalendarView_GroupEdit"},
                  {3, "ActionCalendarView_GroupDelete"},
                  {5, "ActionCalendarView_GroupMoveUp"},
                  {6, "ActionCalendarView_GroupMoveDown"},
                  {18, "ActionCalendar_GroupExpandAll"},
                  {19, "ActionCalendar_GroupCollapseAll"},
                  {44, "ActionCalendarView_GroupRefresh"},
                  {cmdSetFollowByAnsi, "ActionCalendarView_TaskGroup_SetFollowByAnsi"},
                  {cmdDuplicateTasks, "ActionCalendarView_TaskGroup_DuplicateTasks"},
                  {cmdEditCFOptions, "ActionCalendarView_EditCFEVOptions_Group"},
                  {cmdInsertDuplicateGroup, "ActionCalendarView_TaskGroup_InsertDuplicateGroup"},
                  {cmdMoveToArchive, "ActionCalendarView_TaskGroup_MoveToArchive"},
                  {cmdRestoreFromArchive, "ActionCalendarView_TaskGroup_RestoreFromArchive"}};
  Row.Create = [&P, &C](TFrmMain &W) {
    const auto [Parts, Tree] =
        MakeGroupPanel(P, W,
                       {W.dpCalendarView_TaskGroups,
                        "CalendarGroupParts",
                        "CalendarView_TaskGroupsTree",
                        TaskGroupCalendarCtrlName,
                        "PopupMenu_CalendarView_TaskGroup",
                        QObject::tr("Calendar - Groups"),
                        {"ActionCalendarView_GroupSetFilter",
                         "ActionCalendarView_GroupClearFilterAll",
                         "-",
                         "ActionCalendarView_GroupNew",
                         "ActionCalendarView_GroupEdit",
                         "ActionCalendarView_GroupDelete",
                         "-",
                         "ActionCalendarView_GroupMoveUp",
                         "ActionCalendarView_GroupMoveDown",
                         "ActionCalendarView_TaskGroup_SetFollowByAnsi",
                         "-",
                         "ActionCalendar_GroupExpandAll",
                         "ActionCalendar_GroupCollapseAll",
                         "ActionCalendarView_GroupRefresh",
                         "-",
                         "ActionCalendarView_TaskGroup_DuplicateTasks",
                         "ActionCalendarView_TaskGroup_InsertDuplicateGroup",
                         "ActionCalendarView_EditCFEVOptions_Group",
                         "-",
                         "ActionCalendarView_TaskGroup_MoveToArchive",
                         "ActionCalendarView_TaskGroup_RestoreFromArchive"}});
    TOVTaskGroupCtrl &G = Parts->Ctrl;
    // Events of the calendar dropped on a group move there, and a new task
    // of the calendar goes into the focused group (not the root).
    if (TComposedCtrl *Cal = C.Find(CalendarCtrlName))
      if (auto *V = dynamic_cast<TOVCalendarViewCtrl *>(Cal->Ctrl)) {
        G.AcceptedDragSource = V;
        QPointer<TTaskGroupParts> Groups(Parts);
        V->OnGetTaskGroup = [Groups]() -> int32_t {
          if (!Groups)
            return 0;
          const int32_t ID = Groups->Ctrl.GetFocusedID();
          return ID > 0 && ID != Groups->Ctrl.GetRootID() ? ID : 0;
        };
      }
    return ComposeTaskView(G, Tree);
  };
  C.AddViewCtrl(std::move(Row));
}

void RegisterTaskGroupPicker(TOvdeskProgram &P, TMainComposition &) {
  TFrmOutlookImportOptions::PickerFactory = [&P](QWidget *Parent) {
    return std::unique_ptr<TTaskGroupPicker>(std::make_unique<TPopupTaskGroupPicker>(P, Parent));
  };
}

// The two imports of the File menu and what reports need of this client.
void RegisterImportsAndReports(TOvdeskProgram &P, TMainComposition &C) {
  TFrmMain &W = *P.Window();
  W.Hooks.ImportTLXML = [&P](const std::string &File) {
    RunGuarded([&] {
      TImportTLXML Import(P.Module(), P.UI());
      Import.XMLDoc = &P.Module().xml;
      Import.EventManager = &P.Session().GetEventManager();
      Import.CurrentUserID = P.Session().CurrentUserID();
      Import.ImportFile(File);
    });
  };
  W.Hooks.ImportOutlook = [&P, &C, &W] {
    RunGuarded([&] {
      RunMailItemsImport(
          &W, MailItemsImportSession(P.Module(), P.UI(), P.Session().GetEventManager(),
                                     &C.StatusManager(), P.Session().CurrentUserID(), P.Props()));
    });
  };
  C.AddStep(6, [&P, &W] {
    TReportContext R;
    R.Module = &P.Module();
    R.UI = &P.UI();
    if (auto *Parts = W.findChild<TFilterPanelParts *>("FilterPanelParts"))
      R.CFManager = &Parts->CustomFields.CFManager();
    R.Events = &P.Session().GetEventManager();
    R.XSLTFolder = P.Props().XSLTFolder();
    SetReportContext(R);
  });
}

// The parts of a panel: made before its grid, they go before it, so the
// controller unbinds from a live view.
template <typename TCtrl> class TPanelParts : public QObject {
public:
  TPanelParts(TOvdeskProgram &P, const char *Name, QObject *Parent)
      : QObject(Parent), Ctrl(P.Module(), P.Controllers(), P.UI()) {
    setObjectName(Name);
  }
  widgets::TDataSetTableModel Model;
  widgets::TGridDataController Grid{&Model};
  TCtrl Ctrl;
};

TComposedCtrl ComposePanel(TOVBaseTGViewCtrl &V) {
  TComposedCtrl Out;
  Out.Ctrl = &V;
  Out.SqlBacked = true;
  Out.TGView = true;
  Out.SetRefreshHold = [&V](bool Hold) { V.SetRefreshLocked(Hold); };
  Out.QueueRefresh = [&V] { V.QueueRefresh(); };
  Out.SetAutoWidthAction = [&V](TCommandAction *A) { V.SetAutoWidthAction(A); };
  return Out;
}

// The "Roles" panel of the resource list page, following the resource
// list's focus and taking its drags, and the "Permissions" panel of every
// page, following the active task view.
void RegisterRightsPanels(TOvdeskProgram &P, TMainComposition &C) {
  TViewCtrlRow Roles;
  Roles.Name = "RolesCtrl";
  Roles.PageIndex = pgResource;
  Roles.Commands = {{1, "ActionResourceList_NewRole"},
                    {2, "ActionResourceList_EditRole"},
                    {3, "ActionResourceList_DeleteRole"}};
  Roles.Create = [&P, &C](TFrmMain &W) {
    auto *Parts = new TPanelParts<TOVRoleViewCtrl>(P, "RolesPanelParts", W.dpRoles);
    AddRoleColumns(Parts->Model);
    Parts->Model.SetDataSet(Parts->Ctrl.MemData());
    auto *View = new widgets::TGridView(&Parts->Grid, W.dpRoles);
    View->setObjectName("GridRolesTableView");
    View->setAccessibleName(QObject::tr("Roles"));
    View->SetGroupByBoxVisible(false);
    View->setContextMenuPolicy(Qt::ActionsContextMenu);
    for (const char *Name : {"ActionResourceList_NewRole", "ActionResourceList_EditRole",
                             "ActionResourceList_DeleteRole"})
      if (QAction *A = W.Action(Name))
        View->addAction(A);
    W.dpRoles->setWidget(View);
    TOVRoleViewCtrl &R = Parts->Ctrl;
    R.SetName("RolesCtrl");
    R.SetGridView(View);
    R.SetSession(&P.Session());
    R.SetDockPanel(W.dpRoles);
    if (TComposedCtrl *List = C.Find(ResourceListCtrlName))
      R.SetDragSource(dynamic_cast<TOVBaseTGViewCtrl *>(List->Ctrl));
    return ComposePanel(R);
  };
  C.AddViewCtrl(std::move(Roles));

  TViewCtrlRow Grants;
  Grants.Name = "GrantsCtrl";
  Grants.PageIndex = -1;
  Grants.Commands = {{cmdGrantsByParent, "ActionGrants_ByParent"},
                     {cmdGrantsAllow, "ActionGrants_Grant"},
                     {cmdGrantsDeny, "ActionGrants_Revoke"}};
  Grants.Create = [&P](TFrmMain &W) {
    auto *Parts = new TPanelParts<TOVGrantViewCtrl>(P, "GrantsPanelParts", W.DPTaskGrants);
    AddGrantColumns(Parts->Model);
    SetGrantGridOrder(Parts->Grid);
    Parts->Model.SetDataSet(Parts->Ctrl.MemData());
    auto *Box = new QWidget(W.DPTaskGrants);
    auto *Layout = new QVBoxLayout(Box);
    Layout->setContentsMargins(2, 2, 2, 2);
    auto *Caption = new QLabel(Box);
    Caption->setObjectName("ePermissionsCaption");
    Caption->setAccessibleName(QObject::tr("Permissions of"));
    QFont Bold = Caption->font();
    Bold.setBold(true);
    Caption->setFont(Bold);
    Layout->addWidget(Caption);
    auto *View = new widgets::TGridView(&Parts->Grid, Box);
    View->setObjectName("gridGrantsTableView");
    View->setAccessibleName(QObject::tr("Permissions"));
    View->SetGroupByBoxVisible(false);
    View->setContextMenuPolicy(Qt::ActionsContextMenu);
    for (const char *Name : {"ActionGrants_ByParent", "ActionGrants_Grant", "ActionGrants_Revoke"})
      if (QAction *A = W.Action(Name))
        View->addAction(A);
    Layout->addWidget(View, 1);
    W.DPTaskGrants->setWidget(Box);
    TOVGrantViewCtrl &G = Parts->Ctrl;
    G.SetName("GrantsCtrl");
    G.SetGridView(View);
    G.SetSession(&P.Session());
    G.SetAppProperties(&P.Props());
    G.SetCaptionControl(Caption);
    G.SetDockPanel(W.DPTaskGrants);
    return ComposePanel(G);
  };
  C.AddViewCtrl(std::move(Grants));
}

// The "Charts" panel: the chart of the task view focused last, its value
// and summary-kind combos in the panel's tool bar, its caption over it.
class TChartParts : public QObject {
public:
  TChartParts(TOvdeskProgram &P, QObject *Parent)
      : QObject(Parent), Ctrl(P.Module(), P.Controllers(), P.UI()) {
    setObjectName("ChartParts");
  }
  TOVChartCtrl Ctrl;
};

// A combo of the panel that follows its command's visibility and state.
QComboBox *AddChartCombo(TFrmMain &W, QWidget *Parent, const char *Name, const QString &Label,
                         const char *Action) {
  auto *Combo = new QComboBox(Parent);
  Combo->setObjectName(Name);
  Combo->setAccessibleName(Label);
  Combo->setToolTip(Label);
  Combo->setMinimumContentsLength(8);
  Combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  if (QAction *A = W.Action(Action)) {
    auto Follow = [A, Combo] {
      Combo->setVisible(A->isVisible());
      Combo->setEnabled(A->isEnabled());
    };
    QObject::connect(A, &QAction::changed, Combo, Follow);
    Follow();
  }
  return Combo;
}

void RegisterChart(TOvdeskProgram &P, TMainComposition &C) {
  TViewCtrlRow Row;
  Row.Name = "ChartCtrl";
  Row.Commands = {{31, "ActionChart_Print"},
                  {32, "ActionChart_Preview"},
                  {cmdChartFieldCombo1, "ActionChart_FieldCombo1"},
                  {cmdChartFieldCombo2, "ActionChart_FieldCombo2"},
                  {cmdChartSumKind1, "ActionChart_SumKind1"},
                  {cmdChartSumKind2, "ActionChart_SumKind2"}};
  Row.Create = [&P, &C](TFrmMain &W) {
    auto *Parts = new TChartParts(P, W.dpChart);
    auto *Body = qobject_cast<QMainWindow *>(W.dpChart->widget());
    auto *Panel = new QWidget(Body);
    auto *Box = new QVBoxLayout(Panel);
    Box->setContentsMargins(0, 0, 0, 0);
    auto *Caption = new QLabel(Panel);
    Caption->setObjectName("eChartCaption");
    Caption->setAccessibleName(QObject::tr("Chart caption"));
    Caption->hide(); // shown for a task tree's group
    auto *Fields = new QHBoxLayout;
    Fields->setContentsMargins(4, 2, 4, 0);
    QComboBox *Field1 = AddChartCombo(W, Panel, "dxBar_ChartField1", QObject::tr("First field"),
                                      "ActionChart_FieldCombo1");
    QComboBox *Field2 = AddChartCombo(W, Panel, "dxBar_ChartField2", QObject::tr("Second field"),
                                      "ActionChart_FieldCombo2");
    QComboBox *SumKind = AddChartCombo(W, Panel, "dxBar_ChartSumKind1", QObject::tr("Summary kind"),
                                       "ActionChart_SumKind1");
    for (QComboBox *Combo : {Field1, Field2, SumKind})
      Fields->addWidget(Combo, 1);
    auto *View = new TOVChartView(Panel);
    View->setObjectName("gridChart_View");
    Box->addLayout(Fields);
    Box->addWidget(Caption);
    Box->addWidget(View, 1);
    Body->setCentralWidget(Panel);
    TOVChartCtrl &Chart = Parts->Ctrl;
    Chart.SetName("ChartCtrl");
    Chart.SetDockPanel(W.dpChart);
    Chart.SetCaptionControl(Caption);
    Chart.SetStatusManager(&C.StatusManager());
    Chart.SetAppProperties(&P.Props());
    if (auto *Filter = W.findChild<TFilterPanelParts *>("FilterPanelParts"))
      Chart.SetCFManager(&Filter->CustomFields.CFManager());
    Chart.SetChartView(View);
    Chart.SetValueCombo1(Field1);
    Chart.SetValueCombo2(Field2);
    Chart.SetSummaryKindCombo(SumKind);
    TComposedCtrl Out;
    Out.Ctrl = &Chart;
    Out.SqlBacked = true;
    Out.SetRefreshHold = [&Chart](bool Hold) { Chart.SetRefreshLocked(Hold); };
    Out.QueueRefresh = [&Chart] { Chart.QueueRefresh(); };
    return Out;
  };
  C.AddViewCtrl(std::move(Row));
}

} // namespace

// The notification list and the reminder window (RegisterNotifyEvents.cpp).
void RegisterNotificationsAndReminder(TOvdeskProgram &P, TMainComposition &C);

// client/app/RegisterTaskPanels.cpp: assignments, attachments and history;
// note and comments.
void RegisterTaskPanels(TOvdeskProgram &P, TMainComposition &C);
void RegisterTextPanels(TOvdeskProgram &P, TMainComposition &C);
// client/app/RegisterWorkflow.cpp: the change log and the workflow editor.
void RegisterWorkflow(TOvdeskProgram &P, TMainComposition &C);
// client/app/RegisterLayouts.cpp: the layouts of the task list and tree.
void RegisterLayouts(TOvdeskProgram &P, TMainComposition &C);
// client/app/RegisterPrintLinks.cpp: Print and Print Preview of the panels.
void RegisterPrintLinks(TOvdeskProgram &P, TMainComposition &C);

// The composition's table: each view's issue adds one entry here that
// registers its controller rows (TMainComposition::AddViewCtrl, in the
// order of the window's table), its build steps (AddStep) and its hooks
// on the window and the session.
const std::vector<TRegistration> &Registrations() {
  static const std::vector<TRegistration> Table{
      RegisterFilterPanel,
      RegisterWorkflow,
      RegisterLayouts,
      RegisterResourceList,
      RegisterTaskList,
      RegisterTaskListGroups,
      RegisterRightsPanels,
      RegisterTaskPanels,
      RegisterTaskTree,
      RegisterCalendar,
      RegisterTextPanels,
      RegisterChart,
      RegisterNotificationsAndReminder,
      RegisterTaskGroupPicker,
      RegisterImportsAndReports,
      RegisterPrintLinks,
  };
  return Table;
}

} // namespace zel::client
