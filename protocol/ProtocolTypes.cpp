#include "protocol/ProtocolTypes.h"

#include <cmath>

namespace zel::protocol {

namespace {

template <size_t N> std::string NameOf(const char *const (&Names)[N], int Value) {
  if (Value >= 0 && static_cast<size_t>(Value) < N)
    return Names[Value];
  return std::to_string(Value);
}

const char *const ErrorCodeNames[] = {"fbeOK",
                                      "fbeInvalidStream",
                                      "fbePBValueError",
                                      "fbePBValueListError",
                                      "fbePBSQLQueryError",
                                      "fbePBCommandError",
                                      "fbePacketBilderError",
                                      "fbePBCommandLoadError",
                                      "fbeDBError",
                                      "fbeDBUserException",
                                      "fbeDBVersionReceiveError",
                                      "fbeDBOpenError",
                                      "fbeDBUpdated",
                                      "fbeDBCorapted",
                                      "fbeDBExternalLoginError",
                                      "fbeDatabaseBlocked",
                                      "fbeDBCreateError",
                                      "fbeDBDropError",
                                      "fbeDBScriptError",
                                      "fbeQueryValueError",
                                      "fbeDBAlreadyExist",
                                      "fbeDBNotExist",
                                      "fbeDBNeedUpdate",
                                      "fbeDBUpdateError",
                                      "fbeDBBackupError",
                                      "fbeDBRegisterError",
                                      "fbeDBEditError",
                                      "fbeDBRegistryManagerError",
                                      "fbeSQLResultError",
                                      "fbeConnectError",
                                      "fbeForceDisconnect",
                                      "fbeReconnectAbortive",
                                      "fbeServerVerIncorrect",
                                      "fbeClientOldVersion",
                                      "fbeClientVersionHigher",
                                      "fbeUnknownCommand",
                                      "fbeUserCommandError",
                                      "fbeWaitResultError",
                                      "fbePeriodicQueryError"};
static_assert(std::size(ErrorCodeNames) == FBErrorCodeCount);

const char *const DataTypeNames[] = {"fbdCommand",       "fbdResult",        "fbdPacket",
                                     "fbdPacketResult",  "fbdNotification",  "fbdPeriodicResult",
                                     "fbdPacketConfirm", "fbdServerProgress"};

const char *const ParamKindNames[] = {"vkNone",   "vkInteger", "vkFloat", "vkDateTime",
                                      "vkString", "vkBlob",    "vkNull"};

const char *const StatusCodeNames[] = {"fbsNull",
                                       "fbsConnect",
                                       "fbsDisconnect",
                                       "fbsLostConnection",
                                       "fbsTryRestoreConnection",
                                       "fbsRestoreConnection",
                                       "fbsRestoreConnectionAbortive",
                                       "fbsTakePeriodicQuery",
                                       "fbsLogin",
                                       "fbsLoginFail",
                                       "fbsUpdateDB",
                                       "fbsUpdatedDB",
                                       "fbsSendCommand",
                                       "fbsSendStream",
                                       "fbsStartEnumServers",
                                       "fbsEndEnumServers",
                                       "fbsTryNextHost",
                                       "fbsFoundServer",
                                       "fbsWaitForResult",
                                       "fbsWorkStart",
                                       "fbsWork",
                                       "fbsWorkEnd"};

} // namespace

std::string FBErrorCodeName(int Code) { return NameOf(ErrorCodeNames, Code); }
std::string FBDataTypeName(int Kind) { return NameOf(DataTypeNames, Kind); }
std::string FBParamKindName(int Kind) { return NameOf(ParamKindNames, Kind); }
std::string FBStatusCodeName(int Code) { return NameOf(StatusCodeNames, Code); }

void CheckStreamTag(int Kind, std::initializer_list<int> Accepted) {
  for (int A : Accepted)
    if (A == Kind)
      return;
  throw EFBException(fbeInvalidStream, "Invalid stream format (tag)");
}

bool CalcTransferRate(int64_t Bytes, int64_t ElapsedMs, int64_t &Rate) {
  if (ElapsedMs <= 500)
    return false;
  Rate = std::llrint(static_cast<double>(Bytes) / static_cast<double>(ElapsedMs) * 0.9765625);
  return true;
}

} // namespace zel::protocol
