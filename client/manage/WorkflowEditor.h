// The "Edit Workflow" window: workflows left (TOVStatusGroupsCtrl), the
// statuses of the focused workflow right (TOVWorkFlowCtrl), each list with
// New, Edit, Delete, Move up and Move down through the record dialogs.
// ShowWorkflowEditor runs it modally with every other view locked against
// refreshing, and afterwards refreshes them all in one batch that also
// reloads every status into qWorkflow. Main thread only.
#pragma once

#include "client/ui/FrmBase.h"
#include "client/views/BaseTGViewCtrl.h"

#include <QPointer>

#include <map>
#include <memory>

class QSplitter;
class QTimer;
class QToolBar;
class QWidget;

namespace zel::widgets {
class TDataSetTableModel;
class TGridDataController;
class TGridView;
} // namespace zel::widgets

namespace zel::client {

class TFrmEditWorkflow;
class TOVStatusManager;

// Workflows ("status_groups"); its focus change is event 48.
class TOVStatusGroupsCtrl : public TOVBaseTGViewCtrl {
public:
  TOVStatusGroupsCtrl(Tdm_bridge_client &Module, TBaseSimpleViewCtrlManager &Manager,
                      TConnectionUI &UI, QObject *Owner = nullptr);
  std::string ClassName() const override { return "TOVStatusGroupsCtrl"; }
  TBusEventKind GetChangeEventKind() const override { return ekStatusGroupDeleted; }
  std::unique_ptr<TOVRecordEditor> CreateEditForm() override;
  void SwapFollow(int32_t ID1, int32_t ID2) override;
  // Binds the window's five workflow actions and its workflow grid
  // (nullptr unbinds).
  void SetViewForm(TFrmEditWorkflow *Form);
  TFrmEditWorkflow *ViewForm() const { return FForm; }

private:
  QPointer<TFrmEditWorkflow> FForm;
};

// Statuses ("statuses") of the workflow its master focuses.
class TOVWorkFlowCtrl : public TOVBaseTGViewCtrl {
public:
  // Creates and owns the window and binds the five status actions.
  TOVWorkFlowCtrl(Tdm_bridge_client &Module, TBaseSimpleViewCtrlManager &Manager, TConnectionUI &UI,
                  QObject *Owner = nullptr);
  ~TOVWorkFlowCtrl() override;
  std::string ClassName() const override { return "TOVWorkFlowCtrl"; }
  TBusEventKind GetChangeEventKind() const override { return ekStatusDeleted; }
  std::unique_ptr<TOVRecordEditor> CreateEditForm() override;
  void PrepareEditForm(TOVRecordEditor &Editor) override;
  void PrepareQuery() override;
  void SwapFollow(int32_t ID1, int32_t ID2) override;
  TFrmEditWorkflow *ViewForm() const { return FForm.get(); }

  // The workflow list the window shows; ShowWorkflowEditor unlocks it.
  void SetGroupsCtrl(TOVStatusGroupsCtrl *Ctrl);
  // Runs the window. While it is open only the two lists refresh; after
  // it closes every view refreshes in one batch with "select * from
  // mv_statuses order by follow" as "statuses" into qWorkflow. The other
  // views are unlocked again however the window or a batch ends.
  void ShowWorkflowEditor();
  // The status model reloaded after the window closed (not owned; nullptr:
  // none).
  void SetStatusManager(TOVStatusManager *Manager) { FStatusManager = Manager; }

protected:
  // The window's modal run; tests replace it.
  virtual void ExecForm();

private:
  TBaseSimpleViewCtrlManager &FViews;
  TOVStatusManager *FStatusManager = nullptr;
  std::unique_ptr<TFrmEditWorkflow> FForm;
  QPointer<TOVStatusGroupsCtrl> FGroups;
};

class TFrmEditWorkflow : public TFrmBase {
  Q_OBJECT

public:
  explicit TFrmEditWorkflow(QWidget *Parent = nullptr);
  ~TFrmEditWorkflow() override;

  // The actions' names: "New Status" ... "Workflow move down".
  QAction *Action(const QString &Name) const;
  // Binds the five actions starting at First to commands 1, 2, 3, 5, 6
  // of Ctrl (nullptr unbinds).
  void BindActions(int First, TOVBaseViewCtrl *Ctrl);

  QWidget *pGroups = nullptr;
  QSplitter *Splitter = nullptr;
  QToolBar *ToolBar = nullptr;
  widgets::TGridView *gridWorkflowListTableView = nullptr;
  widgets::TGridView *gridWorkflowTableView = nullptr;
  std::unique_ptr<widgets::TDataSetTableModel> GroupsModel, StatusModel;
  std::unique_ptr<widgets::TGridDataController> GroupsGrid, StatusGrid;

private:
  void FormStorageRestorePlacement();
  void FormStorageSavePlacement();
  void UpdateActions();
  QTimer *FUpdateTimer = nullptr;
  std::vector<QAction *> FActions;
  std::vector<std::unique_ptr<TCommandAction>> FCommands; // one per action
  std::vector<QPointer<TOVBaseViewCtrl>> FBound;          // the controller of each action
};

} // namespace zel::client
