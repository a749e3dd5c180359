// The main-thread executor: how work posted from worker threads reaches the
// main thread, in place of hidden windows and registered window messages.
// The headless flavour here runs a loop on a condition variable; the
// desktop client adds a Qt flavour that posts events to its event loop.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace zel::protocol {

// One main thread's queue of posted work. Post is safe from any thread;
// everything else runs on the main thread only.
class TFBMainThread {
public:
  virtual ~TFBMainThread() = default;
  // Queues Handler to run later on the main thread, after everything posted
  // before it; returns at once. False when the loop no longer accepts work.
  virtual bool Post(std::function<void()> Handler) = 0;
  // Whether the calling thread is the main thread.
  virtual bool IsMainThread() const = 0;
  // Runs the work queued so far (main thread only). A wait that must keep
  // the main thread going calls it every 50 ms.
  virtual void ProcessMessages() = 0;
};

// Headless flavour: a FIFO under a mutex with a condition variable. The
// thread that creates it is its main thread. Handlers' exceptions are
// swallowed (they would have nowhere to go).
class THeadlessMainThread : public TFBMainThread {
public:
  THeadlessMainThread();
  ~THeadlessMainThread() override;

  bool Post(std::function<void()> Handler) override;
  bool IsMainThread() const override;
  void ProcessMessages() override;

  // Waits up to TimeoutMs for work, then runs what is queued; returns
  // whether anything ran.
  bool WaitAndProcess(int TimeoutMs);
  // Runs posted work until Quit is called (from any thread).
  void Run();
  void Quit();
  // Number of handlers queued and not yet run.
  size_t Pending();
  // Stops accepting work (Post returns false) and drops what is queued.
  void Shutdown();

private:
  bool RunOne();
  std::thread::id FMainId;
  std::mutex FLock;
  // guarded by FLock
  std::condition_variable FWake;
  std::deque<std::function<void()>> FQueue;
  int FWaiters = 0; // threads inside a wait on FWake
  bool FQuit = false;
  bool FShutdown = false;
};

} // namespace zel::protocol
