// TOVRoleViewCtrl: the "Roles" panel of the resource list page. It lists
// the roles that are not personal roles, each with a mark ("IS_LINK")
// saying whether the resource focused in the resource list belongs to it,
// and changes memberships: a click in the mark's cell or Space flips them,
// resources dragged out of the resource list and dropped on a role join
// it. New, Edit and Delete (commands 1, 2, 3) run on the role itself
// through the database role dialog; role 3 is neither edited nor deleted.
// Only administrators may run any of it. Main thread only.
#pragma once

#include "client/views/BaseTGViewCtrl.h"

namespace zel::widgets {
class TDataSetTableModel;
}

namespace zel::client {

class Tdm_prop;

// The database's built-in role, which no one edits, deletes or restricts.
inline constexpr int32_t BuiltInRoleID = 3;

// The roles panel's columns on Model: the membership mark IS_LINK ("...")
// and NAME, nothing edited in place.
void AddRoleColumns(widgets::TDataSetTableModel &Model);

class TOVRoleViewCtrl : public TOVBaseTGViewCtrl {
public:
  // Selects from "mv_access_groups" (table "access_groups", deletes through
  // "SP_ROLE_delete") into the module's qAG, follows event 32 (the
  // resource list's focus), reloads on events 28, 29 and 30, and on 1, 2
  // and 3 of the master resource.
  TOVRoleViewCtrl(Tdm_bridge_client &Module, TBaseSimpleViewCtrlManager &Manager, TConnectionUI &UI,
                  QObject *Owner = nullptr);
  std::string ClassName() const override { return "TOVRoleViewCtrl"; }

  // The hub whose user's administrator flag gates the commands (not
  // owned; nullptr: every command is refused).
  void SetSession(const Tdm_prop *Hub) { FSession = Hub; }
  // The only controller whose drags a role takes (the resource list; not
  // owned, cleared when it is destroyed).
  void SetDragSource(TOVBaseTGViewCtrl *Source) { FDragSource = Source; }

  // The ids whose membership a flip changes: the master view's selected
  // resources, then the master resource itself (when set).
  void GetLinkResourceIDs(std::vector<int32_t> &IDs);
  // Flag 1 links, 0 unlinks, -1 flips against the focused role's mark.
  // Roles null: the selected roles with the focused one; Resources null:
  // GetLinkResourceIDs. Nothing without a bound grid, a master resource or
  // an administrator logged in.
  // One batch with a "sp_process_link_rr" call per resource and role and
  // events 2 and 29 for each; a refused batch propagates its exception.
  void LinkResources(const std::vector<int32_t> *Roles, const std::vector<int32_t> *Resources,
                     int Flag);

  // --- overrides ---
  TBusEventKind GetChangeEventKind() const override { return ekRoleDeleted; }
  std::unique_ptr<TOVRecordEditor> CreateEditForm() override;
  void PrepareQuery() override;
  // Administrators with a master resource (id 0 or above) only.
  void CanExecuteActions(bool &Allow) override;
  // Role 3 is never edited, nor deleted, whether focused or among the
  // selected roles, by command or by key.
  void ActionEditUpdate(TCommandAction &A) override;
  void ActionDeleteUpdate(TCommandAction &A) override;
  void ActionEditExecute(TCommandAction &A) override;
  void ActionDeleteExecute(TCommandAction &A) override;
  void CheckColumnClick(const std::string &ColumnName) override;
  void ViewKeyDown(int Key, Qt::KeyboardModifiers Modifiers, bool &Handled) override;
  // Only the resource list's drags, only over a record.
  bool ViewDragOver(const QMimeData *Data) override;
  void ViewDragDrop(const QMimeData *Data) override;
  void ViewAttached() override;

private:
  bool BuiltInRoleChosen();
  const Tdm_prop *FSession = nullptr;
  QPointer<TOVBaseTGViewCtrl> FDragSource;
  QPointer<QObject> FClickWatcher; // on the grid's viewport
  int32_t FDropRoleID = -1;        // the role under the drag
};

} // namespace zel::client
