#include "service/BridgeServer.h"

#include "protocol/ReplyStatus.h"
#include "protocol/SocketIOHandler.h"
#include "protocol/TLS.h"
#include "service/ClientProcessor.h"

#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace zel::service {

using namespace protocol;

// ---- TFBConnection ----

TFBConnection::TFBConnection(std::string PeerIP, int32_t PeerPort)
    : FPeerIP(std::move(PeerIP)), FPeerPort(PeerPort), FConnectTime(NowAsDateTime()),
      FLastRequestTime(FConnectTime) {}

std::string TFBConnection::CurrentDatabaseID() const {
  std::lock_guard<std::mutex> G(FLock);
  return FCurrentDatabaseID;
}

void TFBConnection::SetCurrentDatabaseID(const std::string &ID) {
  std::lock_guard<std::mutex> G(FLock);
  FCurrentDatabaseID = ID;
}

double TFBConnection::LastRequestTime() const {
  std::lock_guard<std::mutex> G(FLock);
  return FLastRequestTime;
}

void TFBConnection::TouchLastRequestTime() {
  const double Now = NowAsDateTime();
  std::lock_guard<std::mutex> G(FLock);
  FLastRequestTime = Now;
}

TFBConnectionInfo TFBConnection::Info() const {
  std::lock_guard<std::mutex> G(FLock);
  return TFBConnectionInfo{FPeerIP, FPeerPort,    FCurrentDatabaseID,
                           -1,      FConnectTime, FLastRequestTime};
}

// ---- TFBConnections ----

void TFBConnections::Add(TFBClientProcessor *Processor) {
  std::lock_guard<std::recursive_mutex> G(FLock);
  FItems.push_back(Processor);
}

void TFBConnections::Remove(TFBClientProcessor *Processor) {
  std::lock_guard<std::recursive_mutex> G(FLock);
  FItems.erase(std::remove(FItems.begin(), FItems.end(), Processor), FItems.end());
}

int TFBConnections::Count() {
  std::lock_guard<std::recursive_mutex> G(FLock);
  return static_cast<int>(FItems.size());
}

void TFBConnections::ForEach(const std::function<void(TFBClientProcessor &)> &Visit) {
  std::lock_guard<std::recursive_mutex> G(FLock);
  for (TFBClientProcessor *P : FItems)
    Visit(*P);
}

void TFBConnections::SaveToArch(TArch &Arch) {
  std::vector<TFBConnectionInfo> List;
  ForEach([&](TFBClientProcessor &P) { List.push_back(P.Info()); });
  WriteConnectionList(Arch, List);
}

// ---- TFBBridgeServer ----

// One accepted connection: its thread and, once made, its processor.
struct TFBBridgeServer::TContext {
  int Fd = -1;
  std::string PeerHost;
  int PeerPort = 0;
  std::thread Thread;
  std::atomic<bool> Finished{false};
  std::mutex Lock;
  // guarded by Lock: closed by SetActive(false) to end the connection
  std::shared_ptr<TFBIOHandler> Connection;
};

TFBBridgeServer::TFBBridgeServer(TFBMainThread &MainThread) : FSyncManager(MainThread) {
  KeyFile = ServerKeyFileName;
  CertFile = ServerCertFileName;
}

TFBBridgeServer::~TFBBridgeServer() {
  FDestroying = true;
  FTerminating = true;
  SetActive(false);
  FSyncManager.SetEnabled(false);
}

void TFBBridgeServer::SetIniFileName(const std::string &Name) { Registry()->SetIniFileName(Name); }

void TFBBridgeServer::Log(protocol::TFBLogEntry Entry) {
  if (Logger)
    Logger->Log(std::move(Entry));
}

int TFBBridgeServer::BoundPort() const { return FActive && FListener ? FListener->Port() : 0; }

