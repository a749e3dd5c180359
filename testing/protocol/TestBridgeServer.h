// A small bridge service for protocol and client-component tests: TLS on a
// loopback port, the text handshake, then framed messages answered by a
// handler (echo by default) on one thread per connection. A framing or
// connection error ends that connection, as the real service does, and is
// recorded. Cuts drop a connection at a chosen point of an exchange, by a
// TCP reset (a lost connection) or a TLS close notice (an orderly close).
// Test code only.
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
    // A body that is not a zlib stream (a reply that cannot be inflated).
    bool Corrupt = false;
  };
  // Returns the reply to a message (sent with its request id), or none.
  using THandler = std::function<std::optional<TReply>(int32_t DataType, int32_t RequestId,
                                                       protocol::TArch &Body)>;

  // Points of an exchange at which a connection can be cut.
  enum TCutPoint {
    cpAccepted,     // a connection completed TLS (Nth connection; type ignored)
    cpRequestBytes, // Nth bytes of one message's frames are in (type ignored)
    cpRequestRead,  // a message is in, its confirmations not yet written
    cpConfirmed,    // its confirmations are written, the handler has not run
    cpHandled,      // the handler ran, the reply is not written
    cpReplyPart,    // the reply's first part is written, the rest is not
    cpReplied,      // the reply is written
  };
  enum TCutMode { cmReset, cmClose };

  // Listens on 127.0.0.1 at a free port with Context. Password empty
  // accepts "run"; otherwise only "runauth" with that password.
  explicit TTestBridgeServer(std::shared_ptr<protocol::TFBTLSContext> Context,
                             std::string Password = "", THandler Handler = {});
  ~TTestBridgeServer();

  int Port() const;
  // The first message after "ok" (type fbdResult, id -1): GreetingCode, this
  // text, then what GreetingPayload writes (set before clients connect).
  std::string Greeting = "Welcome";
  int32_t GreetingCode = 0;
  std::function<void(protocol::TArch &)> GreetingPayload;
  // Part size of replies (0: whole), set before clients connect.
  int32_t ReplyPartSize = 65536;

  // Arms one cut: the connection is cut the Nth time (from 1) Point is
  // reached, from now on, for a message of DataType (-1: any). For cpRequestBytes Nth is
  // the byte count. Safe from any thread.
  void CutAt(TCutPoint Point, int32_t DataType = -1, int Nth = 1, TCutMode Mode = cmReset);
  // Queues a message that every live connection sends on its next turn.
  void Push(int32_t DataType, std::string Body, int32_t RequestId);
  // The first handshake line of every connection, in order.
  std::vector<std::string> HandshakeLines();
  // Cuts armed and not yet made.
  int CutsPending();
  // The version and registry list of a service's first message payload.
  static std::function<void(protocol::TArch &)>
  BridgeGreeting(int32_t Version, std::vector<std::string> DatabaseIDs);
  // Why each ended connection ended (the exception text), in order.
  std::vector<std::string> Endings();
  // Connections that completed the TLS handshake.
  int Accepted() const { return FAccepted; }
  // Waits (bounded) until Endings() has Count entries.
  bool WaitForEndings(size_t Count, int BoundMs = 20000);

private:
  struct TCut {
    TCutPoint Point;
    int32_t DataType;
    int Nth;
    TCutMode Mode;
    int Hits = 0;
    bool Made = false;
  };
  // The armed cut that Point for DataType (or, for cpRequestBytes, Bytes)
  // makes now, if any.
  std::optional<TCutMode> Hit(TCutPoint Point, int32_t DataType, int64_t Bytes = 0);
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
  std::vector<TCut> FCuts;
  std::vector<std::string> FHandshakeLines;
  struct TPush {
    int32_t DataType;
    std::string Body;
    int32_t RequestId;
  };
  std::vector<TPush> FPushes; // every one ever queued; connections keep their place
};

} // namespace zel::testing
