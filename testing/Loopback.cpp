#include "testing/Loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace zel::testing {

int FreeLoopbackPort() {
  const int Fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in A{};
  A.sin_family = AF_INET;
  A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t Len = sizeof A;
  if (Fd < 0 || ::bind(Fd, reinterpret_cast<sockaddr *>(&A), sizeof A) != 0 ||
      ::getsockname(Fd, reinterpret_cast<sockaddr *>(&A), &Len) != 0) {
    if (Fd >= 0)
      ::close(Fd);
    throw std::runtime_error("no free loopback port");
  }
  ::close(Fd);
  return ntohs(A.sin_port);
}

} // namespace zel::testing
