#include "testing/service/LinkServiceProcess.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <stdexcept>

namespace zel::testing {

namespace {

bool WriteAll(int Fd, const std::string &Text) {
  size_t Done = 0;
  while (Done < Text.size()) {
    const ssize_t N = ::write(Fd, Text.data() + Done, Text.size() - Done);
    if (N <= 0)
      return false;
    Done += size_t(N);
  }
  return true;
}

} // namespace

TLinkServiceProcess::TLinkServiceProcess(
    TTestLinkServiceOptions Options, std::function<void(const db::TFBDatabaseAddress &)> Prepare) {
  int Up[2], Down[2];
  if (::pipe(Up) != 0)
    throw std::runtime_error("pipe failed");
  if (::pipe(Down) != 0) {
    ::close(Up[0]);
    ::close(Up[1]);
    throw std::runtime_error("pipe failed");
  }
  const pid_t Pid = ::fork();
  if (Pid < 0) {
    for (int Fd : {Up[0], Up[1], Down[0], Down[1]})
      ::close(Fd);
    throw std::runtime_error("fork failed");
  }
  if (Pid == 0) {
    // dies with its parent, even one that crashed
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    ::close(Up[0]);
    ::close(Down[1]);
    int Rc = 0;
    try {
      TTestLinkService Service(Options);
      if (Prepare)
        Prepare(Service.DatabaseAddress());
      // "ok <port> <id> <path>": the path last, since it may hold spaces
      const std::string Line = "ok " + std::to_string(Service.Port()) + " " + Service.DatabaseID() +
                               " " + Service.DatabasePath() + "\n";
      Rc = WriteAll(Up[1], Line) ? 0 : 1;
      char C;
      while (Rc == 0 && ::read(Down[0], &C, 1) > 0) {
      }
    } catch (const std::exception &E) {
      WriteAll(Up[1], std::string("failed ") + E.what() + "\n");
      Rc = 1;
    }
    // no destructors of the parent's copies, no exit handlers
    ::_exit(Rc);
  }
  ::close(Up[1]);
  ::close(Down[0]);
  FPid = Pid;
  FStop = Down[1];
  std::string Line;
  char C;
  while (::read(Up[0], &C, 1) == 1 && C != '\n')
    Line += C;
  ::close(Up[0]);
  const size_t A = Line.find(' ');
  const size_t B = A == std::string::npos ? A : Line.find(' ', A + 1);
  const size_t D = B == std::string::npos ? B : Line.find(' ', B + 1);
  if (Line.rfind("ok ", 0) != 0 || D == std::string::npos) {
    ::close(FStop);
    ::waitpid(FPid, nullptr, 0);
    throw std::runtime_error("the service process did not start: " +
                             (Line.empty() ? std::string("no answer") : Line));
  }
  FPort = std::stoi(Line.substr(A + 1, B - A - 1));
  FDatabaseID = Line.substr(B + 1, D - B - 1);
  FDatabasePath = Line.substr(D + 1);
}

TLinkServiceProcess::~TLinkServiceProcess() {
  ::close(FStop);
  int Status = 0;
  ::waitpid(FPid, &Status, 0);
}

} // namespace zel::testing
