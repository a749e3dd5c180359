// The database wizard's connection step: connecting the bridge client to
// one host and telling the user why it failed. Main thread only.
#pragma once

#include "protocol/BridgeClient.h"

#include <functional>
#include <string>

namespace zel::client {

// The name the wizard uses for this computer.
inline constexpr const char *LocalServerName = "localhost";

// Disconnects Client and connects it to Host (for LocalServerName within
// 200 ms); its ConnectTimeout is kept. A refused handshake is always told
// through ShowError, other failures only when ShowErrors (texts may hold
// "\r" line breaks); after a failure the client is disconnected. True when
// connected.
bool ConnectToServer(protocol::TFBBridgeClient &Client, const std::string &Host, bool ShowErrors,
                     const std::function<void(const std::string &Text)> &ShowError);

} // namespace zel::client
