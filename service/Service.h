// The bridge server of LinkService: start here.
//
//   TFBBridgeServer (BridgeServer.h)      listener, TLS, one thread and one
//       database processor per connection, the connection list, the
//       registry lock and the script lock, the owner's events
//   TFBClientProcessor (ClientProcessor.h) one connection: handshake, first
//       message, read loop, commands, SQL batches in one transaction each,
//       periodic pushes
//   TFBServerDBRegistryManager (ServerDBRegistryManager.h) the registered
//       databases in "DBRegInfo.ini", with the credential coder
//
// Not for the clients: they speak to the service through the bridge client
// of protocol/. Nothing here uses Qt.
#pragma once

#include "service/BridgeServer.h"
#include "service/ClientProcessor.h"
#include "service/ServerDBRegistryManager.h"
