#include "client/connection/BridgeClientModule.h"

#include "client/connection/RunGuarded.h"
#include "client/core/Settings.h"
#include "platform/Exception.h"
#include "platform/Text.h"
#include "protocol/Compression.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>

namespace zel::client {

using namespace protocol;

namespace {

constexpr int ClientProtocolVersion = 35;
constexpr const char *ParamErrorText =
    "Some of the parameters are incorrect:\r%s\r   <app_name> [[/port=<port>] /host=<computer "
    "name> /dbname=<database name>]";

// The resources without their password digests: the view has no such
// column, and no digest is handed to a client.
constexpr const char *ResourcesSQL =
    "select id, name, email, is_user, is_resource, is_admin, department, jobtitle, address, phone, "
    "id_ag from mv_resources where is_delete=0 order by name";

bool ParseDecimal(const std::string &Text, int &Value) {
  if (Text.empty() || Text.size() > 10)
    return false;
  char *End = nullptr;
  const long V = std::strtol(Text.c_str(), &End, 10);
  if (*End != '\0' || V < INT32_MIN || V > INT32_MAX)
    return false;
  Value = static_cast<int>(V);
  return true;
}

std::string ReplacePercentS(std::string Format, const std::string &Value) {
  const size_t At = Format.find("%s");
  if (At != std::string::npos)
    Format.replace(At, 2, Value);
  return Format;
}

} // namespace

void SetIDParam(TFBParam &Param, int64_t ID) {
  if (ID >= INT32_MIN && ID <= INT32_MAX)
    Param.SetAsInteger(static_cast<int32_t>(ID));
  else
    Param.SetAsString(std::to_string(ID));
}

Tdm_bridge_client::Tdm_bridge_client(TFBMainThread &MainThread, TOVAppPropertiesMng &Settings,
                                     TConnectionUI &UI)
    : dbc(MainThread), FMainThread(MainThread), FSettings(Settings), FUI(UI),
      FInputFilter([this] { return dbc.IsPacketProcessing(); }) {
  dbc.KeyFile = ClientKeyFileName;
  dbc.CertFile = ClientCertFileName;
  dbc.ConnectTimeout = 2000;
  dbc.KeepAliveInterval = 15000;
  dbc.ReconnectTimes = 5;
  dbc.ReconnectInterval = 1500;
  dbc.MaxPartSize = 262144;
  dbc.CompressionLevel = zcDefault;
  dbc.ExtendedStatus = false;
  dbc.SQLForNewID = "select id from sp_nextid";
  for (const char *Name : {ReminderCheckName, NotificationsCheckName}) {
    TFBPeriodicalQuery &Q = dbc.PeriodicalQueries().Add();
    Q.SetName(Name);
    Q.SetPeriod(30000);
  }

  FSubscriptions.push_back(dbc.OnAfterReadResult.Subscribe(
      [this](TFBBridgeClient &) { FanOut(&TBatchListener::AfterReadResult); }));
  FSubscriptions.push_back(dbc.OnPacketExecuteError.Subscribe(
      [this](const std::exception &) { FanOut(&TBatchListener::PacketExecuteError); }));
  FSubscriptions.push_back(
      dbc.OnBeginPacketProcess.Subscribe([this](TFBBridgeClient &) { FWaitTimer.start(); }));
  FSubscriptions.push_back(dbc.OnEndPacketProcess.Subscribe([this](TFBBridgeClient &) {
    FWaitTimer.stop();
    if (FWaitShown)
      FUI.HideWaitMessage();
    FWaitShown = false;
  }));
  // The protocol calls these inside its own work: what they throw is
  // shown here and goes no further.
  FSubscriptions.push_back(
      dbc.OnStatus.Subscribe([this](TFBStatusCode Code, const std::string &Text, int64_t, int64_t) {
        RunGuarded([&] { dbcStatus(Code, Text); });
      }));
  FSubscriptions.push_back(
      dbc.OnPeriodicQuery.Subscribe([this](const std::string &Name, TMemData &) {
        RunGuarded([&] { dbcPeriodicQuery(Name); });
      }));
  FSubscriptions.push_back(
      dbc.OnOldVersion.Subscribe([this](TFBBridgeClient &) { dbcOldVersion(); }));
  FSubscriptions.push_back(dbc.OnDisconnect.Subscribe(
      [this](TFBBridgeClient &) { RunGuarded([this] { dbcDisconnect(); }); }));
  FSubscriptions.push_back(dbc.OnWorkBegin.Subscribe(
      [this](TFBBridgeClient &, const TFBWorkItem &I) { RunGuarded([&] { WorkItem(0, I); }); }));
  FSubscriptions.push_back(dbc.OnWork.Subscribe(
      [this](TFBBridgeClient &, const TFBWorkItem &I) { RunGuarded([&] { WorkItem(1, I); }); }));
  FSubscriptions.push_back(dbc.OnWorkEnd.Subscribe(
      [this](TFBBridgeClient &, const TFBWorkItem &I) { RunGuarded([&] { WorkItem(2, I); }); }));
  FSubscriptions.push_back(dbc.OnRequestDatabaseUpdate.Subscribe(
      [this](TFBBridgeClient &, bool &Allow) { Allow = FUI.Confirm(DatabaseUpdateQuestion); }));

  FWaitTimer.setSingleShot(true);
  // Never early: a coarse timer may fire 5 % before its interval.
  FWaitTimer.setTimerType(Qt::PreciseTimer);
  FWaitTimer.setInterval(WaitPopupDelayMs);
  connect(&FWaitTimer, &QTimer::timeout, this,
          [this] { RunGuarded([this] { WaitTimerTimeout(); }); });

  FOldErrorSink = SetErrorSink([this](const std::string &Message) { FUI.ShowError(Message); });
}

Tdm_bridge_client::~Tdm_bridge_client() {
  FDestroying = true;
  SetErrorSink(std::move(FOldErrorSink));
  try {
    dbc.SetActive(false);
  } catch (...) {
  }
  dbc.Shutdown();
  if (!FTempFolder.empty()) {
    // The private copies of attachments go with the program.
    std::error_code Ignored;
    std::filesystem::remove_all(FTempFolder, Ignored);
  }
}

// --- batch calls ---

void Tdm_bridge_client::BeginPacket() { dbc.PacketBuilder().BeginPacket(); }

TFBCommand &Tdm_bridge_client::GetCurrentCommand() {
  TFBCommand *C = dbc.PacketBuilder().GetCurrentCommand();
  if (!C)
    throw EFBException(fbePacketBilderError, "CurrentPacket has no command");
  return *C;
}

void Tdm_bridge_client::ExecutePacket() {
  if (FRecalcEnabled)
    AddRecalcTask(true);
  dbc.PacketBuilder().SendPacket();
}

void Tdm_bridge_client::EndPacket() { dbc.PacketBuilder().EndPacket(); }

TMemData &Tdm_bridge_client::ResultByName(const std::string &Name) {
  TFBPacketBuilder &B = dbc.PacketBuilder();
  TFBResultItem *Item = B.InPacket() ? B.GetCurrentResults().ItemByName(Name) : nullptr;
  TMemData *DS = Item ? Item->GetDataSet() : nullptr;
  if (!DS)
    throw platform::Exception(InvalidResultNameText);
  return *DS;
}

void Tdm_bridge_client::AddRecalcTask(bool Force) {
  TFBPacketBuilder &B = dbc.PacketBuilder();
  if (!B.InPacket())
    return;
  TFBCommand *C = B.GetCurrentCommand();
  // An empty batch must stay empty: it is not sent at all.
  if (!C || C->QueryCount() == 0)
    return;
  if (Force || !C->FindQuery(RecalcTaskQueryName))
    C->AddSQL(RecalcTaskSQL, nullptr, RecalcTaskQueryName);
}

std::string Tdm_bridge_client::GetDatabaseName() const {
  if (!dbc.GetActive())
    return {};
  const std::string ID = dbc.GetCurrentDatabaseID();
  if (ID.empty())
    return {};
  const int Index = dbc.IndexOfDatabaseID(ID);
  return Index < 0 ? std::string() : dbc.GetDatabase(Index).Name;
}

// --- handlers ---

void Tdm_bridge_client::FanOut(void (TBatchListener::*Call)()) {
  if (!Hooks.Controllers)
    return;
  // A snapshot: a controller's call may destroy later controllers (or add
  // new ones); the destroyed ones are skipped.
  const std::vector<TBatchListener *> Snapshot = Hooks.Controllers();
  for (TBatchListener *L : Snapshot)
    if (L && (!Hooks.IsLive || Hooks.IsLive(L)))
      (L->*Call)();
}

void Tdm_bridge_client::WaitTimerTimeout() {
  if (!dbc.IsPacketProcessing())
    return;
  FUI.ShowWaitMessage(PleaseWaitText);
  FWaitShown = true;
}

void Tdm_bridge_client::dbcStatus(TFBStatusCode Code, const std::string &Text) {
  if (Code == fbsLostConnection)
    FUI.CreateLostConnectionDialog();
  OnStatusText(Text);
}

void Tdm_bridge_client::dbcPeriodicQuery(const std::string &Name) {
  std::function<void()> *Check = nullptr;
  if (platform::SameTextAscii(Name, ReminderCheckName))
    Check = &Hooks.ReminderCheck;
  else if (platform::SameTextAscii(Name, NotificationsCheckName))
    Check = &Hooks.NotificationCheck;
  else
    return;
  BeginPacket();
  try {
    if (*Check)
      (*Check)();
    // The plain send: a check needs no recalculation.
    dbc.PacketBuilder().SendPacket();
  } catch (...) {
    EndPacket();
    throw;
  }
  EndPacket();
}

void Tdm_bridge_client::dbcDisconnect() {
  if (FDestroying || !FInitialLoadDone || !FUI.HasMainWindow())
    return;
  FUI.RaiseApplication();
  FUI.ShowError(ConnectionLostText);
  FUI.Quit();
}

void Tdm_bridge_client::WorkItem(int Phase, const TFBWorkItem &Item) {
  if (FUpdateDownload) {
    if (Item.Direction != 3 && Item.Direction != 1)
      return;
    if (Phase == 0)
      FUI.ShowProgress(Item.Direction == 3 ? "The update is being downloaded..."
                                           : "The update is being unpacked...",
                       Item.Total);
    else if (Phase == 1)
      FUI.SetProgress(Item.Position);
    else
      FUI.HideProgress();
    return;
  }
  (Phase == 0 ? OnWorkBegin : Phase == 1 ? OnWork : OnWorkEnd)(Item);
}

int64_t Tdm_bridge_client::CurrentUserID() const {
  return Hooks.CurrentUserID ? Hooks.CurrentUserID() : -1;
}

// --- connect and initial load ---

bool Tdm_bridge_client::ApplyConnectionSettings() {
  dbc.ConnectTimeout = FSettings.ConnectTimeout();
  dbc.KeepAliveInterval = FSettings.KeepAliveInterval();
  dbc.ReconnectTimes = FSettings.ReconnectTimes();
  dbc.ReconnectInterval = FSettings.ReconnectInterval();
  dbc.MaxPartSize = FSettings.MaxPartSize();
  dbc.CompressionLevel = FSettings.CompressionLevel() & 0xFF;
  dbc.ExtendedStatus = FSettings.ExtendedStatus();
  dbc.SSLKeyPath = FSettings.SSLKeyPath();
  dbc.Version = ClientProtocolVersion;
  dbc.AuthenticationPassword = FSettings.ServerPassword();
  // Read-only settings of the TLS layer; the pins of services'
  // certificates live in the per-user folder.
  const TSettings Ini(FSettings.SettingsFile());
  dbc.SSLKeyPassword = Ini.ReadString("General", "SSLKeyPassword", DefaultSSLKeyPassword);
  dbc.RootCertFile = Ini.ReadString("General", "RootCertFile", "");
  dbc.FingerprintFile = FSettings.BaseFolder() + "ServerFingerprints.ini";
  return true;
}

bool Tdm_bridge_client::FindParamValue(const std::vector<std::string> &Params, size_t Index,
                                       const std::string &Prefix, std::string &Value) {
  if (Index >= Params.size() || Params[Index].size() < Prefix.size() ||
      !platform::SameTextAscii(Params[Index].substr(0, Prefix.size()), Prefix))
    return false;
  Value = Params[Index].substr(Prefix.size());
  return true;
}

bool Tdm_bridge_client::Connect(const std::vector<std::string> &Params) {
  try {
    ApplyConnectionSettings();
    bool Auto = FSettings.Remember();
    std::string Host = FSettings.ServerHost();
    int Port = FSettings.ServerPort();
    std::string Database = FSettings.DatabaseID();
    dbc.Port = Port;

    bool HostGiven = false, NameGiven = false;
    std::string Name, Errors, Value;
    for (size_t I = 0; I < Params.size(); ++I) {
      if (FindParamValue(Params, I, "/port=", Value)) {
        if (!ParseDecimal(Value, Port)) {
          Port = -1;
          Errors += Params[I] + "\r";
        }
      } else if (FindParamValue(Params, I, "/host=", Value)) {
        HostGiven = true;
        Host = Value;
      } else if (FindParamValue(Params, I, "/dbname=", Value)) {
        NameGiven = true;
        Name = Value;
      } else if (FindParamValue(Params, I, "/zelov:tid=", Value)) {
        // the start-up hand-over reads it
      } else {
        Errors += Params[I] + "\r";
      }
    }
    if (HostGiven && NameGiven)
      Auto = true;
    if (FUI.CtrlHeld())
      Auto = false;
    if (!Errors.empty()) {
      FUI.HideWaitMessage();
      FUI.ShowInformation(ReplacePercentS(ParamErrorText, Errors));
      Auto = false;
    }

    if (Auto) {
      try {
        dbc.Port = Port;
        dbc.Host = Host;
        dbc.SetActive(true);
        if (NameGiven) {
          // A name the service does not list fails the automatic
          // connection instead of logging in to another database.
          const auto Entry = dbc.DatabaseByName(Name);
          if (!Entry)
            throw EFBException(fbeDBNotExist, "Database " + Name + " is not registered");
          Database = Entry->GetID();
        }
        dbc.Login(Database, true);
      } catch (...) {
        dbc.Port = FSettings.ServerPort();
        try {
          dbc.SetActive(false);
        } catch (...) {
        }
        FSettings.SetRemember(false);
        Auto = false;
      }
    }

    if (!dbc.GetActive() || dbc.GetCurrentDatabaseID().empty()) {
      FUI.HideWaitMessage();
      if (!FUI.ShowDatabaseWizard(dbc, Auto)) {
        // Nothing half-open stays behind a cancelled wizard.
        try {
          dbc.SetActive(false);
        } catch (...) {
        }
        return false;
      }
      FSettings.SetLastUserID(-1);
    }
    if (!dbc.GetActive())
      return false;

    FSettings.SetRemember(Auto);
    if (Auto) {
      FSettings.SetServerPort(dbc.Port);
      FSettings.SetServerHost(dbc.Host);
      FSettings.SetDatabaseID(dbc.GetCurrentDatabaseID());
    }
    FInitialLoadDone = LoadInitialData();
    return FInitialLoadDone;
  } catch (const std::exception &E) {
    FInitialLoadDone = false;
    FUI.HideWaitMessage();
    FUI.ShowError(E.what());
    return false;
  }
}

void Tdm_bridge_client::LoadResources(bool OwnBatch) {
  if (!OwnBatch) {
    GetCurrentCommand().AddSQL(ResourcesSQL, &DataSets.qResourceList.Data());
    return;
  }
  BeginPacket();
  try {
    GetCurrentCommand().AddSQL(ResourcesSQL, &DataSets.qResourceList.Data());
    ExecutePacket();
  } catch (...) {
    EndPacket();
    throw;
  }
  EndPacket();
}

bool Tdm_bridge_client::LoadInitialData() {
  std::vector<int64_t> StatusIDs;
  BeginPacket();
  try {
    TFBCommand &C = GetCurrentCommand();
    LoadResources(false);
    C.AddSQL("select id,data from custom_fields", &DataSets.qCustomFields.Data());
    C.AddSQL("select result from GET_ADMIN_AG", nullptr, "GET_ADMIN_AG");
    C.AddSQL("select id_root from GET_ROOTTASK_ID", nullptr, "GET_ROOTTASK_ID");
    C.AddSQL("select * from status_groups order by follow", &DataSets.qStatusGroups.Data(),
             "status_groups");
    C.AddSQL("select * from mv_statuses order by follow", &DataSets.qWorkflow.Data(), "statuses");
    C.AddSQL("select count(*) as cnt from statuses where bitmap is not null", nullptr,
             "statuses_imgcnt");
    C.AddSQL("select S.id sid from statuses S where S.id_status_group = (select first 1 SG.id "
             "from status_groups SG order by SG.follow) order by S.follow",
             nullptr, "statuses_id_first_group");
    dbc.PacketBuilder().SendPacket();

    TMemData &Admin = ResultByName("GET_ADMIN_AG");
    Admin.First();
    FAdminRoleID = Admin.FieldByName("result").AsLargeInt();
    TMemData &Root = ResultByName("GET_ROOTTASK_ID");
    Root.First();
    FRootTaskID = Root.FieldByName("id_root").AsLargeInt();
    TMemData &First = ResultByName("statuses_id_first_group");
    for (First.First(); !First.Eof(); First.Next())
      StatusIDs.push_back(First.FieldByName("sid").AsLargeInt());
    TMemData &Count = ResultByName("statuses_imgcnt");
    Count.First();
    FNoStatusPictures = Count.FieldByName("cnt").AsLargeInt() == 0;
  } catch (...) {
    EndPacket();
    throw;
  }
  EndPacket();
  if (FNoStatusPictures)
    StoreDefaultStatusImages(StatusIDs);
  return true;
}

void Tdm_bridge_client::StoreDefaultStatusImages(const std::vector<int64_t> &StatusIDs) {
  const std::vector<std::string> Images =
      Hooks.DefaultStatusImages ? Hooks.DefaultStatusImages() : std::vector<std::string>{};
  BeginPacket();
  try {
    TFBSQLQuery *Q = nullptr;
    for (size_t I = 0; I < StatusIDs.size() && I < Images.size(); ++I) {
      if (Images[I].empty())
        continue;
      // Added with its first list: without one it would run once with
      // nothing bound.
      if (!Q)
        Q = &GetCurrentCommand().AddSQL("update statuses set bitmap = :bm where id=:id_status");
      TFBParamList &L = Q->AddParamList();
      SetIDParam(L.ParamByName("id_status"), StatusIDs[I]);
      L.ParamByName("bm").SetAsBlob(Images[I]);
    }
    GetCurrentCommand().AddSQL("select * from mv_statuses order by follow",
                               &DataSets.qWorkflow.Data(), "statuses");
    ExecutePacket();
  } catch (...) {
    EndPacket();
    throw;
  }
  EndPacket();
}

} // namespace zel::client
