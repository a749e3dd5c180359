// Helpers shared by the service's end-to-end tests.
#pragma once

#include "protocol/MessageModel.h"
#include "testing/service/TestLinkService.h"
#include "testing/service/TestServiceClient.h"

#include <string>

namespace zel::service::test {

// Code and message at the head of a reply, read as they came.
struct THead {
  int Code = -1;
  std::string Message;
};
inline THead ReadHead(protocol::TArch &A) {
  THead H;
  H.Code = A.ReadInteger();
  H.Message = A.ReadString();
  return H;
}

// A command reply's head.
template <typename TRequest> THead SendCommand(testing::TTestServiceClient &C, const TRequest &R) {
  protocol::TArch A;
  protocol::WriteCommand(A, R);
  auto Reply = C.RawCommand(A);
  return ReadHead(*Reply);
}

// A command of only a name.
inline THead SendNamed(testing::TTestServiceClient &C, const std::string &Name) {
  protocol::TArch A;
  A.WriteString(Name);
  auto Reply = C.RawCommand(A);
  return ReadHead(*Reply);
}

} // namespace zel::service::test
