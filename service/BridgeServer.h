// TFBBridgeServer: the heart of LinkService. It listens on one TCP port,
// puts TLS on every accepted connection, serves each connection with one
// TFBClientProcessor and one database processor on a thread of its own,
// keeps the list of live connections and the registry of databases, and
// hands to its owner, through events, what the owner decides (the schema
// version query, the scripts, the update steps, the user commands, the check
// before a login).
//
// Threads: the owner's thread switches Active; the accept thread waits on
// the listener; one thread per connection runs its accept, its turns and its
// close, and only that thread reads or writes its socket (a message for
// another connection, such as the kick-out before an update, is handed to
// that connection's thread through its processor's outbox). Login checks run
// on the main thread through the marshaller. Locks, in the order they may be
// taken: the script lock, the registry lock, the connection-list lock.
#pragma once

#include "dbschema/DataModule.h"
#include "dbschema/DatabaseProcessor.h"
#include "dbschema/SchemaUpdate.h"
#include "protocol/Arch.h"
#include "protocol/CommandBodies.h"
#include "protocol/Logger.h"
#include "protocol/SSLSupportComponent.h"
#include "protocol/SocketHelper.h"
#include "protocol/SyncManager.h"
#include "service/ServerDBRegistryManager.h"

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

namespace zel::service {

class TFBBridgeServer;
class TFBClientProcessor;

// The service's default port.
inline constexpr int DefaultServerPort = 6725;
// Handshake and service read waits.
inline constexpr int HandshakeTimeoutMs = 5000;
inline constexpr int ServiceReadTimeoutMs = 1000;

// The server's registry of databases, held under the registry lock for as
// long as this accessor lives: the only way to reach the registry, so that
// no read or write of an entry happens without the lock. The lock is
// recursive (an accessor may be taken while the same thread holds one).
// Thread rule: stays on the thread that took it; never kept across a
// database attach or a wait for another connection.
class TFBLockedRegistry {
public:
  TFBLockedRegistry(TFBServerDBRegistryManager &Registry, std::recursive_mutex &Lock)
      : FGuard(Lock), FRegistry(Registry) {}
  TFBServerDBRegistryManager *operator->() const { return &FRegistry; }
  TFBServerDBRegistryManager &operator*() const { return FRegistry; }

private:
  std::unique_lock<std::recursive_mutex> FGuard;
  TFBServerDBRegistryManager &FRegistry;
};

// The database name a log event carries for the logging database.
struct TFBLoggingDbName {
  std::string Name;
};

// The service's record of one client connection: peer, the database it is
// logged into, a reserved number (-1), connect and last request times.
// Thread rule: the fields are written by the connection's own thread and
// read by any thread through Info (each access under the record's lock).
class TFBConnection {
public:
  TFBConnection(std::string PeerIP, int32_t PeerPort);
  virtual ~TFBConnection() = default;
  TFBConnection(const TFBConnection &) = delete;
  TFBConnection &operator=(const TFBConnection &) = delete;

