// A scripted bridge service on TTestBridgeServer for the client tests: the
// first message with version and registry list, the commands the bridge
// client sends ("login", "update", "create", "reserveids",
// "setperiodquery", "delperiodquery", and "echo" answering its integer),
// real batches (answered with no results) and raw batches (a tag of two or
// more characters, then any bytes) answered with their tag.
// It records what arrived, per connection, and how often each batch ran.
// Test code only.
#pragma once

#include "protocol/BridgeClient.h"
#include "protocol/SSLSupportComponent.h"
#include "testing/TempDir.h"
#include "testing/protocol/TestBridgeServer.h"

#include <atomic>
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
  // "hold" commands are answered only once Count of them wait, then all
  // at once in reverse order.
  void SetHoldCount(size_t Count) { FHoldCount = Count; }
  // Real batches are answered after this delay (a slow service).
  void SetBatchDelayMs(int Ms) { FBatchDelayMs = Ms; }
  // Bytes of incompressible padding in every batch reply.
  void SetReplyPadding(size_t Bytes) { FReplyPadding = Bytes; }

  // What arrived, in order: "login <id>", "update <id>", "setperiodquery
  // <n>", "delperiodquery <names>", "reserveids <n>", "create <name>",
  // "echo", "batch <tag>", "packet", "#<n>" at the start of the n-th connection that
  // sent something.
  std::vector<std::string> Events();
  // How often the batch with that tag ran.
  int Runs(const std::string &Tag);

private:
  std::optional<TTestBridgeServer::TReply> Handle(int32_t Type, int32_t Id, protocol::TArch &Body);

  std::mutex FLock;
  // guarded by FLock
  std::vector<std::string> FEvents;
  std::map<std::string, int> FRuns;
  std::deque<int32_t> FLoginCodes;
  int32_t FNextID = 100;
  int FLastAccepted = 0;
  size_t FReplyPadding = 0;
  size_t FHoldCount = 8;
  std::atomic<int> FBatchDelayMs{0};
  std::vector<std::pair<int32_t, int32_t>> FHeld; // request id, value
  std::unique_ptr<TTestBridgeServer> FServer;
};

// A bridge client on a headless main thread (the creating thread) aimed at
// a loopback port, retrying every 50 ms, pinning into a temporary file, and
// recording every status.
struct TTestClient {
  explicit TTestClient(int Port);
  ~TTestClient();
  protocol::THeadlessMainThread Main;
  TTempDir Dir;
  protocol::TFBBridgeClient Client{Main};
  // main thread only
  std::vector<std::pair<int, std::string>> Statuses;

  // Runs the main thread's work until Done (checked between runs) or a
  // 20 s bound against hangs; returns Done().
  bool WaitFor(const std::function<bool()> &Done);
  // Texts of the statuses with that code, in order.
  std::vector<std::string> StatusTexts(int Code) const;
};

// A command body: the name and, when given, one integer.
std::unique_ptr<protocol::TArch> MakeCommand(const std::string &Name,
                                             std::optional<int32_t> Value = {});

// A raw batch body: the tag, then Size incompressible bytes.
std::unique_ptr<protocol::TArch> MakeRawBatch(const std::string &Tag, size_t Size);

} // namespace zel::testing
