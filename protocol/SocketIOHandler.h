// TCP connections: TFBSocketIOHandler (a connected socket as a
// TFBIOHandler), TFBTcpListener (accepting), and the socket routines the
// bridge uses on them (keep-alive, peer text).
#pragma once

#include "protocol/IOHandler.h"

#include <atomic>
#include <memory>
#include <string>

namespace zel::protocol {

// A connected TCP socket, non-blocking underneath. Thread rule as
// TFBIOHandler: one reader and one writer at a time; Close from any thread.
// The socket is released when the object goes away.
class TFBSocketIOHandler : public TFBIOHandler {
public:
  // Takes over a connected socket Fd.
  explicit TFBSocketIOHandler(int Fd, std::string PeerHost = "", int PeerPort = 0);
  ~TFBSocketIOHandler() override;

  // Opens a TCP connection to Host:Port within TimeoutMs. Throws
  // EFBSocketError with the reason ("Host not found: ...", "Connection
  // refused.", "Connect timed out.") on failure.
  static int ConnectSocket(const std::string &Host, int Port, int TimeoutMs);
  static std::unique_ptr<TFBSocketIOHandler> Connect(const std::string &Host, int Port,
                                                     int TimeoutMs);

  bool Connected() override;
  void Close() override;
  // The peer's address (accepted sockets) or the host connected to.
  std::string PeerText(bool WithPort, const std::string &Separator) const override;
  int Fd() const { return FFd; }

  // Switches TCP keep-alive on with TimeMs idle before the first probe and
  // IntervalMs between probes when both are non-zero, off otherwise.
  // Returns whether the socket took the settings; errno says why not.
  bool SetKeepAlive(int TimeMs, int IntervalMs);

protected:
  int64_t DoRead(char *Dest, int64_t Count, int TimeoutMs) override;
  void DoWrite(const char *Data, int64_t Count) override;
  // Waits up to TimeoutMs for Events (POLLIN / POLLOUT); true when ready.
  // Throws EFBSocketError once the handler is closed.
  bool WaitFor(short Events, int TimeoutMs);
  void MarkBroken() { FBroken = true; }

  int FFd;
  std::string FPeerHost;
  int FPeerPort;
  std::atomic<bool> FClosed{false};
  std::atomic<bool> FBroken{false};
};

// SetKeepAlive on a connection that is a socket; false for any other.
bool SetSocketKeepAlive(TFBIOHandler *Connection, int TimeMs, int IntervalMs);
// The peer as text; "0.0.0.0" (and Separator "0") without a connection.
std::string GetPeerText(const TFBIOHandler *Connection, bool WithPort,
                        const std::string &Separator);

// A listening TCP socket. Accept from one thread; Close from any.
class TFBTcpListener {
public:
  // Listens on Address:Port (port 0 picks a free one). Throws EFBSocketError.
  TFBTcpListener(const std::string &Address, int Port);
  ~TFBTcpListener();
  TFBTcpListener(const TFBTcpListener &) = delete;
  TFBTcpListener &operator=(const TFBTcpListener &) = delete;

  int Port() const { return FPort; }
  // A connected socket (the caller owns it, -1 after TimeoutMs without one),
  // with the peer's address and port. Throws EFBSocketError once closed.
  int Accept(int TimeoutMs, std::string &PeerHost, int &PeerPort);
  void Close();

private:
  int FFd;
  int FPort = 0;
  std::atomic<bool> FClosed{false};
};

} // namespace zel::protocol
