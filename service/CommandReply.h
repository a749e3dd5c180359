// How a command handler answers: the reply head (code, message), then its
// payload only on success. Shared by the handlers of the client processor.
#pragma once

#include "protocol/Arch.h"
#include "protocol/ProtocolTypes.h"
#include "protocol/ReplyStatus.h"

#include <string>

namespace zel::service {

struct TOutcome {
  int Code = 0;
  std::string Message;
};

// Runs Body into a payload and writes the reply: code 0, an empty message
// and the payload, or on failure only the code and the message. A failure
// of the protocol's kind keeps its code unless AlwaysDefault; any other
// failure gives DefaultCode. Returns what was answered.
template <typename F>
TOutcome Answer(protocol::TArch &Reply, int DefaultCode, bool AlwaysDefault, F &&Body) {
  protocol::TArch Payload;
  TOutcome R;
  try {
    Body(Payload);
  } catch (const protocol::EFBException &E) {
    R.Code = AlwaysDefault ? DefaultCode : E.Code();
    R.Message = E.what();
  } catch (const std::exception &E) {
    R.Code = DefaultCode;
    R.Message = E.what();
  }
  protocol::WriteReplyStatus(Reply, R.Code, R.Message);
  if (R.Code == 0)
    Reply.GetStream().Write(Payload.GetStream().View());
  return R;
}

// "ErrorCode=<enumeration name>, Message: <message>".
inline std::string FailureDetail(const TOutcome &R) {
  return "ErrorCode=" + protocol::FBErrorCodeName(R.Code) + ", Message: " + R.Message;
}

} // namespace zel::service
