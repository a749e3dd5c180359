// TFBClientProcessor: serves one client connection of the bridge server for
// its whole life: the text handshake, the first message, then one message
// per turn (commands and SQL batches), each reply under its request's id,
// and the pushes of its periodic queries.
#pragma once

#include "protocol/Compression.h"
#include "protocol/IOHandler.h"
#include "protocol/MemData.h"
#include "protocol/PacketBuilder.h"
#include "protocol/PeriodicalQuery.h"
#include "protocol/RxSocketHelper.h"
#include "protocol/TxSocketHelper.h"
#include "service/BridgeServer.h"

#include <deque>
#include <memory>
#include <mutex>
#include <string>

namespace zel::service {

// Holds the lock of a periodic query collection for a scope.
class TQueriesLock {
public:
  explicit TQueriesLock(const protocol::TFBPeriodicalQueries &Q) : FQ(Q) { FQ.Lock(); }
  ~TQueriesLock() { FQ.Unlock(); }
  TQueriesLock(const TQueriesLock &) = delete;
  TQueriesLock &operator=(const TQueriesLock &) = delete;

private:
  const protocol::TFBPeriodicalQueries &FQ;
};

// Thread rule: owned by its connection's thread, which runs every turn;
// only ForceDisconnect and the TFBConnection record are used from other
// threads.
class TFBClientProcessor : public TFBConnection {
public:
  TFBClientProcessor(TFBBridgeServer &Server, std::shared_ptr<protocol::TFBIOHandler> Connection,
                     std::unique_ptr<db::TFBCustomDatabaseProcessor> DatabaseProcessor,
                     std::string PeerIP, int32_t PeerPort);
  ~TFBClientProcessor() override;

  TFBBridgeServer &Server() const { return *FServer; }
  db::TFBCustomDatabaseProcessor &DatabaseProcessor() const { return *FDatabaseProcessor; }
  protocol::TFBPeriodicalQueries &PeriodicalQueries() { return FPeriodicalQueries; }
  protocol::TFBIOHandler &Connection() const { return *FConnection; }

  // One turn of the connection loop: the handshake at the first turn, then
  // a read of at most 1000 ms, the reply, confirmations and resends, and
  // the periodic push. Throws what ends the connection (a socket failure,
  // a bad frame, a refused handshake "Disconnet by Error: <status>"); a
  // protocol failure (EFBException) is logged and swallowed.
  void DoExecute();
  // Dispatches one message. Returns false for a type that is neither
  // fbdCommand nor fbdPacket (the turn then closes the connection) and for
  // a batch without commands; otherwise fills Reply and ReplyType.
  bool ProcessMessage(protocol::TArch &Body, int32_t DataType, int32_t RequestId,
                      protocol::TArch &Reply, int32_t &ReplyType);
  // Closes the database, logs "Client disconnect" (201) and stops the
  // reader and writer.
  void ClientDisconnected();
  // Rolls back and disconnects when connected (errors swallowed), then logs
  // "Close database '%s'" (152).
  void CloseDatabase();
  // Through the server's logger, with this connection's "address:port" as
  // the source whatever Entry holds; a database name goes in Attached as a
  // TFBLoggingDbName.
  void Log(protocol::TFBLogEntry Entry);
  void LogConnect();
  // Hands Body to this connection's thread, which sends it as fbdResult
  // with request id -1 at its next turn and then closes the connection.
  // Safe from any thread.
  void ForceDisconnect(std::string Body);

  // Reads and runs one SQL batch into Reply (fbdPacketResult); false for a
  // batch without commands.
  virtual bool DoPacketProcess(protocol::TArch &Body, protocol::TArch &Reply);
  virtual void ExecuteCommand(protocol::TFBCommand &Command);
  virtual void ExecuteQuery(protocol::TFBSQLQuery &Query);
  // Runs the due periodic queries; writes into Body the count and, per
  // query that returned rows, its name and dataset block. Returns the
  // count.
  int RunPeriodicalQueries(protocol::TArch &Body);

  // Runs one command request into Reply (code, message, payload).
  void DoCommandProcess(protocol::TArch &Request, protocol::TArch &Reply);

  // Whether the peer's address is one of the server's LocalPeerAddresses:
  // the one rule for every command kept to the service's own computer.
  bool PeerIsLocal() const;

protected:
  // The built-in commands; a name matching none goes to the user commands.
  using THandler = void (TFBClientProcessor::*)(protocol::TArch &Request, protocol::TArch &Reply);
  struct TCommandEntry {
    const char *Name;
    THandler Handler;
  };
  virtual const TCommandEntry *FindCommand(const std::string &Name) const;

