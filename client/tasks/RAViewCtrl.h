// TOVRAViewCtrl: the "Resource Assignment" panel, the resources with a
// check telling whether each is assigned to the task focused in the active
// task view (ekFocusedTaskChanged). A click on the check, Space, or a drop
// of tasks from the active task view assigns or unassigns in one batch.
// Main thread only.
#pragma once

#include "client/views/ResourceViewCtrl.h"

#include <QPointer>

namespace zel::client {

class TOVAppPropertiesMng;

inline constexpr const char *AssignResultName = "AssigneResource";

// The resources of a task after a change, in the calendar's resource-id
// form: Old (ids separated by "," or ";") with IDs appended when missing
// (Add) or with IDs removed.
std::string ChangedResourceList(const std::string &Old, const std::vector<int32_t> &IDs, bool Add);

class TOVRAViewCtrl : public TOVResourceViewCtrl {
public:
  // Settings (ArchiveMode) must outlive the controller.
  TOVRAViewCtrl(Tdm_bridge_client &Module, TBaseSimpleViewCtrlManager &Manager, TConnectionUI &UI,
                const TOVAppPropertiesMng &Settings, QObject *Owner = nullptr);
  std::string ClassName() const override { return "TOVRAViewCtrl"; }

  // The active task view's control: only its drags are taken. Not owned.
  void SetTaskDragSourceView(QWidget *View) { FTaskDragSourceView = View; }
  QWidget *TaskDragSourceView() const { return FTaskDragSourceView; }

  // Assigns (Add) or unassigns every resource of ResourceIDs to every task
  // of TaskIDs in a batch of its own; nothing with an empty list or in
  // archive mode. Refused tasks give one information box. A failed batch
  // propagates.
  void ChangeAssignments(const std::vector<int32_t> &TaskIDs,
                         const std::vector<int32_t> &ResourceIDs, bool Add);
  // TaskIDs: none for the master view's selection (else its focused task);
  // ResourceIDs: none for this view's selection (else its focused row);
  // State: -1 reads the focused row's is_assigned, 1 removes, anything else
  // adds.
  void ToggleAssignment(std::vector<int32_t> TaskIDs, std::vector<int32_t> ResourceIDs, int State);

  // --- overrides ---
  void PrepareQuery() override;
  void CanExecuteActions(bool &Allow) override { (void)Allow; }
  void ActionNewUpdate(TCommandAction &A) override;
  void ActionEditUpdate(TCommandAction &A) override;
  void ActionDeleteUpdate(TCommandAction &A) override;
  void CheckColumnClick(const std::string &ColumnName) override;
  void ViewKeyDown(int Key, Qt::KeyboardModifiers Modifiers, bool &Handled) override;
  void ViewAttached() override;
  bool ViewDragOver(const QMimeData *Data) override;
  void ViewDragDrop(const QMimeData *Data) override { (void)Data; }
  // Drops onto the record Record of the grid (-1: none).
  void DropOnRecord(const QMimeData *Data, int Record);

private:
  bool IsAdmin() const;
  bool FromTaskView(const QMimeData *Data) const;
  TOVBaseViewCtrl *MasterView() const;

  const TOVAppPropertiesMng &FSettings;
  QPointer<QWidget> FTaskDragSourceView;
  QMetaObject::Connection FDropConnection;
};

} // namespace zel::client
