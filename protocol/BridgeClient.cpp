#include "protocol/BridgeClient.h"

#include "platform/Exception.h"
#include "protocol/DataSetBlock.h"

namespace zel::protocol {

TFBBridgeClient::TFBBridgeClient(TFBMainThread &MainThread) : TFBClientComponent(MainThread) {
  Version = BridgeProtocolVersion;
  FBuilder.OnSendPacket = [this](TArch &Request) {
    return SendRequest(Request, fbdPacket, fbdPacketResult, StageSession);
  };
  FBuilder.OnAfterRead = [this] { AfterReadResult(); };
  FBuilder.OnPacketExecuteError = [this](const std::exception &E) {
    if (OnPacketExecuteError)
      OnPacketExecuteError(E);
  };
  FBuilder.OnQueryLoadMemData = [this](TFBSQLQuery &Q, TMemData &D) {
    if (OnQueryLoadMemData)
      OnQueryLoadMemData(Q, D);
  };
  FQueries.OnAllChanged = [this] { SendPeriodicalQueries(nullptr); };
  FQueries.OnItemDeleting = [this](TFBPeriodicalQuery &Q) { DeletePeriodicalQueries({Q.Name()}); };
}

TFBBridgeClient::~TFBBridgeClient() {
  SyncManager().SetEnabled(false);
  SyncManager().Clear();
  Shutdown();
  EndSearch();
  FQueries.OnAllChanged = nullptr;
  FQueries.OnItemDeleting = nullptr;
}

void TFBBridgeClient::Post(std::function<void()> F) {
  SyncManager().Post(
      0, "", nullptr, [F = std::move(F)](TFBSyncObject &, int &) { F(); }, this);
}

void TFBBridgeClient::OnMain(std::function<void()> F) {
  if (MainThread().IsMainThread())
    F();
  else
    Post(std::move(F));
}

// --- status and progress ---

void TFBBridgeClient::FireStatus(TFBStatusCode Code, const std::string &Text, int64_t A,
                                 int64_t B) {
  switch (Code) {
  case fbsTakePeriodicQuery:
  case fbsSendCommand:
  case fbsSendStream:
  case fbsTryNextHost:
  case fbsFoundServer:
    if (!ExtendedStatus)
      return;
    break;
  default: break;
  }
  Post([this, Code, Text, A, B] {
    if (OnStatus)
      OnStatus(Code, Text, A, B);
  });
}

void TFBBridgeClient::DoStatus(TFBStatusCode Code, const std::string &Text) {
  FireStatus(Code, Text, 0, 0);
}

void TFBBridgeClient::Log(TFBLogEntry Entry) {
  if (Logger)
    Logger->Log(std::move(Entry));
}

void TFBBridgeClient::DoWork(const TFBWorkItem &Item) {
  static const char *const Directions[] = {"Compress", "Decompress", "Send", "Receive"};
  static const char *const Phases[] = {"Start", "", "End"};
  const std::string Text = std::string(Directions[Item.Direction & 3]) + " " +
                           (Item.Phase <= 2 ? Phases[Item.Phase] : "");
  Post([this, Item, Text] {
    if (Item.Phase == 0) {
      if (OnStatus)
        OnStatus(fbsWorkStart, Text, 0, Item.Total);
      if (OnWorkBegin)
        OnWorkBegin(*this, Item);
    } else if (Item.Phase == 1) {
      if (OnStatus)
        OnStatus(fbsWork, Text, Item.Rate, Item.Position);
      if (OnWork)
        OnWork(*this, Item);
    } else {
      if (OnStatus)
        OnStatus(fbsWorkEnd, Text, 0, 0);
      if (OnWorkEnd)
        OnWorkEnd(*this, Item);
    }
  });
}

void TFBBridgeClient::DoConnect() {
  TFBClientComponent::DoConnect();
  Post([this] {
    if (OnConnect)
      OnConnect(*this);
  });
}

void TFBBridgeClient::DoDisconnect() {
  // The session ends before the disconnect is announced: whoever sees the
  // status or the event must not see the old database.
  {
    std::lock_guard<std::mutex> G(FSessionLock);
    FCurrentDatabase.clear();
    FRestoreDatabase.clear();
  }
  TFBClientComponent::DoDisconnect();
  Post([this] {
    if (OnDisconnect)
      OnDisconnect(*this);
  });
}

void TFBBridgeClient::DoReconnectionImpossible() {
  {
    std::lock_guard<std::mutex> G(FSessionLock);
    FRestoreDatabase.clear();
  }
  Post([this] {
    if (OnReconnectionImpossible)
      OnReconnectionImpossible(*this);
  });
}

void TFBBridgeClient::DoRestoreConnectionAbortive() {
  DoStatus(fbsRestoreConnectionAbortive, "Restore connection abortive");
  Post([this] {
    bool Continue = false;
    OnRestoreConnectionAbortive.AskNewest(Continue);
    RestoreConnectionAnswer(Continue);
  });
}

void TFBBridgeClient::BeginPacketProcess() {
  if (FPacketProcess++ == 0)
    OnMain([this] {
      if (OnBeginPacketProcess)
        OnBeginPacketProcess(*this);
    });
}

void TFBBridgeClient::EndPacketProcess() {
  if (--FPacketProcess == 0)
    OnMain([this] {
      if (OnEndPacketProcess)
        OnEndPacketProcess(*this);
    });
}

// --- server messages ---

void TFBBridgeClient::ProcessServerMessage(std::unique_ptr<TArch> Message, int32_t DataType) {
  std::shared_ptr<TArch> Shared(std::move(Message));
  Post([this, Shared, DataType] {
    try {
      ReadServerMessage(*Shared, DataType);
    } catch (...) {
      // a push that cannot be read is dropped
    }
  });
}

void TFBBridgeClient::ReadServerMessage(TArch &Message, int32_t DataType) {
  if (DataType == fbdPeriodicResult) {
    TMemData DataSet;
    const int32_t N = Message.ReadInteger();
    for (int32_t I = 0; I < N; ++I) {
      const std::string Name = Message.ReadString();
      ReadDataSetFromArch(Message, &DataSet, true);
      FireStatus(fbsTakePeriodicQuery, Name, DataSet.RecordCount(), DataSet.FieldCount());
      if (OnPeriodicQuery)
        OnPeriodicQuery(Name, DataSet);
    }
  } else if (DataType == fbdNotification) {
    const std::string Text = Message.ReadString();
    const int32_t Code = Message.ReadInteger();
    if (OnNotification)
      OnNotification(Code, Text);
  }
}

// --- session ---

void TFBBridgeClient::ReadInitPacket(TArch &First) {
  const int32_t ServerVersion = First.ReadInteger();
  FServerVersion = ServerVersion;
  if (ServerVersion > Version) {
    OnMain([this] {
      if (OnOldVersion)
        OnOldVersion(*this);
    });
    throw EFBException(fbeClientOldVersion, "Client application is out of date.");
  }
  if (ServerVersion < Version)
    throw EFBException(fbeClientVersionHigher,
                       "Server on computer " + Host +
                           " is not updated.\rUpdate the server to connect to its databases.");
  std::string Database;
  {
    std::lock_guard<std::mutex> G(FSessionLock);
    FRegistry.LoadFromArch(First);
    // A restore whose re-login failed keeps the database for the next attempt.
    if (FRestoreDatabase.empty())
      FRestoreDatabase = FCurrentDatabase;
    Database = FRestoreDatabase;
  }
  if (!Database.empty()) {
    Login(Database, true);
    std::lock_guard<std::mutex> G(FSessionLock);
    FRestoreDatabase.clear();
  }
  SendPeriodicalQueries(nullptr);
}

std::unique_ptr<TArch> TFBBridgeClient::SendCommandBody(const TArch &Body, int Stage) {
  return SendRequest(Body, fbdCommand, fbdResult, Stage);
}

bool TFBBridgeClient::RequestDatabaseUpdate() {
  if (!OnRequestDatabaseUpdate || !MainThread().IsMainThread())
    return false;
  bool Allow = false;
  OnRequestDatabaseUpdate.AskNewest(*this, Allow);
  return Allow;
}

void TFBBridgeClient::Login(const std::string &DatabaseID, bool RaiseWhenUpdateNeeded) {
  {
    std::lock_guard<std::mutex> G(FSessionLock);
    FCurrentDatabase.clear();
  }
  const bool Main = MainThread().IsMainThread();
  try {
    if (DatabaseID.empty())
      throw EFBException(fbeDBNotExist, "Database ID is invalid");
    TArch Request;
    WriteCommand(Request, TLoginRequest{DatabaseID});
    auto Reply = SendCommandBody(Request, 0);
    if (ReadReplyStatus(*Reply, {fbeOK, fbeDBNeedUpdate}) == fbeDBNeedUpdate) {
      if (RequestDatabaseUpdate()) {
        TArch Update;
        WriteCommand(Update, TUpdateRequest{DatabaseID, true});
        CheckReplyStatus(*SendCommandBody(Update, 0));
      } else if (RaiseWhenUpdateNeeded) {
        throw EFBException(fbeDBNeedUpdate, "Need update database");
      }
    }
    {
      std::lock_guard<std::mutex> G(FSessionLock);
      FCurrentDatabase = DatabaseID;
    }
    DoStatus(fbsLogin, DatabaseID);
  } catch (const std::exception &E) {
    const auto *F = dynamic_cast<const EFBException *>(&E);
    const std::string Name = F ? FBErrorCodeName(F->Code()) : platform::ClassNameOf(E);
    DoStatus(fbsLoginFail, Name + ": " + E.what());
    // The batch must not reach a database that could not be opened.
    if (Main)
      if (TFBPacket *P = FBuilder.GetCurrentPacket(); P && P->IsPending())
        P->Clear();
    throw;
  }
  if (Main)
    if (TFBPacket *P = FBuilder.GetCurrentPacket(); P && P->IsPending())
      FBuilder.SendPacket();
}

std::string TFBBridgeClient::CreateDatabase(const std::string &Name, bool LoginAfter) {
  TCreateRequest R;
  R.Name = Name;
  R.LoginAfter = LoginAfter;
  TArch Request;
  WriteCommand(Request, R);
  auto Reply = SendCommandBody(Request, 0);
  CheckReplyStatus(*Reply);
  std::string ID;
  {
    std::lock_guard<std::mutex> G(FSessionLock);
    ID = ReadNewDatabaseReply(*Reply, &FRegistry);
    if (LoginAfter)
      FCurrentDatabase = ID;
  }
  if (LoginAfter)
    DoStatus(fbsLogin, ID);
  return ID;
}

std::unique_ptr<TArch> TFBBridgeClient::SendCommand(const std::string &Name,
                                                    const TMemoryStream *Raw) {
  TArch Request;
  Request.WriteString(Name);
  if (Raw)
    Request.GetStream().Write(Raw->View());
  auto Reply = SendCommandBody(Request, 0);
  CheckReplyStatus(*Reply);
  return Reply;
}

bool TFBBridgeClient::CheckUser(int32_t UserID, const std::string &Password) {
  TArch Request;
  WriteCommand(Request, TCheckUserRequest{UserID, Password});
  auto Reply = SendCommandBody(Request, 0);
  CheckReplyStatus(*Reply);
  return Reply->ReadByte() == 1;
}

// --- registry copy ---

TFBDBRegistryInfo TFBBridgeClient::GetDatabase(int Index) const {
  std::lock_guard<std::mutex> G(FSessionLock);
  return FRegistry.GetItem(Index);
}

TFBDBRegistryInfo TFBBridgeClient::DatabaseByID(const std::string &ID) const {
  std::lock_guard<std::mutex> G(FSessionLock);
  return FRegistry.ItemByID(ID);
}

std::optional<TFBDBRegistryInfo> TFBBridgeClient::DatabaseByName(const std::string &Name) const {
  std::lock_guard<std::mutex> G(FSessionLock);
  const int I = FRegistry.IndexOfName(Name);
  if (I < 0)
    return std::nullopt;
  return FRegistry.GetItem(I);
}

int TFBBridgeClient::DatabaseCount() const {
  std::lock_guard<std::mutex> G(FSessionLock);
  return FRegistry.Count();
}

int TFBBridgeClient::IndexOfDatabaseID(const std::string &ID) const {
  std::lock_guard<std::mutex> G(FSessionLock);
  return FRegistry.IndexOfID(ID);
}

std::string TFBBridgeClient::GetCurrentDatabaseID() const {
  std::lock_guard<std::mutex> G(FSessionLock);
  return FCurrentDatabase;
}

#define ZEL_REGISTRY_GETTER(Name)                                                                  \
  std::string TFBBridgeClient::Get##Name() const {                                                 \
    std::lock_guard<std::mutex> G(FSessionLock);                                                   \
    return FRegistry.Name();                                                                       \
  }