  void DoLoadDBList(protocol::TArch &Request, protocol::TArch &Reply);
  void DoLogin(protocol::TArch &Request, protocol::TArch &Reply);
  void DoCloseDb(protocol::TArch &Request, protocol::TArch &Reply);
  void DoReserveIDs(protocol::TArch &Request, protocol::TArch &Reply);
  void DoSetPeriodQuery(protocol::TArch &Request, protocol::TArch &Reply);
  void DoDelPeriodQuery(protocol::TArch &Request, protocol::TArch &Reply);
  // "checkuser" (UserCheck.cpp).
  void DoCheckUser(protocol::TArch &Request, protocol::TArch &Reply);
  void DoUserCommand(const std::string &Command, protocol::TArch &Request, protocol::TArch &Reply);
  // The administration commands (AdminCommands.cpp).
  void DoCreateDB(protocol::TArch &Request, protocol::TArch &Reply);
  void DoUpdateDB(protocol::TArch &Request, protocol::TArch &Reply);
  void DoRegisterDB(protocol::TArch &Request, protocol::TArch &Reply);
  void DoUnregisterDB(protocol::TArch &Request, protocol::TArch &Reply);
  void DoEditDB(protocol::TArch &Request, protocol::TArch &Reply);
  void DoSetDefParam(protocol::TArch &Request, protocol::TArch &Reply);
  void DoLoadAuthUsersList(protocol::TArch &Request, protocol::TArch &Reply);

  // Whether the command is kept to peers on the service's own computer
  // ("create" decides by its explicit flag itself).
  static bool IsAdministrationCommand(const std::string &Name);
  // Answers the command's default code (36 for those without one) and
  // "The command '<name>' is accepted only on the service's own computer.".
  void RefuseRemoteAdministration(const std::string &Command, protocol::TArch &Reply);
  // Test-connects unless Blocked, then under the registry lock adds the
  // entry (code 20 when the name is taken meanwhile) and saves the file; a
  // failed save takes the entry out again. Returns the new id.
  std::string AddDatabase(const std::string &Name, const std::string &Host, const std::string &Path,
                          const std::string &User, const std::string &Password, bool Blocked);
  // "execute procedure sp_language_set(:lang)"; a failure is swallowed.
  void SetDatabaseLanguage(const std::string &Language);
  // Closes every other connection on the entry's database and returns once
  // they have all let go of it; code 12 when they do not within a minute.
  void WaitForDetach(const protocol::TFBDBRegistryInfo &Entry);

  // Opens the entry's database after the registry checks and the version
  // comparison (codes 15, 12, 13, 10, 32, 22, the connect's own codes).
  void OpenRegisteredDatabase(const protocol::TFBDBRegistryInfo &Entry);
  // The registry list as clients get it (no credentials), under the
  // registry lock.
  void WriteRegistryList(protocol::TArch &Arch);
  // The name of the entry of the current database, or "'database not
  // register'".
  std::string CurrentDatabaseName();

private:
  void Handshake();
  void SendFirstMessage();
  // Sends a pending forced-disconnect message and closes; true when it did.
  bool HandleForcedDisconnect();
  void RunPeriodicPush();
  // Runs Query (all its parameter lists) with its result item written
  // straight into FStreamedReply: rows go from the fetch into the dataset
  // block window by window, and the finished blocks of the reply into
  // FReplyDeflater. Code 1 when the reply passes the writer's message cap.
  void StreamQuery(protocol::TFBSQLQuery &Query, bool Select);
  // Sends a batch reply deflated as it was written (Deflater holds its
  // finished blocks).
  int64_t SendStreamedReply(protocol::TArch &Reply, protocol::TFBBodyDeflater &Deflater,
                            int32_t ReplyType, int32_t RequestId);

  TFBBridgeServer *FServer;
  std::shared_ptr<protocol::TFBIOHandler> FConnection;
  std::unique_ptr<db::TFBCustomDatabaseProcessor> FDatabaseProcessor;
  protocol::TFBPacketBuilder FPacketBuilder;
  protocol::TFBPeriodicalQueries FPeriodicalQueries;
  protocol::TMemData FWorkDataSet;
  // The reply being streamed during a batch, and its deflater (none: the
  // caller sends the reply as a whole); the window of rows of a select.
  protocol::TArch *FStreamedReply = nullptr;
  protocol::TFBBodyDeflater *FReplyDeflater = nullptr;
  protocol::TMemData FWindow;
  bool FStreamedHeader = false;
  int32_t FStreamedFields = 0;
  int32_t FStreamedRecords = 0;
  protocol::TFBTxSocketHelper FWriter{0};
  protocol::TFBRxSocketHelper FReader{&FWriter};
  bool FHandshakeDone = false;

  std::mutex FOutboxLock;
  // guarded by FOutboxLock
  std::deque<std::string> FOutbox;
};

} // namespace zel::service
