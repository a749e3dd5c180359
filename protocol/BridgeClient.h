// The bridge client: what the desktop client and dbkeeper use to talk to
// LinkService. Start here.
//
//   TFBBridgeClient     the session on top of the connection component: the
//                       service's first message and version check, login
//                       with the database-update question, SQL batches
//                       through its packet builder, commands, reserved
//                       identifiers, periodic queries, status and progress
//                       events on the main thread, and the server search
//   TFBClientComponent  the connection engine (ClientComponent.h)
//   ServerSearch.h      host providers and the probe used by the search
//
// Not for: the service's side of the protocol, nor anything with Qt; the
// desktop client wraps this in its connection module.
#pragma once

#include "platform/Event.h"
#include "protocol/ClientComponent.h"
#include "protocol/Logger.h"
#include "protocol/MessageModel.h"
#include "protocol/ServerSearch.h"

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zel::protocol {

// The text a program shows when the service asks to update a database.
inline constexpr const char *DatabaseUpdateQuestion =
    "The database has not been updated to new version\rWould you like to update the database "
    "now?(WARNING!!! All other users will be disconnected.)";
inline constexpr const char *ReservedIDsEmptyText = "ReserveIDs list is empty!";
inline constexpr const char *PrepareIDsQueryName = "PrepaireIDs";

// Thread rule: created, used and destroyed on its main thread. Events fire
// on the main thread. The session state (current database, registry copy,
// reserved identifiers) has its own lock, because a restore re-reads it on
// the component's timer thread.
class TFBBridgeClient : public TFBClientComponent {
public:
  explicit TFBBridgeClient(TFBMainThread &MainThread);
  // Stops a running search, the engine and the hand-overs.
  ~TFBBridgeClient() override;

  TFBCustomLogger *Logger = nullptr;
  std::string SQLForNewID;
  // Also reports the statuses 7, 12, 13, 16 and 17.
  bool ExtendedStatus = false;

  // Events, each a list of handlers (Add/Remove, or Subscribe for a scope:
  // platform/Event.h); every handler hears a notification in the order of
  // adding. The two questions (OnRequestDatabaseUpdate and
  // OnRestoreConnectionAbortive) are asked of the newest handler only, so a
  // caller that subscribes for a scope answers in place of the others until
  // its subscription ends.
  platform::TEvent<TFBBridgeClient &> OnConnect, OnDisconnect, OnOldVersion,
      OnReconnectionImpossible, OnAfterReadResult, OnBeginPacketProcess, OnEndPacketProcess;
  // The update question; without a handler a database needing an update
  // is not updated. Asked only on the main thread: a re-login during a
  // restore takes the answer no.
  platform::TEvent<TFBBridgeClient &, bool &> OnRequestDatabaseUpdate;
  platform::TEvent<TFBStatusCode, const std::string &, int64_t, int64_t> OnStatus;
  // The dataset is valid only during the call.
  platform::TEvent<const std::string &, TMemData &> OnPeriodicQuery;
  platform::TEvent<int, const std::string &> OnNotification;
  // Reconnection attempts ran out; Continue (false on entry) asks for more.
  platform::TEvent<bool &> OnRestoreConnectionAbortive;
  platform::TEvent<TFBSQLQuery &, TMemData &> OnQueryLoadMemData;
  platform::TEvent<const std::exception &> OnPacketExecuteError;
  platform::TEvent<TFBBridgeClient &, const TFBWorkItem &> OnWorkBegin, OnWork, OnWorkEnd;

  TFBPacketBuilder &PacketBuilder() { return FBuilder; }
  // Changes are sent by NotifyAllChanged; a deleted query is deleted on
  // the service.
  TFBPeriodicalQueries &PeriodicalQueries() { return FQueries; }

  // --- session ---
  // Logs in to DatabaseID (forgetting the current database first). Code 22
  // from the service asks RequestDatabaseUpdate: allowed sends "update" and
  // requires code 0; refused raises EFBException 22 "Need update database"
  // when RaiseWhenUpdateNeeded, else carries on as logged in. Success makes
  // it current (status 8) and sends a pending batch. Failures report status
  // 9 ("<code name>: <message>"), empty a pending batch and propagate:
  // code 21 "Database ID is invalid" for an empty id, the service's code
  // otherwise.
  void Login(const std::string &DatabaseID, bool RaiseWhenUpdateNeeded);
  // OnRequestDatabaseUpdate's answer; false without a handler or off the
  // main thread.
  bool RequestDatabaseUpdate();
  // "create" with the service's defaults; returns the new id (the registry
  // copy is replaced). With LoginAfter it becomes current (status 8).
  std::string CreateDatabase(const std::string &Name, bool LoginAfter);
  // The name, then Raw's bytes, as a command at stage 0; requires code 0;
  // returns the reply positioned after its head.
  std::unique_ptr<TArch> SendCommand(const std::string &Name, const TMemoryStream *Raw = nullptr);
  // "checkuser": whether Password is the password of user UserID of the
  // current database (a login user, not deleted). The service compares; a
  // mismatch is answered after a pause. Failures propagate as EFBException
  // with the service's code (28 "Database is not opened." before "login").
  bool CheckUser(int32_t UserID, const std::string &Password);
  // The service's protocol version from its last first message.
  int ServerVersion() const { return FServerVersion; }

  // --- registry copy (copies; EFBException 21 from DatabaseByID when absent,
  // Exception "FBDBRegistryManager: index out of bounds" from GetDatabase) ---
  TFBDBRegistryInfo GetDatabase(int Index) const;
  TFBDBRegistryInfo DatabaseByID(const std::string &ID) const;
  std::optional<TFBDBRegistryInfo> DatabaseByName(const std::string &Name) const;
  int DatabaseCount() const;
  int IndexOfDatabaseID(const std::string &ID) const;
  std::string GetCurrentDatabaseID() const;
  std::string GetDefaultDBHost() const;
  std::string GetDefaultDBPath() const;
  std::string GetDefaultDBUser() const;
  std::string GetDefaultDBPassword() const;
  std::string GetDefaultDBLanguage() const;

  // --- administration (dbkeeper); each requires code 0 and replaces the
  // registry copy from the reply ---
  void CloseDatabase();
  std::string RegisterDatabase(const TRegisterRequest &Request);
  void UnregisterDatabase(const std::string &DatabaseID);
  void EditDatabase(const TRegEditRequest &Request);
  void SetDefaultParams(const TSetDefParamRequest &Request);

  // --- reserved identifiers ---
  // Adds Count runs of the query "PrepaireIDs" (SQLForNewID) to the current
  // command of the open batch; nothing without a batch or for Count <= 0.
  void PrepareIDs(int Count);
  // Tops the list up to Count with "reserveids".
  void ReserveIDs(int Count);
  // Takes the first identifier; Exception "ReserveIDs list is empty!".
  int32_t GetReservedID();
  size_t ReservedIDCount() const;

  // --- periodic queries (nothing when inactive) ---
  // One query, or every query when One is nullptr (nothing when there are none).
  void SendPeriodicalQueries(const TFBPeriodicalQuery *One = nullptr);
  void DeletePeriodicalQueries(const std::vector<std::string> &Names);

  bool IsPacketProcessing() const { return FPacketProcess > 0; }

  // --- server search (ServerSearch.cpp) ---
  // Starts a search unless one runs: status 14, then every host of
  // Providers is probed on Port with the "run" handshake ("runauth" with
  // AuthenticationPassword only for hosts in Options.TrustedHosts); each
  // answering service is appended to *List on the main thread (status 17);
  // status 15 at the end. List must outlive the search or StopEnumServers.
  void StartEnumServers(std::vector<TFBFoundServer> *List, TFBServerSearchOptions Options = {});
  // Forgets the list (later finds are dropped) and reports status 15.
  void StopEnumServers();
  bool EnumServersRunning() const;

protected:
  void ReadInitPacket(TArch &First) override;
  void DoStatus(TFBStatusCode Code, const std::string &Text) override;
  void Log(TFBLogEntry Entry) override;
  void DoConnect() override;
  void DoDisconnect() override;
  void DoReconnectionImpossible() override;
  void DoRestoreConnectionAbortive() override;
  void BeginPacketProcess() override;
  void EndPacketProcess() override;
  void ProcessServerMessage(std::unique_ptr<TArch> Message, int32_t DataType) override;
  void DoWork(const TFBWorkItem &Item) override;

private:
  void FireStatus(TFBStatusCode Code, const std::string &Text, int64_t A, int64_t B);
  // Runs F on the main thread: now when called there, else posted.
  void OnMain(std::function<void()> F);
  void Post(std::function<void()> F);
  std::unique_ptr<TArch> SendCommandBody(const TArch &Body, int Stage);
  void AfterReadResult();
  void ReadServerMessage(TArch &Message, int32_t DataType);
  void EnumServerFound(TFBFoundServer Found);
  // Stops a search and waits for its thread (destruction).
  void EndSearch();

  TFBPacketBuilder FBuilder;
  TFBPeriodicalQueries FQueries;
  std::atomic<int> FPacketProcess{0};
  std::atomic<int> FServerVersion{0};

  mutable std::mutex FSessionLock;
  // guarded by FSessionLock
  TFBClientDBRegistryManager FRegistry;
  std::string FCurrentDatabase;
  std::string FRestoreDatabase; // kept until a restore has logged in again
  std::deque<int32_t> FReservedIDs;

  struct TSearch;
  std::shared_ptr<TSearch> FSearch; // main thread only
};

} // namespace zel::protocol