ZEL_REGISTRY_GETTER(DefaultDBHost)
ZEL_REGISTRY_GETTER(DefaultDBPath)
ZEL_REGISTRY_GETTER(DefaultDBUser)
ZEL_REGISTRY_GETTER(DefaultDBPassword)
ZEL_REGISTRY_GETTER(DefaultDBLanguage)
#undef ZEL_REGISTRY_GETTER

// --- administration ---

void TFBBridgeClient::CloseDatabase() {
  TArch Request;
  Request.WriteString(cmdClose);
  CheckReplyStatus(*SendCommandBody(Request, 0));
}

std::string TFBBridgeClient::RegisterDatabase(const TRegisterRequest &R) {
  TArch Request;
  WriteCommand(Request, R);
  auto Reply = SendCommandBody(Request, StageSetup);
  CheckReplyStatus(*Reply);
  std::lock_guard<std::mutex> G(FSessionLock);
  return ReadNewDatabaseReply(*Reply, &FRegistry);
}

namespace {
template <typename TRequest>
void SendAndReadList(const TRequest &R, std::mutex &Lock, TFBCustomDBRegistryManager &List,
                     const std::function<std::unique_ptr<TArch>(const TArch &)> &Send) {
  TArch Request;
  WriteCommand(Request, R);
  auto Reply = Send(Request);
  CheckReplyStatus(*Reply);
  std::lock_guard<std::mutex> G(Lock);
  List.LoadFromArch(*Reply);
}
} // namespace

