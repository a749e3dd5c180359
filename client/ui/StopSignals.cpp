#include "client/ui/StopSignals.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

namespace zel::client {

namespace {

// The handler's only way to the event loop.
int StopPipe[2] = {-1, -1};

void OnStopSignal(int) {
  const char B = 1;
  [[maybe_unused]] const ssize_t N = ::write(StopPipe[1], &B, 1);
}

} // namespace

TStopSignals::TStopSignals(std::function<void()> OnStop) {
  if (::pipe2(StopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
    return;
  FNotifier = std::make_unique<QSocketNotifier>(StopPipe[0], QSocketNotifier::Read);
  QObject::connect(FNotifier.get(), &QSocketNotifier::activated, FNotifier.get(),
                   [OnStop = std::move(OnStop)] {
                     char B[16];
                     while (::read(StopPipe[0], B, sizeof B) > 0) {
                     }
                     OnStop();
                   });
  struct sigaction A {};
  A.sa_handler = &OnStopSignal;
  sigemptyset(&A.sa_mask);
  A.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &A, &FOldTerm);
  ::sigaction(SIGINT, &A, &FOldInt);
}

TStopSignals::~TStopSignals() {
  if (!FNotifier)
    return;
  ::sigaction(SIGTERM, &FOldTerm, nullptr);
  ::sigaction(SIGINT, &FOldInt, nullptr);
  FNotifier.reset();
  ::close(StopPipe[0]);
  ::close(StopPipe[1]);
  StopPipe[0] = StopPipe[1] = -1;
}

} // namespace zel::client
