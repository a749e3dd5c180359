// The bodies of the bridge commands: what follows the command name in a
// request, and what follows the reply head (code, message) in a reply. The
// senders (bridge client, dbkeeper) and the service's handlers both use
// these, so the two sides cannot drift apart.
#pragma once

#include "protocol/DBRegistry.h"
#include "protocol/PeriodicalQuery.h"

#include <string>
#include <vector>

namespace zel::protocol {

// --- requests (each SaveToArch/LoadFromArch covers the fields after the
// name; WriteCommand writes the name too) ---

struct TLoginRequest { // "login"
  static constexpr const char *Command = cmdLogin;
  std::string DatabaseID;
  void SaveToArch(TArch &A) const;
  void LoadFromArch(TArch &A);
};

struct TCreateRequest { // "create"
  static constexpr const char *Command = cmdCreate;
  std::string Name;
  bool LoginAfter = false;
  // Without explicit settings the service uses its registry defaults and
  // the five strings do not travel.
  bool Explicit = false;
  std::string Host, Path, User, Password, Language;
  void SaveToArch(TArch &A) const;
  void LoadFromArch(TArch &A);
};

struct TUpdateRequest { // "update"
  static constexpr const char *Command = cmdUpdate;
  std::string DatabaseID;
  bool LoginAfter = true;
  void SaveToArch(TArch &A) const;
  void LoadFromArch(TArch &A);
};

struct TRegisterRequest { // "register"
  static constexpr const char *Command = cmdRegister;
  std::string Name, Host, Path, User, Password;
  bool Blocked = false;
  void SaveToArch(TArch &A) const;
  void LoadFromArch(TArch &A);
};

struct TUnregisterRequest { // "unregister"
  static constexpr const char *Command = cmdUnregister;
  std::string DatabaseID;
  void SaveToArch(TArch &A) const;
  void LoadFromArch(TArch &A);
};

struct TRegEditRequest { // "regedit"
  static constexpr const char *Command = cmdRegEdit;
  std::string DatabaseID, Name, Host, Path, User, Password;
  bool Blocked = false;
  void SaveToArch(TArch &A) const;
  void LoadFromArch(TArch &A);
};

struct TSetDefParamRequest { // "setdefparam"
  static constexpr const char *Command = cmdSetDefParam;
  std::string Host, Path, User, Password, Language;
  void SaveToArch(TArch &A) const;
  void LoadFromArch(TArch &A);
};

struct TReserveIDsRequest { // "reserveids"
  static constexpr const char *Command = cmdReserveIDs;
  std::string SQL;
  int32_t Count = 0;
  void SaveToArch(TArch &A) const;
  void LoadFromArch(TArch &A);
};

// A user's password, compared by the service (after "login"); the reply
// payload is one byte, 1 for a match.
struct TCheckUserRequest { // "checkuser"
  static constexpr const char *Command = cmdCheckUser;
  int32_t UserID = 0;
  std::string Password;
  void SaveToArch(TArch &A) const;
  void LoadFromArch(TArch &A);
};

// One query of "setperiodquery".
struct TPeriodQueryEntry {
  std::string Name, SQLText;
  int32_t Period = 0;
};

struct TSetPeriodQueryRequest { // "setperiodquery"
  static constexpr const char *Command = cmdSetPeriodQuery;
  std::vector<TPeriodQueryEntry> Queries;
  // Every item of the collection, under its lock.
  static TSetPeriodQueryRequest From(const TFBPeriodicalQueries &Items);
  void SaveToArch(TArch &A) const;
  void LoadFromArch(TArch &A);
};

struct TDelPeriodQueryRequest { // "delperiodquery"
  static constexpr const char *Command = cmdDelPeriodQuery;
  std::vector<std::string> Names;
  void SaveToArch(TArch &A) const;
  void LoadFromArch(TArch &A);
};

// The name, then the request's fields.
template <typename TRequest> void WriteCommand(TArch &A, const TRequest &R) {
  A.WriteString(R.Command);
  R.SaveToArch(A);
}

// --- reply payloads, after the head ---

// "create" and "register": the new database id, then the registry list
// (read into List, replacing it; skipped when List is nullptr).
void WriteNewDatabaseReply(TArch &A, const std::string &DatabaseID,
                           const TFBCustomDBRegistryManager &List, bool WithCredentials);
std::string ReadNewDatabaseReply(TArch &A, TFBCustomDBRegistryManager *List);

// "reserveids": Count identifiers, then the registry list.
void WriteReserveIDsReply(TArch &A, const std::vector<int32_t> &IDs,
                          const TFBCustomDBRegistryManager &List, bool WithCredentials);
std::vector<int32_t> ReadReserveIDsReply(TArch &A, int32_t Count, TFBCustomDBRegistryManager *List);

// One entry of the connection list of "loadauthuserslist".
struct TFBConnectionInfo {
  std::string PeerAddress;
  int32_t PeerPort = 0;
  std::string DatabaseID; // empty when not logged in
  int32_t Number = -1;
  double ConnectedAt = 0;   // date-time
  double LastRequestAt = 0; // date-time
  bool operator==(const TFBConnectionInfo &) const = default;
};

// Tag "ault", version 1, count, entries.
void WriteConnectionList(TArch &A, const std::vector<TFBConnectionInfo> &List);
// EFBException code 1 "Invalid stream format (tag)" for another tag or
// version.
std::vector<TFBConnectionInfo> ReadConnectionList(TArch &A);

} // namespace zel::protocol
