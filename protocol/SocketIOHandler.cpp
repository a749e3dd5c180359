#include "protocol/SocketIOHandler.h"

#include "protocol/Clock.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zel::protocol {

namespace {

void SetNonBlocking(int Fd) {
  const int Flags = fcntl(Fd, F_GETFL, 0);
  fcntl(Fd, F_SETFL, Flags | O_NONBLOCK);
}

std::string ErrnoText(int Err) { return std::strerror(Err); }

// Address and port of a socket address.
void SplitAddress(const sockaddr_storage &Addr, std::string &Host, int &Port) {
  char Buf[INET6_ADDRSTRLEN] = "";
  if (Addr.ss_family == AF_INET) {
    const auto *A = reinterpret_cast<const sockaddr_in *>(&Addr);
    inet_ntop(AF_INET, &A->sin_addr, Buf, sizeof Buf);
    Port = ntohs(A->sin_port);
  } else if (Addr.ss_family == AF_INET6) {
    const auto *A = reinterpret_cast<const sockaddr_in6 *>(&Addr);
    inet_ntop(AF_INET6, &A->sin6_addr, Buf, sizeof Buf);
    Port = ntohs(A->sin6_port);
  }
  Host = Buf;
}

} // namespace

TFBSocketIOHandler::TFBSocketIOHandler(int Fd, std::string PeerHost, int PeerPort)
    : FFd(Fd), FPeerHost(std::move(PeerHost)), FPeerPort(PeerPort) {
  SetNonBlocking(FFd);
  const int One = 1;
  setsockopt(FFd, IPPROTO_TCP, TCP_NODELAY, &One, sizeof One);
}

TFBSocketIOHandler::~TFBSocketIOHandler() {
  if (FFd >= 0)
    ::close(FFd);
}

int TFBSocketIOHandler::ConnectSocket(const std::string &Host, int Port, int TimeoutMs) {
  addrinfo Hints{};
  Hints.ai_family = AF_UNSPEC;
  Hints.ai_socktype = SOCK_STREAM;
  addrinfo *List = nullptr;
  const std::string PortText = std::to_string(Port);
  const int Rc =
      getaddrinfo(Host.empty() ? "localhost" : Host.c_str(), PortText.c_str(), &Hints, &List);
  if (Rc != 0)
    throw EFBSocketError("Host not found: " + Host + " (" + gai_strerror(Rc) + ").");
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> Guard(List, freeaddrinfo);
  std::string LastError = "Connection refused.";
  const int64_t Deadline = SystemTickMs() + (TimeoutMs > 0 ? TimeoutMs : 60000);
  for (addrinfo *A = List; A; A = A->ai_next) {
    const int Fd = ::socket(A->ai_family, A->ai_socktype | SOCK_CLOEXEC, A->ai_protocol);
    if (Fd < 0)
      continue;
    SetNonBlocking(Fd);
    if (::connect(Fd, A->ai_addr, A->ai_addrlen) == 0)
      return Fd;
    if (errno == EINPROGRESS) {
      pollfd P{Fd, POLLOUT, 0};
      const int64_t Left = Deadline - SystemTickMs();
      const int Ready = Left > 0 ? ::poll(&P, 1, static_cast<int>(Left)) : 0;
      if (Ready > 0) {
        int Err = 0;
        socklen_t Len = sizeof Err;
        getsockopt(Fd, SOL_SOCKET, SO_ERROR, &Err, &Len);
        if (Err == 0)
          return Fd;
        LastError = Err == ECONNREFUSED ? "Connection refused." : ErrnoText(Err) + ".";
      } else {
        LastError = "Connect timed out.";
      }
    } else {
      LastError = errno == ECONNREFUSED ? "Connection refused." : ErrnoText(errno) + ".";
    }
    ::close(Fd);
  }
  throw EFBSocketError(LastError);
}

std::unique_ptr<TFBSocketIOHandler> TFBSocketIOHandler::Connect(const std::string &Host, int Port,
                                                                int TimeoutMs) {
  return std::make_unique<TFBSocketIOHandler>(ConnectSocket(Host, Port, TimeoutMs), Host, Port);
}

bool TFBSocketIOHandler::Connected() { return !FClosed && !FBroken; }

void TFBSocketIOHandler::Close() {
  // The descriptor stays open until destruction, so that a thread still
  // inside poll or read never meets a reused number.
  if (!FClosed.exchange(true))
    ::shutdown(FFd, SHUT_RDWR);
}

std::string TFBSocketIOHandler::PeerText(bool WithPort, const std::string &Separator) const {
  return WithPort ? FPeerHost + Separator + std::to_string(FPeerPort) : FPeerHost;
}

bool TFBSocketIOHandler::WaitFor(short Events, int TimeoutMs) {
  if (FClosed)
    throw EFBSocketError("Socket closed.");
  pollfd P{FFd, Events, 0};
  const int Rc = ::poll(&P, 1, TimeoutMs);
  if (Rc < 0 && errno != EINTR) {
    FBroken = true;
    throw EFBSocketError("Socket error: " + ErrnoText(errno) + ".");
  }
  return Rc > 0;
}

