// TOVResourceViewCtrl: the controller of the "Resource List" page: the
// resources of the database (people to assign tasks to, users who log in)
// over the connection module's resource list. It opens the resource editor
// (through the editor factory that client/app sets) for a new or edited
// resource, marks resources deleted on the server, edits the logged-in
// user's own record ("Edit User Profile"), and offers the built-in
// administrator (resource 2) two maintenance commands: 1010 deletes every
// saved filter of a resource, 1011 recalculates its task permissions.
// Its debounced focus change is event 32, which the roles panel follows;
// a drag out of its grid carries the selected resource ids
// (TOVBaseTGViewDragObject) for the roles panel to take.
//
// Subclasses (the assignments panel of client/tasks) build on the virtual
// operations documented below. Main thread only.
#pragma once

#include "client/views/BaseTGViewCtrl.h"

namespace zel::client {

class Tdm_prop;

inline constexpr int32_t cmdDeletePresetFilters = 1010, cmdRecalcPermissions = 1011;
// The built-in administrator account, made by the database's creation
// script.
inline constexpr int32_t BuiltInAdminID = 2;

// The resource list's columns on Model: NAME, EMAIL, DEPARTMENT, JOBTITLE,
// ADDRESS and PHONE shown; IS_USER, IS_RESOURCE and IS_ADMIN as hidden
// check boxes the user may show. Nothing is edited in place (the model
// gets no commit hook). For the main window's grid and the panels that
// show the same rows.
void AddResourceListColumns(widgets::TDataSetTableModel &Model);

class TOVResourceViewCtrl : public TOVBaseTGViewCtrl {
public:
  // Selects from "mv_resources" (table "resources", deletes through
  // "sp_mark_resource_as_delete"), announces focus changes as event 32,
  // reloads on events 1, 2, 3, 28, 29 and 30, and registers commands 1010
  // and 1011 besides the bases' commands.
  TOVResourceViewCtrl(Tdm_bridge_client &Module, TBaseSimpleViewCtrlManager &Manager,
                      TConnectionUI &UI, QObject *Owner = nullptr);
  std::string ClassName() const override { return "TOVResourceViewCtrl"; }

  // The session hub whose current user and administrator flag gate the
  // commands and "Edit User Profile" (not owned; nullptr: nobody is
  // logged in and every command is refused).
  void SetSession(const Tdm_prop *Hub) { FSession = Hub; }
  const Tdm_prop *Session() const { return FSession; }

  // Binds a main-window action to a command id.
  void SetAction(int32_t ID, TCommandAction *Action) { SetActionByIndex(ID, Action); }

  // "Edit User Profile": edits the hub's current user; true when the
  // editor was saved. False without a logged-in user (nothing opens).
  bool EditCurrentUser();

  // Commands 1010 and 1011. Both do nothing without a focused resource;
  // 1011 also not unless the current user is 2. Declining the question
  // sends nothing. A refused batch propagates its bridge exception and
  // shows no success message.
  void DeletePresetFilters();
  void RecalcPermissions();
  // Visible only to user 2; enabled for user 2 with a focused resource.
  void ActionDeletePresetFiltersUpdate(TCommandAction &A) { MaintenanceUpdate(A); }
  void ActionRecalcPermissionsUpdate(TCommandAction &A) { MaintenanceUpdate(A); }

  // --- virtual operations (the assignments panel builds on these) ---
  // 3: a change of resources is announced as a deletion.
  TBusEventKind GetChangeEventKind() const override { return ekResourceDeleted; }
  // Refuses every command unless the hub's user is an administrator; then
  // the base rule.
  void CanExecuteActions(bool &Allow) override;
  // The resource list follows nothing.
  void FocusedRecordChanged() override {}
  // Selects the memory dataset's fields (PSWD as a null column: the view
  // hands out no password digests) with the hard condition
  // "is_delete = 0", then the base preparation. A subclass that selects
  // more calls this first and adds to it.
  void PrepareQuery() override;
  // Off on resource 2 unless the current user is 2; else the base rule.
  void ActionEditUpdate(TCommandAction &A) override;
  // Off on resource 2 and on the current user's own row; else the base
  // rule.
  void ActionDeleteUpdate(TCommandAction &A) override;

private:
  void MaintenanceUpdate(TCommandAction &A);
  // Runs one query with :id_resource = ID per SQL text, in order, in a
  // batch of its own; then shows Done. The batch is closed also on failure.
  void SendForResource(const std::vector<const char *> &SQL, int32_t ID, const std::string &Done);

  const Tdm_prop *FSession = nullptr;
};

} // namespace zel::client
