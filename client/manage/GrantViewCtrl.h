// TOVGrantViewCtrl: the "Permissions" panel. For the task or task group
// focused in the active task view it lists every role (personal roles
// after the others) with its five rights there: view, create, edit,
// delete and setting permissions, each 0 "Deny(By Parent)", 1 "Allow(By
// Parent)", 2 "Deny" or 3 "Allow" as the database computes them. Cells
// are selected like a spreadsheet's (rows times columns); commands 201
// (back to inherited), 202 (allow) and 203 (deny) write the explicit rows
// of "task_ag" for the selected cells in one batch that starts with the
// server's check that the user may change rights there. The panel is
// empty unless the user may. Main thread only.
#pragma once

#include "client/views/BaseTGViewCtrl.h"

#include <QIcon>

#include <set>

namespace zel::widgets {
class TDataSetTableModel;
}

namespace zel::client {

class Tdm_prop;
class TOVAppPropertiesMng;

inline constexpr int32_t cmdGrantsByParent = 201, cmdGrantsAllow = 202, cmdGrantsDeny = 203;

// The values of a right cell.
enum TGrantRight : int {
  grDenyByParent = 0,
  grAllowByParent = 1,
  grDeny = 2,
  grAllow = 3,
};

// The picture and the text of a right value (0 to 3); a null icon and an
// empty text for any other value.
QIcon GrantRightIcon(int Right);
QString GrantRightText(int Right);

// The permissions panel's columns on Model: NAME ("Roles"), then G_VIEW,
// G_CREATE, G_EDIT, G_DELETE and G_EDITGRANT with Tags 5, 1, 2, 3, 4
// (the access types), hidden IS_DEFAULT and AG_FLAG. For a grid sorted by
// IS_DEFAULT, then NAME (SetGrantGridOrder).
void AddGrantColumns(widgets::TDataSetTableModel &Model);
void SetGrantGridOrder(widgets::TGridDataController &Grid);

class TOVGrantViewCtrl : public TOVBaseTGViewCtrl {
public:
  // Selects from "access_groups" into the module's qGrants, follows event
  // 34 (the active task view's focus), reloads on events 1 to 6, 28, 29,
  // 30 and 33 of the master task, and registers commands 201 to 203.
  TOVGrantViewCtrl(Tdm_bridge_client &Module, TBaseSimpleViewCtrlManager &Manager,
                   TConnectionUI &UI, QObject *Owner = nullptr);
  ~TOVGrantViewCtrl() override;
  std::string ClassName() const override { return "TOVGrantViewCtrl"; }

  // The hub whose user's role is never restricted by the user (not owned;
  // nullptr: no own role).
  void SetSession(const Tdm_prop *Hub) { FSession = Hub; }
  // Archive mode hides and disables the three commands (not owned;
  // nullptr: never archive mode).
  void SetAppProperties(const TOVAppPropertiesMng *Props) { FProps = Props; }

  // --- cells ---
  // Tag of the focused column (1 to 5), -1 without a grid, data or
  // focused right column.
  int FocusedColumnTag() const;
  // The focused cell's value (0 to 3); -1 without a focused row whose id
  // is above 0, without a focused right column, or for a null value.
  int FocusedCellRight();
  // Selected columns times selected rows; 0 without grid, data or
  // selected rows.
  int SelectedCellCount();
  // Model columns of the right cells (the ones with a Tag).
  int FocusedColumn() const { return FFocusedColumn; }
  const std::set<int> &SelectedColumns() const { return FSelectedColumns; }
  // Focuses a right column of the focused row; Extend selects the columns
  // from the anchor to it, Add adds it to the selected ones, else it is
  // the only one. Nothing for a column without a Tag.
  void FocusColumn(int Column, bool Extend = false, bool Add = false);

  // Allow (IsData 1) or deny (0) every selected cell on TaskID (see the
  // header comment); a refused batch propagates its exception.
  void SetTaskRights(int32_t TaskID, int IsData);

  // Commands 201 to 203.
  void ActionClearExecute(TCommandAction &A);
  void ActionAllowExecute(TCommandAction &A);
  void ActionDenyExecute(TCommandAction &A);
  void ActionClearUpdate(TCommandAction &A);
  void ActionAllowUpdate(TCommandAction &A);
  void ActionDenyUpdate(TCommandAction &A);

  // --- overrides ---
  TBusEventKind GetChangeEventKind() const override { return ekGrantsChanged; }
  // A master task is set (id 0 or above).
  void CanExecuteActions(bool &Allow) override;
  // The base refresh; then the create column shows for a task group (or
  // without a master task) and hides for a task.
  void RefreshData() override;
  void PrepareQuery() override;
  void ViewKeyDown(int Key, Qt::KeyboardModifiers Modifiers, bool &Handled) override;
  void ViewAttached() override;

private:
  // Whether a role may be allowed or denied by this user (not the
  // administrators', not the user's own, not role 3).
  bool MayRestrict(int32_t Role) const;
  bool IsArchive() const;
  int64_t OwnRoleID() const;
  // The master view's value of the master task; null without one.
  protocol::TFieldValue MasterValue(const std::string &Field) const;
  // Right columns in the order shown.
  std::vector<int> RightColumnsShown() const;
  int CellRight(int32_t Role, int Column) const;
  bool Guards(TCommandAction *A, bool &Any);
  void CommonUpdate(TCommandAction &A, int Excluded);
  void AllowOrDeny(int IsData, int Excluded);
  void AddDelete(int32_t TaskID, int32_t Role, int Tag);
  void PostGrantsChanged(int32_t TaskID);

  const Tdm_prop *FSession = nullptr;
  const TOVAppPropertiesMng *FProps = nullptr;
  int FFocusedColumn = -1, FAnchorColumn = -1;
  std::set<int> FSelectedColumns;
  QPointer<QObject> FPressWatcher; // on the grid's viewport
};

} // namespace zel::client