int64_t TFBSocketIOHandler::DoRead(char *Dest, int64_t Count, int TimeoutMs) {
  for (;;) {
    if (FClosed)
      throw EFBSocketError("Socket closed.");
    const ssize_t N = ::recv(FFd, Dest, static_cast<size_t>(Count), 0);
    if (N > 0)
      return N;
    if (N == 0) {
      FBroken = true;
      throw EFBConnClosedGracefully();
    }
    if (errno == EINTR)
      continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      FBroken = true;
      throw EFBSocketError("Socket error: " + ErrnoText(errno) + ".");
    }
    if (!WaitFor(POLLIN, TimeoutMs))
      return 0;
  }
}

void TFBSocketIOHandler::DoWrite(const char *Data, int64_t Count) {
  while (Count > 0) {
    if (FClosed)
      throw EFBSocketError("Socket closed.");
    const ssize_t N = ::send(FFd, Data, static_cast<size_t>(Count), MSG_NOSIGNAL);
    if (N > 0) {
      Data += N;
      Count -= N;
      continue;
    }
    if (N < 0 && errno == EINTR)
      continue;
    if (N < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      WaitFor(POLLOUT, 100);
      continue;
    }
    FBroken = true;
    throw EFBSocketError("Socket error: " + ErrnoText(errno) + ".");
  }
}

bool TFBSocketIOHandler::SetKeepAlive(int TimeMs, int IntervalMs) {
  const int On = TimeMs != 0 && IntervalMs != 0 ? 1 : 0;
  if (setsockopt(FFd, SOL_SOCKET, SO_KEEPALIVE, &On, sizeof On) != 0)
    return false;
  if (!On)
    return true;
  const int Idle = std::max(1, TimeMs / 1000);
  const int Interval = std::max(1, IntervalMs / 1000);
  return setsockopt(FFd, IPPROTO_TCP, TCP_KEEPIDLE, &Idle, sizeof Idle) == 0 &&
         setsockopt(FFd, IPPROTO_TCP, TCP_KEEPINTVL, &Interval, sizeof Interval) == 0;
}

bool SetSocketKeepAlive(TFBIOHandler *Connection, int TimeMs, int IntervalMs) {
  auto *Socket = dynamic_cast<TFBSocketIOHandler *>(Connection);
  return Socket && Socket->SetKeepAlive(TimeMs, IntervalMs);
}

std::string GetPeerText(const TFBIOHandler *Connection, bool WithPort,
                        const std::string &Separator) {
  if (!Connection)
    return WithPort ? "0.0.0.0" + Separator + "0" : "0.0.0.0";
  return Connection->PeerText(WithPort, Separator);
}

TFBTcpListener::TFBTcpListener(const std::string &Address, int Port) {
  addrinfo Hints{};
  Hints.ai_family = AF_UNSPEC;
  Hints.ai_socktype = SOCK_STREAM;
  Hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST;
  addrinfo *List = nullptr;
  const std::string PortText = std::to_string(Port);
  if (getaddrinfo(Address.empty() ? nullptr : Address.c_str(), PortText.c_str(), &Hints, &List) !=
      0)
    throw EFBSocketError("Invalid listen address: " + Address + ".");
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> Guard(List, freeaddrinfo);
  FFd = ::socket(List->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (FFd < 0)
    throw EFBSocketError("Socket error: " + ErrnoText(errno) + ".");
  const int One = 1;
  setsockopt(FFd, SOL_SOCKET, SO_REUSEADDR, &One, sizeof One);
  if (::bind(FFd, List->ai_addr, List->ai_addrlen) != 0 || ::listen(FFd, 64) != 0) {
    const int Err = errno;
    ::close(FFd);
    throw EFBSocketError("Cannot listen on port " + PortText + ": " + ErrnoText(Err) + ".");
  }
  SetNonBlocking(FFd);
  sockaddr_storage Bound{};
  socklen_t Len = sizeof Bound;
  getsockname(FFd, reinterpret_cast<sockaddr *>(&Bound), &Len);
  std::string Host;
  SplitAddress(Bound, Host, FPort);
}

TFBTcpListener::~TFBTcpListener() {
  Close();
  ::close(FFd);
}

int TFBTcpListener::Accept(int TimeoutMs, std::string &PeerHost, int &PeerPort) {
  const int64_t Deadline = SystemTickMs() + TimeoutMs;
  for (;;) {
    if (FClosed)
      throw EFBSocketError("Listener closed.");
    sockaddr_storage Peer{};
    socklen_t Len = sizeof Peer;
    const int Fd = ::accept4(FFd, reinterpret_cast<sockaddr *>(&Peer), &Len, SOCK_CLOEXEC);
    if (Fd >= 0) {
      SplitAddress(Peer, PeerHost, PeerPort);
      return Fd;
    }
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED)
      throw EFBSocketError("Accept failed: " + ErrnoText(errno) + ".");
    const int64_t Left = Deadline - SystemTickMs();
    if (Left <= 0)
      return -1;
    pollfd P{FFd, POLLIN, 0};
    ::poll(&P, 1, static_cast<int>(std::min<int64_t>(Left, 100)));
  }
}

void TFBTcpListener::Close() {
  if (!FClosed.exchange(true))
    ::shutdown(FFd, SHUT_RDWR);
}

} // namespace zel::protocol