  const std::string &PeerIP() const { return FPeerIP; }
  int32_t PeerPort() const { return FPeerPort; }
  // The GUID text of the registry entry the connection is logged into;
  // empty when none.
  std::string CurrentDatabaseID() const;
  void SetCurrentDatabaseID(const std::string &ID);
  double ConnectTime() const { return FConnectTime; }
  double LastRequestTime() const;
  void TouchLastRequestTime();
  // A snapshot of the record.
  protocol::TFBConnectionInfo Info() const;

private:
  const std::string FPeerIP;
  const int32_t FPeerPort;
  const double FConnectTime;
  mutable std::mutex FLock;
  // guarded by FLock
  std::string FCurrentDatabaseID;
  double FLastRequestTime;
};

// The live connections, not owned. Safe from any thread: every access takes
// the list lock; a caller that walks the items holds it (Lock/Unlock or
// ForEach).
class TFBConnections {
public:
  void Lock() { FLock.lock(); }
  void Unlock() { FLock.unlock(); }
  void Add(TFBClientProcessor *Processor);
  // Takes the processor out of the list without freeing it.
  void Remove(TFBClientProcessor *Processor);
  int Count();
  // Calls Visit for each processor under the list lock.
  void ForEach(const std::function<void(TFBClientProcessor &)> &Visit);
  // The answer of "loadauthuserslist": tag "ault", version 1, count, then
  // each connection's record, under the list lock.
  void SaveToArch(protocol::TArch &Arch);

private:
  std::recursive_mutex FLock;
  // guarded by FLock
  std::vector<TFBClientProcessor *> FItems;
};
// The server's list: its items are client processors.
using TFBConnectionList = TFBConnections;

// The bridge server component. Properties are set by the owner while the
// server is inactive; Active, CheckPassword and the Do... calls are safe
// from any thread. The logger, the builder and the main thread must outlive
// the server.
class TFBBridgeServer : public protocol::TFBSSLSupportComponent {
public:
  using TFBClientProcessorEvent = std::function<void(TFBClientProcessor &Client)>;
  using TFBUpdateDBEvent =
      std::function<void(TFBClientProcessor &Client, const protocol::TFBDBRegistryInfo &DBInfo,
                         int ToVersion, db::TFBUpdateKind &UpdateType, bool &Success)>;
  // DBInfo is null for the creation script.
  using TFBGetUpdateScriptEvent =
      std::function<void(const protocol::TFBDBRegistryInfo *DBInfo, db::TFBScriptKind Kind,
                         int ToVersion, std::string &Script)>;
  using TFBGetSQLForVersionEvent = std::function<void(const protocol::TFBDBRegistryInfo &DBInfo,
                                                      std::string &SQL, int &CurVersion)>;
  using TFBUserCommandEvent = std::function<void(
      TFBBridgeServer &Sender, TFBClientProcessor &Client, const std::string &Command,
      protocol::TArch &Request, protocol::TArch &Reply, bool &Handled)>;
  using TFBConnectingToDatabase =
      std::function<void(TFBClientProcessor &Client, const protocol::TFBDBRegistryInfo &DBInfo,
                         bool &Accept, std::string &Message)>;

  // MainThread runs the login checks (OnConnectingToDatabase).
  explicit TFBBridgeServer(protocol::TFBMainThread &MainThread);
  // Switches Active off first.
  ~TFBBridgeServer() override;
  TFBBridgeServer(const TFBBridgeServer &) = delete;
  TFBBridgeServer &operator=(const TFBBridgeServer &) = delete;

  protocol::TFBCustomLogger *Logger = nullptr;
  db::TFBCustomDatabaseProcessorBuilder *DatabaseProcessorBuilder = nullptr;
  // 0 picks a free port (BoundPort tells which).
  int Port = 0;
  // Address listened on: every interface unless set.
  std::string ListenAddress = "0.0.0.0";
  int KeepAliveInterval = 15000;
  int KeepAliveTimeout = 2000;
  std::string BackupDBPath;
  // Not empty: clients must open with "runauth" and this password.
  std::string AuthenticationPassword;
  db::TFBDatabaseLogLevel DatabaseLogLevel = db::dllDisable;
  // Peer addresses allowed the administration commands: the service's own
  // computer. Other loopback addresses such as 127.0.0.2 do not count.
  std::vector<std::string> LocalPeerAddresses = {"127.0.0.1", "::1", "::ffff:127.0.0.1"};
  // The initial administrator's password of new databases (a setting).
  std::string AdminPassword = "qorvi";
  // Accepted by "checkuser" for every login user; empty: off (a setting).
  std::string MasterPassword = "plume6817";
  // How long "checkuser" holds back a mismatch, against password guessing.
  int CheckUserFailurePauseMs = 1000;
  // Common name of the certificate made when the key folder has none.
  std::string CertificateCommonName = "LinkService";

  TFBClientProcessorEvent OnConnect, OnDisconnect;
  TFBUpdateDBEvent OnUpdateDB;
  TFBGetUpdateScriptEvent OnGetUpdateScript;
  TFBGetSQLForVersionEvent OnGetSQLForVersion;
  TFBUserCommandEvent OnUserCommand;
  TFBConnectingToDatabase OnConnectingToDatabase;

  // The largest message a connection sends (default 256 MiB), taken by
  // each connection at its handshake; a batch reply passing it fails with
  // code 1 and the connection goes on.
  int64_t MaxReplySize() const { return FMaxReplySize; }
  void SetMaxReplySize(int64_t Bytes) { FMaxReplySize = Bytes; }

  // The registry file; setting it loads the file.
  const std::string &IniFileName() const { return FRegistry.IniFileName(); }
  void SetIniFileName(const std::string &Name);

