// TFrmEditResource: the record dialog of one resource (database mode over
// "resources", loaded from "mv_resources"): its fields, its roles (roles
// created, renamed and deleted in the dialog reach the server only with
// the save), the kinds of task change it is notified about and the
// resources it supervises. One batch loads it, one batch saves it; events
// 1 (new) or 2 (edited), then 29, 30, 28 and 33, travel inside the save.
//
// Passwords: the box's text is stored as the salted digest of
// protocol/PasswordDigest.h through a bound parameter, only for a new
// resource or when the box was typed into; the stored digest is never
// read. Whether an account has no password is asked of the service's
// login check. Main thread only.
#pragma once

#include "client/ui/FrmBaseEdit.h"
#include "protocol/TableCheckData.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolBar;

namespace zel::widgets {
class TGridDataController;
class TGridView;
class TTableCheckController;
} // namespace zel::widgets

namespace zel::client {

class Tdm_prop;

// Cells of the rows of the three check tables (cell 0 is the check).
enum TRoleCell : int { rcName = 1, rcDeleted = 2, rcRoleID = 3, rcLinkID = 4, rcRenamed = 5 };
enum TEventTypeCell : int { ecCaption = 1, ecTypeID = 2, ecLinkID = 3 };
enum TWatchCell : int { wcName = 1, wcResourceID = 2, wcLinkID = 3 };

// The caption of an event type by its code; the type's name for a code
// the table does not know.
QString EventTypeCaption(const std::string &Code, const std::string &Name);

// Text that is a whole number (optional sign, digits only) as its value;
// nothing for anything else.
std::optional<int64_t> WholeNumber(const std::string &Text);

class TFrmEditResource : public TFrmBaseEdit {
  Q_OBJECT

public:
  explicit TFrmEditResource(QWidget *Parent = nullptr);
  ~TFrmEditResource() override;

  // --- set by the opener (ResourceEditorFactory does) ---
  int32_t CurrentUserID = 0;
  bool CurrentUserIsAdmin = false;
  // Reloads the logged-in user after a save of its own record.
  std::function<void(int32_t UserID)> OnSetCurrentUser;

  QTabWidget *Pages = nullptr;
  QWidget *tsGeneral = nullptr, *tsNotifications = nullptr, *tsRoles = nullptr,
          *tsWatchList = nullptr;
  QLineEdit *eName = nullptr, *eEmail = nullptr, *eDepartment = nullptr, *eJobtitle = nullptr,
            *eAddress = nullptr, *ePhone = nullptr, *ePassword = nullptr;
  QLabel *lPassword = nullptr;
  QCheckBox *eIsUser = nullptr, *eIsResource = nullptr, *eIsAdmin = nullptr,
            *eNotifyToEmail = nullptr;
  widgets::TGridView *gridGrants = nullptr, *gridEventTypes = nullptr, *gridWatchList = nullptr;
  QToolBar *tbGrants = nullptr;
  QAction *ActionNewRole = nullptr, *ActionEditRole = nullptr, *ActionDeleteRole = nullptr;

  // The three tables (cells as the enums above say).
  protocol::TTableCheckData Roles, EventTypes, WatchList;
  // The load results.
  protocol::TMemData qGrants, qEventTypes, qWatchList;

  widgets::TTableCheckController &RolesController() const { return *FRolesCtrl; }
  widgets::TTableCheckController &EventTypesController() const { return *FEventTypesCtrl; }
  widgets::TTableCheckController &WatchListController() const { return *FWatchCtrl; }

  bool RolesTabVisible() const;
  bool WatchListTabVisible() const;
  // For an existing record: the permission boxes and the Roles and Watch
  // List pages only for an administrator; Login and Administration
  // disabled for resource 2.
  void SetAdminLayout(bool IsAdmin);
  // Whether the password box was typed into since the record was loaded.
  bool PasswordTyped() const { return FPasswordTyped; }

  // The roles table's focused row, -1 for none.
  int FocusedRoleRow() const;
  void FocusRoleRow(int Row);
  // The role commands: they change only the roles table.
  void ActionNewRoleExecute();
  void ActionEditRoleExecute();
  void ActionDeleteRoleExecute();
  void UpdateRoleActions();

  // Adds the role statements of Table to Command and updates Table as they
  // are queued (a created role's id becomes "-1", a rename mark is cleared).
  // ResourceID: the record's id.
  static void StoreRoles(protocol::TFBCommand &Command, protocol::TTableCheckData &Table,
                         int64_t ResourceID);

  void Save() override;

protected:
  void AddLoadCommands() override;
  void ClearControls() override;
  void LoadControls() override;
  void Validate(bool &OK, QString &Message, bool ShowErrors) override;
  void StoreControls() override;
  void AfterSaveQueries() override;
  void PostAfterEvents() override;
  void showEvent(QShowEvent *Event) override;

  // The role name dialog; false when cancelled.
  virtual bool AskRoleName(std::string &Name);
  // "Do you want to create personal task group for this user?"
  virtual bool AskPersonalFolder();
  // Whether the account of the record has an empty password (the
  // service's login check with the empty text).
  virtual bool AccountHasNoPassword();

private:
  void FillRoles();
  void FillEventTypes(bool New);
  void FillWatchList(bool New);
  void AddTableStatements(protocol::TFBCommand &Command);
  void SetRoleTabsShown(bool Shown);

  widgets::TTableCheckController *FRolesCtrl = nullptr;
  widgets::TTableCheckController *FEventTypesCtrl = nullptr;
  widgets::TTableCheckController *FWatchCtrl = nullptr;
  widgets::TGridDataController *FRolesData = nullptr;
  bool FFilling = false;
  bool FPasswordTyped = false;
  bool FRolesShown = true;
  // The roles table as the save batch left it; replaces Roles once the
  // batch went through.
  std::optional<std::vector<std::string>> FStoredRoles;
};

// What the resource list and the assignments panel call for their New and
// Edit commands (their editor hook): a new resource editor over Parent,
// wired to the session's bus, connection module and logged-in user, whose
// save of the user's own record reloads that user. The caller loads it
// (LoadRecord with the id, 0 or below for a new resource), runs it modally
// and deletes it. Session and Module must outlive the dialogs it makes.
using TResourceEditorFactory = std::function<TFrmEditResource *(QWidget *Parent)>;
TResourceEditorFactory ResourceEditorFactory(Tdm_prop &Session, Tdm_bridge_client &Module);

} // namespace zel::client
