// A small SMTP relay for the mail dispatcher's tests: 127.0.0.1 at a free
// port, EHLO, STARTTLS (or TLS from the start in implicit mode) with a
// self-signed certificate for 127.0.0.1, AUTH
// LOGIN and PLAIN, MAIL, RCPT, DATA, RSET, NOOP, QUIT; every accepted
// message is recorded. Switches refuse connections or messages. One thread
// per connection. Test code only.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testing/TempDir.h"

struct ssl_ctx_st;

namespace zel::protocol {
class TFBTcpListener;
}

namespace zel::testing {

class TSmtpTestServer {
public:
  struct TReceived {
    std::string From;
    std::vector<std::string> Recipients;
    std::string Data; // the message text, dots unstuffed, CR LF line ends
    bool Tls = false; // sent over TLS (STARTTLS-upgraded or implicit)
    std::string User; // who logged in; empty without login
  };

  TSmtpTestServer();
  ~TSmtpTestServer();
  TSmtpTestServer(const TSmtpTestServer &) = delete;
  TSmtpTestServer &operator=(const TSmtpTestServer &) = delete;

  int Port() const;
  // The PEM file of the server's certificate (a client's CA file).
  const std::string &CertFile() const { return FCertFile; }

  // Failure switch: every new connection is greeted with 554 and closed.
  std::atomic<bool> RefuseConnections{false};
  // Every DATA is answered 451 and nothing is recorded.
  std::atomic<bool> RefuseMessages{false};
  // MAIL needs a login first; the login needs STARTTLS first when RequireTls.
  std::atomic<bool> RequireAuth{false};
  std::atomic<bool> RequireTls{false};
  // Implicit mode: every new connection speaks TLS from its first byte and
  // offers no STARTTLS.
  std::atomic<bool> ImplicitTls{false};
  // RCPT TO one of Addresses is answered 550 from now on; the others are
  // still taken. An empty list takes every recipient again.
  void SetRefusedRecipients(std::vector<std::string> Addresses);
  // The one account that logs in.
  std::string User = "mailer";
  std::string Password = "secret";

  // Messages accepted so far, in order.
  std::vector<TReceived> Received();
  // Connections accepted so far (refused ones included).
  int Connections() const { return FConnections; }
  // Every command line received so far (AUTH payloads included), in order.
  std::vector<std::string> Commands();

private:
  class TSession;
  void AcceptLoop();
  void Serve(int Fd);

  TTempDir FDir;
  std::string FCertFile;
  ssl_ctx_st *FCtx = nullptr;
  std::unique_ptr<protocol::TFBTcpListener> FListener;
  std::atomic<bool> FStop{false};
  std::atomic<int> FConnections{0};
  std::thread FAcceptThread;
  std::mutex FLock;
  // guarded by FLock
  std::vector<TReceived> FReceived;
  std::vector<std::string> FCommands;
  std::vector<std::string> FRefusedRecipients;
  std::vector<std::thread> FSessions;
};

} // namespace zel::testing
