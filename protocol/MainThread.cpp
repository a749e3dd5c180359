#include "protocol/MainThread.h"

#include <chrono>

namespace zel::protocol {

THeadlessMainThread::THeadlessMainThread() : FMainId(std::this_thread::get_id()) {}

THeadlessMainThread::~THeadlessMainThread() { Shutdown(); }

bool THeadlessMainThread::Post(std::function<void()> Handler) {
  bool Wake = false;
  {
    std::lock_guard<std::mutex> G(FLock);
    if (FShutdown)
      return false;
    FQueue.push_back(std::move(Handler));
    // A thread that is not waiting sees the queue before it waits: posts
    // from many threads wake the main thread only when it sleeps.
    Wake = FWaiters > 0;
  }
  if (Wake)
    FWake.notify_all();
  return true;
}

bool THeadlessMainThread::IsMainThread() const { return std::this_thread::get_id() == FMainId; }

bool THeadlessMainThread::RunOne() {
  std::function<void()> Next;
  {
    std::lock_guard<std::mutex> G(FLock);
    if (FQueue.empty())
      return false;
    Next = std::move(FQueue.front());
    FQueue.pop_front();
  }
  try {
    Next();
  } catch (...) {
  }
  return true;
}

void THeadlessMainThread::ProcessMessages() {
  // Only what was queued when the call began, so a handler that posts
  // again cannot keep a waiting caller here for ever.
  size_t Count;
  {
    std::lock_guard<std::mutex> G(FLock);
    Count = FQueue.size();
  }
  while (Count-- > 0 && RunOne()) {
  }
}

bool THeadlessMainThread::WaitAndProcess(int TimeoutMs) {
  {
    std::unique_lock<std::mutex> G(FLock);
    ++FWaiters;
    FWake.wait_for(G, std::chrono::milliseconds(TimeoutMs),
                   [&] { return !FQueue.empty() || FQuit; });
    --FWaiters;
    if (FQueue.empty())
      return false;
  }
  ProcessMessages();
  return true;
}

void THeadlessMainThread::Run() {
  for (;;) {
    {
      std::unique_lock<std::mutex> G(FLock);
      ++FWaiters;
      FWake.wait(G, [&] { return !FQueue.empty() || FQuit; });
      --FWaiters;
      if (FQuit && FQueue.empty()) {
        FQuit = false;
        return;
      }
    }
    RunOne();
  }
}

size_t THeadlessMainThread::Pending() {
  std::lock_guard<std::mutex> G(FLock);
  return FQueue.size();
}

void THeadlessMainThread::Quit() {
  {
    std::lock_guard<std::mutex> G(FLock);
    FQuit = true;
  }
  FWake.notify_all();
}

void THeadlessMainThread::Shutdown() {
  std::deque<std::function<void()>> Dropped;
  {
    std::lock_guard<std::mutex> G(FLock);
    FShutdown = true;
    Dropped.swap(FQueue);
  }
  FWake.notify_all();
}

} // namespace zel::protocol
