// Tdm_prop: the session hub of the desktop client: the start of the session
// (connect and log in), the current user and its change, the window title,
// the two periodic server checks, the per-user settings key, the one event
// bus, and the interface language. The steps that belong to the subsystems
// above this layer (the filter, the layouts, the notification and reminder
// checks, the page gating, the views to reload, the login dialog) are
// hooks that the composition fills, run in the order given below.
//
// Main thread only. Batches wait with the event loop running while the
// connection module's input filter holds the user's input back.
#pragma once

#include "client/connection/BaseSimpleViewCtrl.h"
#include "client/connection/BridgeClientModule.h"
#include "client/core/AppPropertiesMng.h"
#include "client/core/EventManager.h"

#include <QTranslator>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zel::client {

inline constexpr const char *ProductName = "Orvane Professional";

struct TSessionHooks {
  // The login dialog over the users dataset: the chosen user id, 0 when
  // cancelled; Remember out.
  std::function<int32_t(bool &Remember, TSharedDataSet &Users)> LoginDialog;
  // The steps of a change of user, inside its batch and its bus bracket,
  // in this order: the filter controller gets the user and reloads its
  // filter; (every listed controller gets the user); the layout manager
  // reloads; (event 27 is posted); the pages follow the user's rights.
  std::function<void(int32_t UserID)> FilterUserChanged;
  std::function<void()> LoadLayouts;
  std::function<void(bool IsAdmin)> GatePages;
  // Then, still in the batch: the notification list's and the reminder
  // controller's checks.
  std::function<void()> NotificationCheck, ReminderCheck;
  // After the batch was sent: the active task page applies its layout.
  std::function<void()> ApplyCurrentLayout;
  // The application title for the main window and the tray icon.
  std::function<void(const std::string &Title)> SetTitle;
  // The options that take effect at once: the main window's (tray, row
  // height, check periods, autostart), then the task views switch to a
  // reload of all their rows and queue it into the open batch.
  std::function<void()> ApplyWindowOptions;
  std::function<void()> ReloadViews;
};

class Tdm_prop {
public:
  // Everything given must outlive the hub. Loads the language file
  // LanguageFileName from LocalizationFolder (when there is one) and the
  // translated word tables.
  Tdm_prop(TOVAppPropertiesMng &Props, Tdm_bridge_client &Module, TConnectionUI &UI,
           TBaseSimpleViewCtrlManager &Controllers);
  ~Tdm_prop();
  Tdm_prop(const Tdm_prop &) = delete;
  Tdm_prop &operator=(const Tdm_prop &) = delete;

  TSessionHooks Hooks;

  TOVAppPropertiesMng &Properties() { return FProps; }
  int32_t CurrentUserID() const { return FUserID; }
  const std::string &CurrentUserName() const { return FUserName; }
  bool CurrentUserIsAdmin() const { return FIsAdmin; }
  int64_t CurrentUserRoleID() const { return FRoleID; }
  // The application title as last set by UpdateTitle.
  const std::string &Title() const { return FTitle; }
  // Whether the language file was loaded.
  bool TranslatorLoaded() const { return FTranslatorLoaded; }

  // Wait pop-up, connect, user (remembered or from the dialog), user
  // info; the pop-up level is closed in every case. Params: the command
  // line without the program. True when a known user is logged in.
  // Exceptions propagate (after the pop-up level is closed).
  bool StartSession(const std::vector<std::string> &Params);
  // Reloads the users, runs the login dialog, and on a choice sets the
  // user and remembers it (or -1 without Remember Me). True on a choice.
  bool Login();
  // See the header comment of TSessionHooks for the order of the steps.
  // A failure of the batch still closes the bracket and the batch, and
  // propagates; the user fields keep the new id.
  void SetCurrentUser(int32_t ID);
  bool IsCurrentUser(int32_t ID) const { return ID == FUserID; }
  // Enables Action when a user is logged in.
  void UpdateLoggedInAction(TCommandAction &Action) const { Action.Enabled = FUserID > 0; }
  // The one event bus, made on first use.
  TOVEventManager &GetEventManager();
  // Attaches the controller's listener to the bus and gives it the user.
  void AttachViewCtrl(TBaseSimpleViewCtrl &Ctrl);
  // "Orvane Professional [ User: <name> ] [DataBase: <database>]" when the
  // main window exists.
  void UpdateTitle();
  // The SQL of "pReminderCheck" and "pNotificationsCheck" for the user
  // (empty without one), then every periodic query is sent again.
  void SetupPeriodicQueries();
  // The window options, then the views reload inside the open batch or a
  // batch of its own.
  void ApplyOptions();
  // The decimal digest of [Database] server_host followed by the user id.
  std::string GetUserSettingsKey() const;

private:
  TOVAppPropertiesMng &FProps;
  Tdm_bridge_client &FModule;
  TConnectionUI &FUI;
  TBaseSimpleViewCtrlManager &FControllers;
  std::unique_ptr<TOVEventManager> FEventManager;
  QTranslator FTranslator;
  bool FTranslatorLoaded = false;
  int32_t FUserID = 0;
  std::string FUserName;
  bool FIsAdmin = false;
  int64_t FRoleID = 0;
  std::string FTitle;
};

} // namespace zel::client
