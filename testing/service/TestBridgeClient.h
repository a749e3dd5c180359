// A bridge client on the calling thread, which is its main thread: the
// client side of the service tests and the bridge benchmark.
#pragma once

#include "protocol/BridgeClient.h"
#include "protocol/MainThread.h"

#include <string>

namespace zel::testing {

struct TTestBridgeClient {
  protocol::THeadlessMainThread Main;
  protocol::TFBBridgeClient Client{Main};

  // Connects to 127.0.0.1:Port without reconnecting and, when DatabaseID is
  // not empty, logs in to it (answering yes to an update).
  TTestBridgeClient(int Port, const std::string &DatabaseID) {
    Client.Host = "127.0.0.1";
    Client.Port = Port;
    Client.Version = protocol::BridgeProtocolVersion;
    Client.ReconnectTimes = 0;
    Client.SetActive(true);
    if (!DatabaseID.empty())
      Client.Login(DatabaseID, true);
  }
  protocol::TFBPacketBuilder &B() { return Client.PacketBuilder(); }
};

} // namespace zel::testing