void TFBBridgeClient::UnregisterDatabase(const std::string &DatabaseID) {
  SendAndReadList(TUnregisterRequest{DatabaseID}, FSessionLock, FRegistry,
                  [this](const TArch &B) { return SendCommandBody(B, StageSetup); });
}

void TFBBridgeClient::EditDatabase(const TRegEditRequest &R) {
  SendAndReadList(R, FSessionLock, FRegistry,
                  [this](const TArch &B) { return SendCommandBody(B, StageSetup); });
}

void TFBBridgeClient::SetDefaultParams(const TSetDefParamRequest &R) {
  SendAndReadList(R, FSessionLock, FRegistry,
                  [this](const TArch &B) { return SendCommandBody(B, StageSetup); });
}

// --- batches and reserved identifiers ---

void TFBBridgeClient::AfterReadResult() {
  if (TFBResultItem *Item = FBuilder.GetCurrentResults().ItemByName(PrepareIDsQueryName))
    if (TMemData *D = Item->GetDataSet(); D && D->Active()) {
      std::vector<int32_t> IDs;
      for (D->First(); !D->Eof(); D->Next())
        IDs.push_back(D->FieldByName("ID").AsInteger());
      std::lock_guard<std::mutex> G(FSessionLock);
      FReservedIDs.insert(FReservedIDs.end(), IDs.begin(), IDs.end());
    }
  DoStatus(fbsNull, "");
  if (OnAfterReadResult)
    OnAfterReadResult(*this);
}

