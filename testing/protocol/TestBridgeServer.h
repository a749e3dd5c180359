// A small bridge service for protocol and client-component tests: TLS on a
// loopback port, the text handshake, then framed messages answered by a
// handler (echo by default) on one thread per connection. A framing or
// connection error ends that connection, as the real service does, and is
// recorded. Test code only.
#pragma once

#include "protocol/Arch.h"
#include "protocol/TLS.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zel::testing {

class TTestBridgeServer {
public:
  struct TReply {
    int32_t DataType;
    std::string Body;
  };
  // Returns the reply to a message (sent with its request id), or none.
  using THandler =
      std::function<std::optional<TReply>(int32_t DataType, int32_t RequestId, protocol::TArch &Body)>;

  // Listens on 127.0.0.1 at a free port with Context. Password empty
  // accepts "run"; otherwise only "runauth" with that password.
  explicit TTestBridgeServer(std::shared_ptr<protocol::TFBTLSContext> Context,
                             std::string Password = "", THandler Handler = {});
  ~TTestBridgeServer();

  int Port() const;
  // The first message after "ok" (type fbdResult, id -1): code 0, this text.
  std::string Greeting = "Welcome";
  // Why each ended connection ended (the exception text), in order.
  std::vector<std::string> Endings();
  // Connections that completed the TLS handshake.
  int Accepted() const { return FAccepted; }
  // Waits (bounded) until Endings() has Count entries.
  bool WaitForEndings(size_t Count, int BoundMs = 20000);

private:
  void AcceptLoop();
  void Serve(int Fd, std::string Host, int Port);

  std::shared_ptr<protocol::TFBTLSContext> FContext;
  std::string FPassword;
  THandler FHandler;
  std::unique_ptr<protocol::TFBTcpListener> FListener;
  std::atomic<bool> FStop{false};
  std::atomic<int> FAccepted{0};
  std::thread FAcceptThread;
  std::mutex FLock;
  // guarded by FLock
  std::vector<std::thread> FThreads;
  std::vector<std::string> FEndings;
};

} // namespace zel::testing
