// TFBSyncManager: runs calls queued from worker threads on the main thread,
// in the order they were queued. One dispatch runs at a time: a call that
// keeps the main loop going (a waiting request) does not run later calls
// inside itself; they run after it returns, in the same dispatch.
#pragma once

#include "protocol/MainThread.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace zel::protocol {

class TFBSyncObject;
// Runs on the main thread; may set Result (what Send returns).
using TFBSyncCallback = std::function<void(TFBSyncObject &Call, int &Result)>;

// One queued call. Created by the manager; the callback sees it.
class TFBSyncObject {
public:
  TFBSyncCallback Callback;
  void *Owner = nullptr;
  uint8_t Kind = 0;
  std::string Text;
  std::shared_ptr<void> Data;
  int Result = 0;

  // Signals the call as run (or dropped); wakes a blocked Send.
  void SetDone();
  void WaitDone();

private:
  std::mutex FLock;
  // guarded by FLock
  std::condition_variable FDoneCond;
  bool FDone = false;
};

// Post and Send are safe from any thread; Clear, SetEnabled and the
// destructor from any thread; callbacks run on the main thread only.
class TFBSyncManager {
public:
  explicit TFBSyncManager(TFBMainThread &MainThread);
  // Disables the manager and drops the queue (blocked Sends return 0).
  ~TFBSyncManager();
  TFBSyncManager(const TFBSyncManager &) = delete;
  TFBSyncManager &operator=(const TFBSyncManager &) = delete;

  // When enabled, queues the call and asks the main thread to dispatch;
  // returns at once. When disabled the call is dropped.
  void Post(uint8_t Kind, std::string Text, std::shared_ptr<void> Data, TFBSyncCallback Callback,
            void *Owner = nullptr);
  // Queues like Post and waits without limit until the call has run;
  // returns its Result, 0 when disabled, dropped or when posting fails.
  // On the main thread the call runs at once instead (waiting there would
  // never end).
  int Send(uint8_t Kind, std::string Text, std::shared_ptr<void> Data, TFBSyncCallback Callback,
           void *Owner = nullptr);
  // Drops every queued call.
  void Clear();
  void SetEnabled(bool Value);
  bool Enabled() const;

private:
  struct TState;
  std::shared_ptr<TFBSyncObject> Queue(uint8_t Kind, std::string Text, std::shared_ptr<void> Data,
                                       TFBSyncCallback Callback, void *Owner);
  static void Dispatch(const std::shared_ptr<TState> &State);
  TFBMainThread &FMainThread;
  std::shared_ptr<TState> FState;
};

} // namespace zel::protocol
