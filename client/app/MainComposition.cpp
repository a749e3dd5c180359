#include "client/app/MainComposition.h"
#include "client/app/SessionParts.h"

#include "client/connection/RunGuarded.h"
#include "client/core/EventKinds.h"
#include "client/core/Settings.h"
#include "client/ui/DmService.h"
#include "client/ui/GlobalHotKeys.h"
#include "client/ui/StatusFillers.h"

#include <QApplication>

#include <algorithm>
#include <stdexcept>

namespace zel::client {

namespace {

// Runs Work; Finally runs whether it threw or not, and the first error goes on.
template <class W, class F> void WithFinally(W &&Work, F &&Finally) {
  const std::string Error = GuardedError(Work);
  Finally();
  if (!Error.empty())
    throw std::runtime_error(Error);
}

} // namespace

const TFilterPageBinding *FilterPageBinding(int Page) {
  static const TFilterPageBinding Bindings[3] = {
      {{{1, "ActionTaskListFilter_Apply"},
        {7, "ActionTaskListFilter_AutoApply"},
        {2, "ActionTaskListFilter_Clear"},
        {3, "ActionTaskList_FilterNew"},
        {4, "ActionTaskList_FilterDelete"},
        {5, "ActionTaskList_FilterSaveAs"}},
       "dxTaskList_FilterSaveAsMenu",
       "dxBarImageCombo_TaskListFilters",
       "vgFilterTaskList",
       "TaskGroupCtrl",
       "ActionTasklist_FilterActiveCheck",
       "ActionTaskList_FilterClearForce",
       "lTaskListFilter_DispText",
       "pGridFilterSum"},
      {{{1, "ActionTaskTree_FilterApply"},
        {7, "ActionTaskTreeFilter_AutoApply"},
        {2, "ActionTaskTree_FilterClear"},
        {3, "ActionTaskTree_FilterNew"},
        {4, "ActionTaskTree_FilterDelete"},
        {5, "ActionTaskTree_FilterSaveAs"}},
       "dxTaskTree_FilterSaveAsMenu",
       "dxBarImageCombo_TaskTreeFilters",
       "vgTaskTreeFilters",
       TreeViewCtrlName,
       "ActionTaskTree_FilterActiveCheck",
       "ActionTaskTree_FilterClearForce",
       "lTaskTreeFilter_DispText",
       "pTaskTree_FilterDisp"},
      {{{1, "ActionCalendar_FilterApply"},
        {7, "ActionCalendarFilter_AutoApply"},
        {2, "ActionCalendar_FilterClear"},
        {3, "ActionCalendar_FilterNew"},
        {4, "ActionCalendar_FilterDelete"},
        {5, "ActionCalendar_FilterSaveAs"}},
       "dxCalendarView_FilterSaveAsMenu",
       "dxBarImageCombo_CalendarFilters",
       "vgFiltersCalendar",
       "TaskGroupCtrl_CV",
       "ActionCalendarView_FilterActiveCheck",
       "ActionCalendarView_FilterClearForce",
       "lCalendarView_FilterDispText",
       "pCalendarView_FilterDispText"},
  };
  return Page >= 0 && Page < 3 ? &Bindings[Page] : nullptr;
}

TMainComposition::TMainComposition(Tdm_prop &Session, Tdm_bridge_client &Module, TConnectionUI &UI,
                                   TBaseSimpleViewCtrlManager &Controllers, TFrmMain &Window)
    : FSession(Session), FModule(Module), FUI(UI), FControllers(Controllers), FWindow(Window) {
  Session.Hooks.SetTitle = [this](const std::string &Title) {
    FWindow.setWindowTitle(QString::fromStdString(Title));
  };
  Session.Hooks.GatePages = [this](bool IsAdmin) {
    FWindow.pcViews->setTabEnabled(pgResource, IsAdmin);
    const int Tag = std::abs(FWindow.dpRoles->property("tag").toInt());
    FWindow.dpRoles->setProperty("tag", IsAdmin ? Tag : -Tag);
  };
}

TMainComposition::~TMainComposition() {
  FWindow.OnPageChanging = nullptr;
  FSession.Hooks.SetTitle = nullptr;
  FSession.Hooks.GatePages = nullptr;
  FSession.Properties().SetAMHotKeys(nullptr);
}

void TMainComposition::AddStep(int Number, std::function<void()> Step) {
  FSteps.emplace(Number, std::move(Step));
}

void TMainComposition::RunSteps(int Number) {
  const auto [From, To] = FSteps.equal_range(Number);
  for (auto It = From; It != To; ++It)
    It->second();
}

TComposedCtrl *TMainComposition::Find(const std::string &Name) {
  for (auto &[N, C] : FComposed)
    if (N == Name)
      return &C;
  return nullptr;
}

TComposedCtrl *TMainComposition::GetPageViewCtrl(int Index) {
  static const char *Names[] = {TaskGridCtrlName, TreeViewCtrlName, CalendarCtrlName,
                                ResourceListCtrlName};
  return Index >= 0 && Index < 4 ? Find(Names[Index]) : nullptr;
}

int TMainComposition::PageIndexOf(QMainWindow *Page) const {
  for (int I = 0; I < 4; ++I)
    if (FWindow.Page(I) == Page)
      return I;
  return -1;
}

void TMainComposition::CreateControllers() {
  for (const TViewCtrlRow &Row : FRows) {
    if (!Row.Create)
      continue;
    TComposedCtrl C = Row.Create(FWindow);
    if (!C.Ctrl)
      continue;
    FSession.AttachViewCtrl(*C.Ctrl);
    for (const auto &[ID, Action] : Row.Commands)
      C.Ctrl->Commands().SetAction(ID, FWindow.Command(Action));
    C.Ctrl->SetActivePageIndex(Row.PageIndex);
    FComposed.emplace_back(Row.Name, C);
    if (Row.FirstRefresh && C.QueueRefresh)
      C.QueueRefresh();
  }
}

void TMainComposition::BuildMainWindow() {
  // 1. The title; the wait pop-up until step 22.
  FSession.UpdateTitle();
  FUI.ShowWaitMessage(LoadingDataText);
  WithFinally(
      [this] {
        // 2. The status model and what shows it.
        FStatusManager.Reload(FModule.DataSets.qStatusGroups.Data(),
                              FModule.DataSets.qWorkflow.Data());
        FillStatusLists(FStatusManager, *FWindow.PopupMenu_WorkflowNewTask);
        // 3. The placement file; the page change runs in a batch.
        FWindow.SetPlacementFile(FSession.Properties().DskFolder() + "FrmMain.dsk");
        FWindow.OnPageChanging = [this](QMainWindow *P) { PageChanging(P); };
        for (int Step = 4; Step <= 8; ++Step)
          RunSteps(Step);
        // 9. The controllers of the table, in order.
        RunSteps(9);
        CreateControllers();
        for (int Step = 10; Step <= 12; ++Step)
          RunSteps(Step);
        // 13. What an administrator may see.
        const bool Admin = FSession.CurrentUserIsAdmin();
        FWindow.pcViews->setTabEnabled(pgResource, Admin);
        const int Tag = std::abs(FWindow.dpRoles->property("tag").toInt());
        FWindow.dpRoles->setProperty("tag", Admin ? Tag : -Tag);
        // 14. The page stored at the last end; the resource list only for
        // an administrator.
        int Active = 0;
        {
          TSettings Dsk(FWindow.PlacementFile());
          Active = static_cast<int>(Dsk.ReadInteger("General", "ActivePageIndex", 0));
        }
        if (Active < 0 || Active > pgResource || (Active == pgResource && !Admin))
          Active = pgGrid;
        FWindow.ShowPage(Active);
        // 15. Global hot keys: restore, hide, new task.
        TOVAppPropertiesMng &Props = FSession.Properties();
        FHotKeys = std::make_unique<TGlobalHotKeys>();
        bool HotKeysOn = false;
        // An unreadable hot-key file is shown, and the build goes on.
        const std::string HotKeyError = GuardedError([&] {
          HotKeysOn = RegisterGlobalHotKeys(
              Props, *FHotKeys, [this] { RunGuarded([this] { FWindow.ActionRestoreExecute(); }); },
              [this] { RunGuarded([this] { FWindow.ActionMinimizeExecute(); }); },
              [this] { RunGuarded([this] { FWindow.ActionGeneralNewTaskExecute(); }); });
        });
        if (!HotKeyError.empty())
          ShowGuardedError(HotKeyError);
        else if (!HotKeysOn)
          FWindow.ShowNotice(QApplication::translate("TFrmMain", HotKeysOffText));
        // 16. The options take effect now and on every change.
        Props.OnChange = [this](TOVAppPropertiesMng &) { FSession.ApplyOptions(); };
        FSession.ApplyOptions();
        // 17. The current user's own record.
        TCommandAction *EditUser = FWindow.Command("ActionEditCurrentUser");
        EditUser->OnExecute = [this](TCommandAction &) {
          if (EditCurrentUser)
            EditCurrentUser();
        };
        EditUser->OnUpdate = [this](TCommandAction &A) {
          FSession.UpdateLoggedInAction(A);
          A.Enabled = A.Enabled && bool(EditCurrentUser);
        };
        // 18. Built: page changes release the refreshes from now on.
        FWindow.SetBuilding(false);
        // 19. The placement; its failure is its own.
        RunGuarded([this] { FWindow.RestorePlacement(); });
        // 20 and 21. The first batch and the notification check.
        FirstBatch();
      },
      // 22. The wait pop-up level is closed in every case.
      [this] { FUI.HideWaitMessage(); });
  RunSteps(23);
  RunSteps(24);
  // 25. The task of this start's own switch.
  FWindow.OpenTaskByID(0);
}

void TMainComposition::FirstBatch() {
  FNotifyExists = false;
  FModule.BeginPacket();
  WithFinally(
      [this] {
        SwitchPage(FWindow.Page(FWindow.ActivePageIndex()));
        if (TComposedCtrl *R = Find(ReminderCtrlName)) {
          if (R->SetRefreshHold)
            R->SetRefreshHold(false);
          if (R->SetCheckEnabled)
            R->SetCheckEnabled(true);
          if (R->QueueRefresh)
            R->QueueRefresh();
        }
        if (TComposedCtrl *N = Find(NotifyEventsCtrlName))
          if (N->SetCheckEnabled)
            N->SetCheckEnabled(true);
        FModule.GetCurrentCommand().AddSQL(
            "select first 1 id from events_resources where id_resource = " +
                std::to_string(FSession.CurrentUserID()) + " and is_new=1 and is_reading=0",
            nullptr, CheckNotifyExistsName);
        FModule.ExecutePacket();
        if (Filter.UpdateFilterText)
          Filter.UpdateFilterText();
        protocol::TMemData &D = FModule.ResultByName(CheckNotifyExistsName);
        D.First();
        FNotifyExists = !D.Eof();
      },
      [this] { FModule.EndPacket(); });
  if (FNotifyExists) {
    // The notification list posts its check in a batch of its own, sent
    // as it is (no recalculation rides along).
    FModule.BeginPacket();
    WithFinally(
        [this] {
          if (TComposedCtrl *N = Find(NotifyEventsCtrlName))
            if (N->PostCheck)
              N->PostCheck();
          FModule.dbc.PacketBuilder().SendPacket();
        },
        [this] { FModule.EndPacket(); });
  }
  FSession.SetupPeriodicQueries();
}

void TMainComposition::PageChanging(QMainWindow *NewPage) {
  if (!NewPage)
    return;
  FModule.BeginPacket();
  WithFinally(
      [&] {
        SwitchPage(NewPage);
        FModule.ExecutePacket();
      },
      [this] { FModule.EndPacket(); });
}

void TMainComposition::SwitchPage(QMainWindow *Page) {
  if (!Page)
    return;
  const int Index = PageIndexOf(Page);
  TComposedCtrl *C = GetPageViewCtrl(Index);
  // 1. The shared actions of a grid or tree view.
  if (C && C->TGView) {
    if (C->SetAutoWidthAction)
      C->SetAutoWidthAction(FWindow.Command("ActionAutoWidth"));
    for (const auto &[ID, Name] :
         std::vector<std::pair<int32_t, const char *>>{{31, "ActionPrint"},
                                                       {32, "ActionPrintPreview"},
                                                       {210, "ActionExportViewToExcel"},
                                                       {211, "ActionExportViewToHTML"},
                                                       {46, "ActionRecordView"}})
      C->Ctrl->Commands().SetAction(ID, FWindow.Command(Name));
  }
  // 2. Nothing refreshes while the page changes.
  auto Held = [](const std::string &Name, const TComposedCtrl &X) {
    return (X.SqlBacked || Name == ReminderCtrlName) && X.SetRefreshHold;
  };
  for (auto &[Name, X] : FComposed)
    if (Held(Name, X))
      X.SetRefreshHold(true);
  // 3. The filter panel, the drag source and the focus events in one
  // bracket of the bus.
  TOVEventManager &Bus = FSession.GetEventManager();
  {
    TOVEventBracket Bracket(Bus);
    TComposedCtrl *RA = Find(AssignmentsCtrlName);
    if (RA && RA->SetTaskDragSource)
      RA->SetTaskDragSource(nullptr);
    BindFilterToView(C);
    if (C && C->TaskView) {
      if (RA && RA->SetTaskDragSource)
        RA->SetTaskDragSource(C->ViewControl ? C->ViewControl() : nullptr);
      if (C->SetAutoWidthAction)
        C->SetAutoWidthAction(FWindow.Command("ActionAutoWidth"));
      for (const auto &[ID, Name] :
           std::vector<std::pair<int32_t, const char *>>{{14, "ActionTask_PriorityUp"},
                                                         {15, "ActionTask_PriorityDown"},
                                                         {44, "ActionCommonRefresh"},
                                                         {25, "ActionFooter"},
                                                         {27, "ActionBestFit"}})
        C->Ctrl->Commands().SetAction(ID, FWindow.Command(Name));
      if (C->SetNewTaskMenu)
        C->SetNewTaskMenu(FWindow.PopupMenu_WorkflowNewTask);
      if (C->FocusedRecordChanged)
        C->FocusedRecordChanged();
    } else {
      Bus.PostEvent(ekFocusedTaskChanged, int32_t(-1));
      Bus.PostEvent(ekFocusedRecordChanged, int32_t(-1));
    }
    if (C && Index == pgResource)
      Bus.PostEvent(ekResourceFocusChanged, C->Ctrl);
    else
      Bus.PostEvent(ekResourceFocusChanged, int32_t(-1));
  }
  // 4. The refreshes go on once the window is built.
  if (!FWindow.Building())
    for (auto &[Name, X] : FComposed)
      if (X.SqlBacked && X.SetRefreshHold && Name != ReminderCtrlName && Name != WorkflowCtrlName &&
          Name != StatusGroupCtrlName)
        X.SetRefreshHold(false);
  // 5. Every controller hears the change.
  const int Current = FWindow.ActivePageIndex();
  const uint64_t Generation = FControllers.Generation();
  for (TBaseSimpleViewCtrl *Ctrl : FControllers.Snapshot())
    if (FControllers.IsLiveSince(Ctrl, Generation))
      Ctrl->PageChanging(Current, Index);
  // 6. The reminder last.
  if (!FWindow.Building())
    if (TComposedCtrl *R = Find(ReminderCtrlName))
      if (R->SetRefreshHold)
        R->SetRefreshHold(false);
}

void TMainComposition::BindFilterToView(TComposedCtrl *C) {
  const bool Task = C && C->TaskView;
  const TFilterPageBinding *Binding =
      Task ? FilterPageBinding(C->Ctrl->ActivePageIndex()) : nullptr;
  if (Task && Filter.ClearBinding)
    Filter.ClearBinding();
  if (Filter.Ctrl) {
    // Commands 1 to 5 and 7 go to the page's filter actions, or to none.
    for (int32_t ID : {1, 2, 3, 4, 5, 7}) {
      TCommandAction *A = nullptr;
      if (Binding)
        for (const auto &[BID, Name] : Binding->Commands)
          if (BID == ID)
            A = FWindow.Command(Name);
      Filter.Ctrl->Commands().SetAction(ID, A);
    }
    if (Binding) {
      Filter.Ctrl->Commands().SetAction(9, FWindow.Command(Binding->ActiveCheck));
      Filter.Ctrl->Commands().SetAction(8, FWindow.Command(Binding->ClearForce));
    }
    Filter.Ctrl->SetActivePageIndex(Task ? C->Ctrl->ActivePageIndex() : -1);
  }
  if (Filter.Bind)
    Filter.Bind(Task ? C : nullptr, Binding);
  if (Task && Filter.UpdateFilterText)
    Filter.UpdateFilterText();
}

} // namespace zel::client
