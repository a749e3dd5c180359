#include "testing/service/LinkServiceProcess.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <vector>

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

// The pipe ends whose closing stops each living service: a child closes its
// copies of the others', so that each service ends when its own owner
// closes its end, in any order.
std::vector<int> &StopEnds() {
  static std::vector<int> Ends;
  return Ends;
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
    for (int Fd : StopEnds())
      ::close(Fd);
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
  StopEnds().push_back(FStop);
  std::string Line;
  char C;
  while (::read(Up[0], &C, 1) == 1 && C != '\n')
    Line += C;
  ::close(Up[0]);
  const size_t A = Line.find(' ');
  const size_t B = A == std::string::npos ? A : Line.find(' ', A + 1);
  const size_t D = B == std::string::npos ? B : Line.find(' ', B + 1);
  if (Line.rfind("ok ", 0) != 0 || D == std::string::npos) {
    std::erase(StopEnds(), FStop);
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
  std::erase(StopEnds(), FStop);
  ::close(FStop);
  // a service that does not stop within 30 s is killed, so that a hung
  // child fails its test instead of holding it for ever
  int Status = 0;
  for (int I = 0; I < 3000; ++I) {
    if (::waitpid(FPid, &Status, WNOHANG) == FPid)
      return;
    ::usleep(10000);
  }
  std::fprintf(stderr, "the service process %d did not stop; killed\n", int(FPid));
  ::kill(FPid, SIGKILL);
  ::waitpid(FPid, &Status, 0);
}

} // namespace zel::testing
