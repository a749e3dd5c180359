// The resource picker: a check list of resources with quick-selection
// buttons, the drop-down of the task editor's field of resources to remind.
// Main thread only.
#pragma once

#include "client/filters/FilterDataObjects.h"
#include "client/ui/FrmBaseEdit.h"
#include "protocol/TableCheckData.h"

#include <cstdint>
#include <string>
#include <vector>

class QListWidget;
class QToolButton;

namespace zel::client {

struct TResourceCheckListItem {
  int64_t Id = 0;
  std::string Name;
  bool IsAssigned = false; // among the task's assignments
  bool Checked = false;
};

// The picker's value: its items in order, the current user and the task's
// owner. Its text is the checked names in list order joined by ",".
class TEditResourceCheckListDataObject : public IOVDataObjectToString {
public:
  int64_t CurrentUserID = -1;
  int64_t OwnerID = -1;

  TResourceCheckListItem &AddItem(int64_t Id, const std::string &Name, bool IsAssigned);
  void Clear() { FItems.clear(); }
  int Count() const { return int(FItems.size()); }
  // Nullptr outside the list.
  TResourceCheckListItem *Items(int Index);
  const TResourceCheckListItem *Items(int Index) const;
  // The first item of that id, nullptr when none.
  TResourceCheckListItem *ItemOf(int64_t Id);
  const TResourceCheckListItem *ItemOf(int64_t Id) const;
  bool NoneChecked() const;
  bool HasAssignments() const;
  // Nothing for an id of no item.
  void SetChecked(int64_t Id, bool Checked);
  void SetAssigned(int64_t Id, bool Assigned);
  std::string ToString() const override;

  // Brings the items in line with the task editor's assignments table
  // (cell 1 the name, cell 2 the id, the check: assigned) before the
  // picker opens: a row past the items adds one (an id that is not a
  // number gives -1), the row of an existing item updates only its
  // IsAssigned; then the owner and the current user are set.
  void SyncWithAssignments(const protocol::TTableCheckData &Assignments, int64_t Owner,
                           int64_t CurrentUser);

private:
  std::vector<TResourceCheckListItem> FItems;
};

class TFrmEditResourceCheckList : public TFrmBaseEdit {
  Q_OBJECT

public:
  // The quick-selection commands; the value is each action's tag.
  enum TSelect : int { slAll = 1, slNone = 2, slOwner = 3, slCurrentUser = 4, slAssigned = 5 };

  explicit TFrmEditResourceCheckList(QWidget *Parent = nullptr);
  ~TFrmEditResourceCheckList() override;

  QListWidget *lbResources = nullptr;
  QAction *ActionSelectAll = nullptr;
  QAction *ActionUnSelectAll = nullptr;
  QAction *ActionSelectOwner = nullptr;
  QAction *ActionSelectCurrentUser = nullptr;
  QAction *ActionSelectAssignRes = nullptr;

  // Runs the command of that tag on the list; marks the dialog modified
  // when a check changed.
  void Select(int Tag);

protected:
  void ClearControls() override;
  void LoadControls() override;
  void StoreControls() override;

private:
  TEditResourceCheckListDataObject *Object() const {
    return static_cast<TEditResourceCheckListDataObject *>(DataObject);
  }
  void UpdateActions();
  bool FFilling = false;
};

} // namespace zel::client
