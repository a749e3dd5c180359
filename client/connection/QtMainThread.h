// TQtMainThread: the desktop client's main-thread executor. Work posted from
// any thread goes into one FIFO; a posted Qt event wakes the main thread to
// run it. A "dispatching" flag keeps hand-overs from nesting: work posted
// while a handler runs (also from inside a wait that keeps the event loop
// going) runs after that handler returns, in posting order.
#pragma once

#include "protocol/MainThread.h"

#include <QObject>

#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace zel::client {

// A handler's exception goes to the error sink (RunGuarded.h). Post is safe from any thread; the
// rest runs on the thread that made the object (the GUI thread), which must have a
// QCoreApplication.
class TQtMainThread : public QObject, public protocol::TFBMainThread {
public:
  TQtMainThread();
  // Stops accepting work and drops what is queued.
  ~TQtMainThread() override;

  // Queues Handler; false after Shutdown.
  bool Post(std::function<void()> Handler) override;
  bool IsMainThread() const override;
  // One pass of Qt's event loop (user input included: the input filter
  // decides what a wait drops), then the queued work unless a handler is
  // already running further up the stack.
  void ProcessMessages() override;

  bool Dispatching() const { return FDispatching; }
  size_t Pending();
  void Shutdown();

protected:
  bool event(QEvent *Event) override;

private:
  void Dispatch();
  std::thread::id FMainId;
  bool FDispatching = false; // main thread only
  std::mutex FLock;
  // guarded by FLock
  std::deque<std::function<void()>> FQueue;
  bool FWakePosted = false;
  bool FShutdown = false;
};

} // namespace zel::client
