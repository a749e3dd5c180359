// The bridge vocabulary shared by every program: message kinds, reply and
// exception codes, status codes, parameter kinds, command names and the
// protocol's exception classes. The numbers are wire values: never reorder.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>

#include "platform/Exception.h"

namespace zel::protocol {

// Kind of a bridge message, written as an integer in every envelope.
enum TFBDataType : int32_t {
  fbdCommand = 0,        // command request: name and fields
  fbdResult = 1,         // command reply; also the first message (id -1)
  fbdPacket = 2,         // SQL batch request
  fbdPacketResult = 3,   // SQL batch reply
  fbdNotification = 4,   // server notice: text, then integer code
  fbdPeriodicResult = 5, // pushed periodic results (id -2)
  fbdPacketConfirm = 6,  // reserved, never sent
  fbdServerProgress = 7, // reserved, never sent
};

// Reply and exception codes; one byte in EFBException, an integer on the wire.
// The names are kept as they have always been spelled.
enum TFBErrorCode : uint8_t {
  fbeOK = 0,
  fbeInvalidStream = 1,
  fbePBValueError = 2,
  fbePBValueListError = 3,
  fbePBSQLQueryError = 4,
  fbePBCommandError = 5,
  fbePacketBilderError = 6,
  fbePBCommandLoadError = 7,
  fbeDBError = 8,
  fbeDBUserException = 9,
  fbeDBVersionReceiveError = 10,
  fbeDBOpenError = 11,
  fbeDBUpdated = 12,
  fbeDBCorapted = 13,
  fbeDBExternalLoginError = 14,
  fbeDatabaseBlocked = 15,
  fbeDBCreateError = 16,
  fbeDBDropError = 17,
  fbeDBScriptError = 18,
  fbeQueryValueError = 19,
  fbeDBAlreadyExist = 20,
  fbeDBNotExist = 21,
  fbeDBNeedUpdate = 22,
  fbeDBUpdateError = 23,
  fbeDBBackupError = 24,
  fbeDBRegisterError = 25,
  fbeDBEditError = 26,
  fbeDBRegistryManagerError = 27,
  fbeSQLResultError = 28,
  fbeConnectError = 29,
  fbeForceDisconnect = 30,
  fbeReconnectAbortive = 31,
  fbeServerVerIncorrect = 32,
  fbeClientOldVersion = 33,
  fbeClientVersionHigher = 34,
  fbeUnknownCommand = 35,
  fbeUserCommandError = 36,
  fbeWaitResultError = 37,
  fbePeriodicQueryError = 38,
};
inline constexpr int FBErrorCodeCount = 39;

// First argument of the client component's status event.
enum TFBStatusCode : int32_t {
  fbsNull = 0,
  fbsConnect = 1,
  fbsDisconnect = 2,
  fbsLostConnection = 3,
  fbsTryRestoreConnection = 4,
  fbsRestoreConnection = 5,
  fbsRestoreConnectionAbortive = 6,
  fbsTakePeriodicQuery = 7,
  fbsLogin = 8,
  fbsLoginFail = 9,
  fbsUpdateDB = 10,
  fbsUpdatedDB = 11,
  fbsSendCommand = 12,
  fbsSendStream = 13,
  fbsStartEnumServers = 14,
  fbsEndEnumServers = 15,
  fbsTryNextHost = 16,
  fbsFoundServer = 17,
  fbsWaitForResult = 18,
  fbsWorkStart = 19,
  fbsWork = 20,
  fbsWorkEnd = 21,
};

// Kind of an SQL parameter value, written as an integer ahead of the value.
enum TFBParamKind : uint8_t {
  vkNone = 0,     // no value yet
  vkInteger = 1,  // 32-bit integer
  vkFloat = 2,    // double
  vkDateTime = 3, // double, days since 1899-12-30
  vkString = 4,   // 8-bit (UTF-8) text
  vkBlob = 5,     // raw bytes
  vkNull = 6,     // SQL NULL
};

// Names as written in code ("fbeDBNeedUpdate", "fbdPacket", "vkNull",
// "fbsLogin"); an unknown value gives its decimal number.
std::string FBErrorCodeName(int Code);
std::string FBDataTypeName(int Kind);
std::string FBParamKindName(int Kind);
std::string FBStatusCodeName(int Code);

// The general exception of the system (the codec's "Invalid stream size."
// among others): the root every exception class derives from.
using platform::Exception;

// The protocol's exception: a code and a message. Code keeps only the low
// 8 bits of a wire code.
class EFBException : public Exception {
public:
  EFBException(int Code, const std::string &Message)
      : Exception(Message), FCode(static_cast<TFBErrorCode>(Code & 0xFF)) {}
  const char *ClassName() const override { return "EFBException"; }
  TFBErrorCode Code() const { return FCode; }

private:
  TFBErrorCode FCode;
};

// A text that is not a valid number, date or identifier.
class EConvertError : public Exception {
public:
  using Exception::Exception;
  const char *ClassName() const override { return "EConvertError"; }
};

// The handshake was refused by the service.
class EFBConnectInitException : public Exception {
public:
  using Exception::Exception;
  const char *ClassName() const override { return "EFBConnectInitException"; }
};

// Raises EFBException code 1 "Invalid stream format (tag)" unless Kind is
// one of Accepted.
void CheckStreamTag(int Kind, std::initializer_list<int> Accepted);

// Rate in KB per second of Bytes moved in ElapsedMs: when more than 500 ms
// have elapsed, Rate = Bytes / ms * 0.9765625 rounded half to even and the
// result is true; otherwise Rate is untouched and the result is false.
bool CalcTransferRate(int64_t Bytes, int64_t ElapsedMs, int64_t &Rate);

// Command names, compared exactly.
inline constexpr const char *cmdLoadDBList = "loaddblist";
inline constexpr const char *cmdLogin = "login";
inline constexpr const char *cmdClose = "close";
inline constexpr const char *cmdCreate = "create";
inline constexpr const char *cmdUpdate = "update";
inline constexpr const char *cmdRegister = "register";
inline constexpr const char *cmdUnregister = "unregister";
inline constexpr const char *cmdRegEdit = "regedit";
inline constexpr const char *cmdSetDefParam = "setdefparam";
inline constexpr const char *cmdReserveIDs = "reserveids";
inline constexpr const char *cmdSetPeriodQuery = "setperiodquery";
inline constexpr const char *cmdDelPeriodQuery = "delperiodquery";
inline constexpr const char *cmdLoadAuthUsersList = "loadauthuserslist";
inline constexpr const char *cmdCheckUser = "checkuser";
inline constexpr const char *cmdCompressLevel = "compresslevel";

// Tag that heads the connection list of "loadauthuserslist".
inline constexpr const char *AuthUsersListTag = "ault";

} // namespace zel::protocol
