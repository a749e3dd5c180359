// Test fixtures shared by the test programs. Start here. Each layer's
// fixtures are a library of their own (zel_testing_<layer>), so a test links
// only what it needs.
//
//   TempDir.h, ExpectError.h (zel_testing)  temporary folders; the raise
//       check EXPECT_RAISES(statement, Raises<E>(code, text))
//   protocol/   FaultyPipe.h, an in-memory transport that drops, corrupts,
//       reorders, delays and cuts bytes; TestBridgeServer.h and
//       BridgeTestService.h, bridge servers on loopback
//   dbschema/   TempDatabase.h, an embedded database in a temporary file;
//       FirebirdServer.h, a private Firebird server on a loopback port
//   service/    TestLinkService.h, a real bridge server on a loopback port;
//       TestInstalledService.h, the whole service as installed;
//       TestServiceClient.h, a small client; SmtpTestServer.h and
//       MimeReader.h, the local mail relay and what it received;
//       SchemaTemplate.h, the cached schema database
//   qt/         GrabWidget.h, windows grabbed to PNG files
//
// Not for: the programs themselves; nothing here ships.
#pragma once

#include "testing/ExpectError.h"
#include "testing/TempDir.h"