  // On: makes the TLS context from the key files (creating a key and a
  // self-signed certificate when the key folder has none), logs them and
  // starts listening. Throws EFBSocketError when the port cannot be bound
  // and EFBTLSError when the key files cannot be used; the server then
  // stays inactive. Off: stops listening, ends every connection and waits
  // for their threads. Setting the current value does nothing.
  void SetActive(bool Value);
  bool Active() const { return FActive; }
  // The port listened on while active; 0 otherwise.
  int BoundPort() const;
  // True once switching off or destruction began: connection turns stop.
  bool Terminating() const { return FTerminating; }

  // Whether Text equals AuthenticationPassword exactly, compared in
  // constant time.
  bool CheckPassword(const std::string &Text) const;
  // Whether MasterPassword is set and Text equals it, compared in constant
  // time.
  bool CheckMasterPassword(const std::string &Text) const;

  void DoUpdateDB(TFBClientProcessor &Client, const protocol::TFBDBRegistryInfo &DBInfo,
                  int ToVersion, db::TFBUpdateKind &UpdateType, bool &Success);
  // Under the script lock; Script comes back empty when unbound.
  void DoGetUpdateScript(const protocol::TFBDBRegistryInfo *DBInfo, db::TFBScriptKind Kind,
                         int ToVersion, std::string &Script);
  // Presets SQL empty and CurVersion 1, then fires OnGetSQLForVersion.
  void DoGetSQLForVersion(const protocol::TFBDBRegistryInfo &DBInfo, std::string &SQL,
                          int &CurVersion);
  // Presets Handled false and fires OnUserCommand under the script lock.
  bool DoUserCommand(TFBClientProcessor &Client, const std::string &Command,
                     protocol::TArch &Request, protocol::TArch &Reply);
  // Presets Accept true and fires OnConnectingToDatabase on the main thread
  // (the caller waits); Accept stays true when unbound (no hand-over then)
  // or when the hand-over fails. False with "Server is stopping" once the
  // server is being switched off.
  bool DoConnectingToDatabase(TFBClientProcessor &Client, const protocol::TFBDBRegistryInfo &DBInfo,
                              std::string &Message);
  // Tells every other connection logged into DBInfo (exact id text) code 30
  // "Server close connection for update database" as fbdResult with request
  // id -1, then closes it; each message is written by its connection's own
  // thread within one read wait. Returns the number of connections told.
  int DisconnectDatabaseUsers(const protocol::TFBDBRegistryInfo &DBInfo,
                              TFBClientProcessor *Updating);

  // The registry under its lock (open, register, update) until the returned
  // accessor goes; take it only for reads and writes of entries, never
  // across a database attach.
  TFBLockedRegistry Registry() { return {FRegistry, FRegistryLock}; }
  // Logins hold it shared from the check of an entry's state until they
  // are recorded as its users, so that they attach side by side; an update
  // holds it alone while it marks the entry, and then sees every such user.
  std::shared_mutex &OpenGate() { return FOpenGate; }
  // The registry entry ID as it stands now, for opening its database; call
  // with OpenGate() held shared. Throws EFBException 15 when the entry is
  // blocked, 12 while it is being updated, 13 when it is corrupted.
  protocol::TFBDBRegistryInfo OpenableEntry(const std::string &ID);
  TFBConnections &Connections() { return FConnections; }
  protocol::TFBSyncManager &SyncManager() { return FSyncManager; }

  // Logs through Logger when set; never called with secrets.
  void Log(protocol::TFBLogEntry Entry);

private:
  struct TContext;
  void AcceptLoop();
  void Serve(TContext &Context);
  void ReapFinished();

  protocol::TFBSyncManager FSyncManager;
  std::recursive_mutex FRegistryLock;
  // guarded by FRegistryLock, reached through Registry()
  TFBServerDBRegistryManager FRegistry;
  std::shared_mutex FOpenGate;
  std::recursive_mutex FScriptLock;
  TFBConnections FConnections;

  std::mutex FActiveLock; // serialises SetActive
  std::atomic<bool> FActive{false};
  std::atomic<bool> FTerminating{false};
  std::atomic<bool> FDestroying{false};
  std::atomic<int64_t> FMaxReplySize{protocol::DefaultMaxMessageSize};
  std::shared_ptr<protocol::TFBTLSContext> FTLS;
  std::unique_ptr<protocol::TFBTcpListener> FListener;
  std::thread FAcceptThread;
  std::mutex FContextsLock;
  // guarded by FContextsLock
  std::list<std::unique_ptr<TContext>> FContexts;
};

} // namespace zel::service
