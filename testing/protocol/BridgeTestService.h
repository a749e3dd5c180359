// A scripted bridge service on TTestBridgeServer for the client tests: the
// first message with version and registry list, the commands the bridge
// client sends ("login", "update", "create", "reserveids",
// "setperiodquery", "delperiodquery", and "echo" answering its integer),
// and raw batches (a tag string, then any bytes) answered with their tag.
// It records what arrived, per connection, and how often each batch ran.
// Test code only.
#pragma once

#include "protocol/SSLSupportComponent.h"
#include "testing/TempDir.h"
#include "testing/protocol/TestBridgeServer.h"

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zel::testing {

// Key files of a test service and of a second one, made once per program.
struct TTestKeys {
  TTempDir Dir;
  protocol::TFBSSLSupportComponent Server, Other;
  static TTestKeys &Get();

private:
  TTestKeys();
};

class TBridgeTestService {
public:
  static constexpr const char *DatabaseA = "{11111111-2222-3333-4444-555555555555}";
  static constexpr const char *DatabaseB = "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}";

  explicit TBridgeTestService(int32_t Version = protocol::BridgeProtocolVersion,
                              std::string Password = "");

  TTestBridgeServer &Server() { return *FServer; }
  int Port() const { return FServer->Port(); }

  // Codes answered to successive logins (0 once the queue is empty).
  void QueueLoginCodes(std::vector<int32_t> Codes);
  // Bytes of incompressible padding in every batch reply.
  void SetReplyPadding(size_t Bytes) { FReplyPadding = Bytes; }

  // What arrived, in order: "login <id>", "update <id>", "setperiodquery
  // <n>", "delperiodquery <names>", "reserveids <n>", "create <name>",
  // "echo", "batch <tag>", "#<n>" at the start of the n-th connection that
  // sent something.
  std::vector<std::string> Events();
  // How often the batch with that tag ran.
  int Runs(const std::string &Tag);

private:
  std::optional<TTestBridgeServer::TReply> Handle(int32_t Type, protocol::TArch &Body);

  std::mutex FLock;
  // guarded by FLock
  std::vector<std::string> FEvents;
  std::map<std::string, int> FRuns;
  std::deque<int32_t> FLoginCodes;
  int32_t FNextID = 100;
  int FLastAccepted = 0;
  size_t FReplyPadding = 0;
  std::unique_ptr<TTestBridgeServer> FServer;
};

// A raw batch body: the tag, then Size incompressible bytes.
std::unique_ptr<protocol::TArch> MakeRawBatch(const std::string &Tag, size_t Size);

} // namespace zel::testing