void TFBBridgeServer::SetActive(bool Value) {
  std::lock_guard<std::mutex> G(FActiveLock);
  if (Value == FActive)
    return;
  if (Value) {
    FTLS = CreateServerSSLHandler(CertificateCommonName);
    Log({.Kind = lkMessage,
         .Source = "Server activate",
         .Message = "FSSLIOHandler.SSLOptions.KeyFile",
         .Details = GetKeyFilePath()});
    Log({.Kind = lkMessage,
         .Source = "Server activate",
         .Message = "FSSLIOHandler.SSLOptions.CertFile",
         .Details = GetCertFilePath()});
    FListener = std::make_unique<TFBTcpListener>(ListenAddress, Port);
    FTerminating = false;
    FActive = true;
    FAcceptThread = std::thread([this] { AcceptLoop(); });
    return;
  }
  FTerminating = true;
  FListener->Close();
  FAcceptThread.join();
  // End every connection; each thread notices at its next read.
  std::list<std::unique_ptr<TContext>> Contexts;
  {
    std::lock_guard<std::mutex> L(FContextsLock);
    for (auto &C : FContexts) {
      std::lock_guard<std::mutex> CL(C->Lock);
      if (C->Connection)
        C->Connection->Close();
    }
    Contexts.swap(FContexts);
  }
  for (auto &C : Contexts) {
    // A login waiting for the main thread must not hold the stop up, even
    // when the stop runs on the main thread itself.
    while (!C->Finished) {
      FSyncManager.Clear();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    C->Thread.join();
  }
  FListener.reset();
  FTLS.reset();
  FActive = false;
}

void TFBBridgeServer::ReapFinished() {
  std::list<std::unique_ptr<TContext>> Done;
  {
    std::lock_guard<std::mutex> L(FContextsLock);
    for (auto It = FContexts.begin(); It != FContexts.end();) {
      if ((*It)->Finished) {
        Done.push_back(std::move(*It));
        It = FContexts.erase(It);
      } else {
        ++It;
      }
    }
  }
  for (auto &C : Done)
    C->Thread.join();
}

void TFBBridgeServer::AcceptLoop() {
  while (!FTerminating) {
    auto Context = std::make_unique<TContext>();
    try {
      Context->Fd = FListener->Accept(200, Context->PeerHost, Context->PeerPort);
    } catch (const EFBSocketError &) {
      return; // closed
    }
    ReapFinished();
    if (Context->Fd < 0)
      continue;
    std::lock_guard<std::mutex> L(FContextsLock);
    if (FTerminating) {
      ::close(Context->Fd);
      return;
    }
    TContext &C = *Context;
    FContexts.push_back(std::move(Context));
    C.Thread = std::thread([this, &C] {
      Serve(C);
      C.Finished = true;
    });
  }
}

void TFBBridgeServer::Serve(TContext &C) {
  const std::string Source = C.PeerHost + ":" + std::to_string(C.PeerPort);
  // Without a database processor nothing is written to the peer, not even
  // the TLS handshake.
  std::unique_ptr<db::TFBCustomDatabaseProcessor> Database;
  if (DatabaseProcessorBuilder)
    Database =
        DatabaseProcessorBuilder->CreateProcessor(C.PeerHost + "p" + std::to_string(C.PeerPort));
  if (!Database) {
    Log({.Kind = lkError,
         .Source = Source,
         .Message = "Client disconnect",
         .Details = "DatabaseProcessor NOT CREATE!"});
    ::close(C.Fd);
    return;
  }
  std::shared_ptr<TFBIOHandler> Io;
  try {
    Io = TFBTLSIOHandler::Accept(C.Fd, C.PeerHost, C.PeerPort, HandshakeTimeoutMs, FTLS);
  } catch (const std::exception &E) {
    Log({.Kind = lkError,
         .Source = Source,
         .Message = "Client connection refused",
         .Details = E.what()});
    return;
  }
  {
    std::lock_guard<std::mutex> L(C.Lock);
    C.Connection = Io;
  }
  if (FTerminating)
    Io->Close();
  if (KeepAliveInterval != 0 && KeepAliveTimeout != 0 &&
      !SetSocketKeepAlive(Io.get(), KeepAliveInterval, KeepAliveTimeout))
    Log({.Kind = lkError,
         .Source = Source,
         .Message = "Cannot enable KeepAlive",
         .Details = "ErrorCode:" + std::to_string(errno)});
  Database->SetLogLevel(DatabaseLogLevel);
  auto Processor =
      std::make_unique<TFBClientProcessor>(*this, Io, std::move(Database), C.PeerHost, C.PeerPort);
  FConnections.Add(Processor.get());
  try {
    if (OnConnect)
      OnConnect(*Processor);
    Processor->LogConnect();
    while (!FTerminating && Io->Connected())
      Processor->DoExecute();
  } catch (const std::exception &) {
    // logged by the turn; the connection ends
  }
  Io->Close();
  try {
    if (OnDisconnect && !FDestroying)
      OnDisconnect(*Processor);
    Processor->ClientDisconnected();
  } catch (const std::exception &) {
    // the connection is gone either way
  }
  FConnections.Remove(Processor.get());
}

namespace {

std::string Sha256(const std::string &Text) {
  std::string Out(SHA256_DIGEST_LENGTH, '\0');
  SHA256(reinterpret_cast<const unsigned char *>(Text.data()), Text.size(),
         reinterpret_cast<unsigned char *>(Out.data()));
  return Out;
}

} // namespace

bool TFBBridgeServer::CheckPassword(const std::string &Text) const {
  // Digests of equal length, so the time does not depend on where the
  // texts differ.
  const std::string A = Sha256(Text), B = Sha256(AuthenticationPassword);
  return CRYPTO_memcmp(A.data(), B.data(), A.size()) == 0;
}

bool TFBBridgeServer::CheckMasterPassword(const std::string &Text) const {
  if (MasterPassword.empty())
    return false;
  const std::string A = Sha256(Text), B = Sha256(MasterPassword);
  return CRYPTO_memcmp(A.data(), B.data(), A.size()) == 0;
}

void TFBBridgeServer::DoUpdateDB(TFBClientProcessor &Client, const TFBDBRegistryInfo &DBInfo,
                                 int ToVersion, db::TFBUpdateKind &UpdateType, bool &Success) {
  if (OnUpdateDB)
    OnUpdateDB(Client, DBInfo, ToVersion, UpdateType, Success);
}

void TFBBridgeServer::DoGetUpdateScript(const TFBDBRegistryInfo *DBInfo, db::TFBScriptKind Kind,
                                        int ToVersion, std::string &Script) {
  std::lock_guard<std::recursive_mutex> G(FScriptLock);
  if (OnGetUpdateScript)
    OnGetUpdateScript(DBInfo, Kind, ToVersion, Script);
}

void TFBBridgeServer::DoGetSQLForVersion(const TFBDBRegistryInfo &DBInfo, std::string &SQL,
                                         int &CurVersion) {
  SQL.clear();
  CurVersion = 1;
  if (OnGetSQLForVersion)
    OnGetSQLForVersion(DBInfo, SQL, CurVersion);
}

bool TFBBridgeServer::DoUserCommand(TFBClientProcessor &Client, const std::string &Command,
                                    TArch &Request, TArch &Reply) {
  bool Handled = false;
  std::lock_guard<std::recursive_mutex> G(FScriptLock);
  if (OnUserCommand)
    OnUserCommand(*this, Client, Command, Request, Reply, Handled);
  return Handled;
}

bool TFBBridgeServer::DoConnectingToDatabase(TFBClientProcessor &Client,
                                             const TFBDBRegistryInfo &DBInfo,
                                             std::string &Message) {
  if (!OnConnectingToDatabase)
    return true;
  if (FTerminating) {
    Message = "Server is stopping";
    return false;
  }
  bool Accept = true;
  FSyncManager.Send(0, {}, nullptr, [&](TFBSyncObject &, int &) {
    try {
      OnConnectingToDatabase(Client, DBInfo, Accept, Message);
    } catch (const std::exception &) {
      // a failing check is no refusal
    }
  });
  return Accept;
}

int TFBBridgeServer::DisconnectDatabaseUsers(const TFBDBRegistryInfo &DBInfo,
                                             TFBClientProcessor *Updating) {
  TArch Body;
  WriteReplyStatus(Body, fbeForceDisconnect, "Server close connection for update database");
  const std::string Bytes = Body.GetStream().Bytes();
  int Told = 0;
  FConnections.ForEach([&](TFBClientProcessor &P) {
    if (&P != Updating && P.CurrentDatabaseID() == DBInfo.GetID()) {
      P.ForceDisconnect(Bytes);
      ++Told;
    }
  });
  return Told;
}

protocol::TFBDBRegistryInfo TFBBridgeServer::OpenableEntry(const std::string &ID) {
  using protocol::EFBException;
  protocol::TFBDBRegistryInfo Entry;
  Entry = Registry()->ItemByID(ID);
  if (Entry.Blocked)
    throw EFBException(protocol::fbeDatabaseBlocked, "Database is blocked.");
  if (Entry.State == 1)
    throw EFBException(protocol::fbeDBUpdated, "Database is now updated.");
  if (Entry.State == 2)
    throw EFBException(protocol::fbeDBCorapted, "Database is Corrupted.");
  return Entry;
}

} // namespace zel::service