void TFBBridgeClient::PrepareIDs(int Count) {
  if (!FBuilder.InPacket() || Count <= 0)
    return;
  TFBCommand *Command = FBuilder.GetCurrentCommand();
  if (!Command)
    Command = &FBuilder.GetCurrentPacket()->AddCommand();
  TFBSQLQuery *Query = Command->FindQuery(PrepareIDsQueryName);
  if (!Query)
    Query = &Command->AddSQL(SQLForNewID, nullptr, PrepareIDsQueryName);
  for (int I = 0; I < Count; ++I)
    Query->AddParamList();
}

void TFBBridgeClient::ReserveIDs(int Count) {
  int Missing;
  {
    std::lock_guard<std::mutex> G(FSessionLock);
    Missing = Count - static_cast<int>(FReservedIDs.size());
  }
  if (Missing <= 0)
    return;
  TArch Request;
  WriteCommand(Request, TReserveIDsRequest{SQLForNewID, Missing});
  auto Reply = SendCommandBody(Request, StageSetup);
  CheckReplyStatus(*Reply);
  const std::vector<int32_t> IDs = ReadReserveIDsReply(*Reply, Missing, nullptr);
  std::lock_guard<std::mutex> G(FSessionLock);
  FReservedIDs.insert(FReservedIDs.end(), IDs.begin(), IDs.end());
}

int32_t TFBBridgeClient::GetReservedID() {
  std::lock_guard<std::mutex> G(FSessionLock);
  if (FReservedIDs.empty())
    throw Exception(ReservedIDsEmptyText);
  const int32_t ID = FReservedIDs.front();
  FReservedIDs.pop_front();
  return ID;
}

size_t TFBBridgeClient::ReservedIDCount() const {
  std::lock_guard<std::mutex> G(FSessionLock);
  return FReservedIDs.size();
}

// --- periodic queries ---

void TFBBridgeClient::SendPeriodicalQueries(const TFBPeriodicalQuery *One) {
  if (!GetActive() || (!One && FQueries.Count() == 0))
    return;
  TSetPeriodQueryRequest R;
  if (One)
    R.Queries.push_back({One->Name(), One->SQLText(), static_cast<int32_t>(One->Period())});
  else
    R = TSetPeriodQueryRequest::From(FQueries);
  TArch Request;
  WriteCommand(Request, R);
  CheckReplyStatus(*SendCommandBody(Request, StageSetup));
}

void TFBBridgeClient::DeletePeriodicalQueries(const std::vector<std::string> &Names) {
  if (!GetActive() || Names.empty())
    return;
  TArch Request;
  WriteCommand(Request, TDelPeriodQueryRequest{Names});
  CheckReplyStatus(*SendCommandBody(Request, StageSetup));
}

} // namespace zel::protocol
