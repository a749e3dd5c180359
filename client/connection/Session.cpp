#include "client/connection/Session.h"

#include "client/core/AppConst.h"
#include "platform/Text.h"
#include "protocol/PasswordDigest.h"

#include <QCoreApplication>

namespace zel::client {

namespace {

std::string Tr(const char *Text) {
  return QCoreApplication::translate("Tdm_prop", Text).toStdString();
}

// Closes one level of the wait pop-up when the scope ends.
struct TWaitLevel {
  TConnectionUI &UI;
  ~TWaitLevel() { UI.HideWaitMessage(); }
};

} // namespace

Tdm_prop::Tdm_prop(TOVAppPropertiesMng &Props, Tdm_bridge_client &Module, TConnectionUI &UI,
                   TBaseSimpleViewCtrlManager &Controllers)
    : FProps(Props), FModule(Module), FUI(UI), FControllers(Controllers) {
  if (!FProps.LocalizationFolder().empty() &&
      FTranslator.load(QString::fromStdString(FProps.LanguageFileName()),
                       QString::fromStdString(FProps.LocalizationFolder()))) {
    FTranslatorLoaded = true;
    if (QCoreApplication::instance())
      QCoreApplication::installTranslator(&FTranslator);
  }
  LoadVocabularies();
}

Tdm_prop::~Tdm_prop() {
  if (FTranslatorLoaded && QCoreApplication::instance())
    QCoreApplication::removeTranslator(&FTranslator);
}

TOVEventManager &Tdm_prop::GetEventManager() {
  if (!FEventManager)
    FEventManager = std::make_unique<TOVEventManager>();
  return *FEventManager;
}

void Tdm_prop::AttachViewCtrl(TBaseSimpleViewCtrl &Ctrl) {
  Ctrl.Listener().SetManager(&GetEventManager());
  Ctrl.SetCurrentUserID(FUserID);
}

bool Tdm_prop::StartSession(const std::vector<std::string> &Params) {
  FUI.ShowWaitMessage(Tr("Starting") + " Orvane...");
  TWaitLevel Level{FUI};
  FUI.SetWaitMessage(Tr("Connecting to server..."));
  if (!FModule.Connect(Params))
    return false;
  bool Remember = false;
  const int32_t Last = FProps.LastUserID();
  if (Last > 0 && !IsCurrentUser(Last) && FModule.IsLoginUser(Last)) {
    FUserID = Last;
  } else {
    FUI.HideWaitMessage();
    FUserID = Hooks.LoginDialog ? Hooks.LoginDialog(Remember, FModule.DataSets.qResourceList) : 0;
    if (FUserID > 0)
      FProps.SetLastUserID(Remember ? FUserID : -1);
  }
  if (FUserID <= 0) {
    FUserID = 0;
    return false;
  }
  return FModule.GetUserInfo(FUserID, FUserName, FRoleID, FIsAdmin);
}

bool Tdm_prop::Login() {
  FModule.LoadResources(true);
  bool Remember = false;
  const int32_t ID =
      Hooks.LoginDialog ? Hooks.LoginDialog(Remember, FModule.DataSets.qResourceList) : 0;
  if (ID <= 0)
    return false;
  SetCurrentUser(ID);
  FProps.SetLastUserID(Remember ? ID : -1);
  return true;
}

void Tdm_prop::SetCurrentUser(int32_t ID) {
  FUserID = ID;
  FModule.GetUserInfo(ID, FUserName, FRoleID, FIsAdmin);
  UpdateTitle();
  FModule.BeginPacket();
  try {
    {
      TOVEventBracket Bracket(GetEventManager());
      if (Hooks.FilterUserChanged)
        Hooks.FilterUserChanged(ID);
      // A snapshot: a controller's reload may make or free others.
      const uint64_t Since = FControllers.Generation();
      for (TBaseSimpleViewCtrl *C : FControllers.Snapshot())
        if (FControllers.IsLiveSince(C, Since))
          C->SetCurrentUserID(ID);
      if (Hooks.LoadLayouts)
        Hooks.LoadLayouts();
      GetEventManager().PostEvent(ekUserChanged, ID);
      if (Hooks.GatePages)
        Hooks.GatePages(FIsAdmin);
    }
    if (Hooks.NotificationCheck)
      Hooks.NotificationCheck();
    if (Hooks.ReminderCheck)
      Hooks.ReminderCheck();
    protocol::TMemData &Popup = FModule.DataSets.qPopupTree.Data();
    Popup.Close();
    Popup.Open();
    FModule.ExecutePacket();
    if (Hooks.ApplyCurrentLayout)
      Hooks.ApplyCurrentLayout();
  } catch (...) {
    FModule.EndPacket();
    throw;
  }
  FModule.EndPacket();
  SetupPeriodicQueries();
}

void Tdm_prop::UpdateTitle() {
  if (!FUI.HasMainWindow())
    return;
  FTitle = std::string(ProductName) + " [ User: " + FUserName +
           " ] [DataBase: " + FModule.GetDatabaseName() + "]";
  if (Hooks.SetTitle)
    Hooks.SetTitle(FTitle);
}

void Tdm_prop::SetupPeriodicQueries() {
  protocol::TFBPeriodicalQueries &Q = FModule.dbc.PeriodicalQueries();
  const std::string U = std::to_string(FUserID);
  const bool User = FUserID > 0;
  {
    Q.Lock();
    struct TUnlock {
      protocol::TFBPeriodicalQueries &Q;
      ~TUnlock() { Q.Unlock(); }
    } Unlock{Q};
    if (Q.Count() > 0)
      Q.GetItem(0).SetSQLText(
          User ? "select first 1 id from MV_TASK_REMINDER_RESOURCE where is_active=1 and "
                 "is_delete=0 and reminder_time<='now' and id_resource=" +
                     U + " and ((select result from SP_CHECK_TASK_VISIBILITY(" + U +
                     ",MV_TASK_REMINDER_RESOURCE.id_task))=1)"
               : std::string());
    if (Q.Count() > 1)
      Q.GetItem(1).SetSQLText(
          User ? "select first 1 id from events_resources where id_resource = " + U +
                     " and is_new=1 and is_reading=0"
               : std::string());
  }
  Q.NotifyAllChanged();
}

void Tdm_prop::ApplyOptions() {
  if (!FUI.HasMainWindow())
    return;
  if (Hooks.ApplyWindowOptions)
    Hooks.ApplyWindowOptions();
  if (!Hooks.ReloadViews)
    return;
  if (FModule.dbc.PacketBuilder().InPacket()) {
    Hooks.ReloadViews();
    return;
  }
  FModule.BeginPacket();
  try {
    Hooks.ReloadViews();
    FModule.dbc.PacketBuilder().SendPacket();
  } catch (...) {
    FModule.EndPacket();
    throw;
  }
  FModule.EndPacket();
}

std::string Tdm_prop::GetUserSettingsKey() const {
  return protocol::Lookup2Digest(FProps.ServerHost() + std::to_string(FUserID));
}

} // namespace zel::client
