// SIGTERM and SIGINT as a request to close, handled on the main thread, so
// that a window program ended from a terminal or a session manager closes
// as its close box does and keeps what it saves on close.
#pragma once

#include <csignal>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace zel::client {

// While it lives, SIGTERM and SIGINT run OnStop on the thread that made it
// (the signal handler only writes to a pipe). One at a time per process.
class TStopSignals {
public:
  explicit TStopSignals(std::function<void()> OnStop);
  ~TStopSignals();
  TStopSignals(const TStopSignals &) = delete;
  TStopSignals &operator=(const TStopSignals &) = delete;

private:
  std::unique_ptr<QSocketNotifier> FNotifier;
  struct sigaction FOldTerm {};
  struct sigaction FOldInt {};
};

} // namespace zel::client
