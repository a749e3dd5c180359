#include "protocol/SyncManager.h"

namespace zel::protocol {

void TFBSyncObject::SetDone() {
  {
    std::lock_guard<std::mutex> G(FLock);
    FDone = true;
  }
  FDoneCond.notify_all();
}

void TFBSyncObject::WaitDone() {
  std::unique_lock<std::mutex> G(FLock);
  FDoneCond.wait(G, [&] { return FDone; });
}

// Shared with the posted dispatch requests, which may outlive the manager.
struct TFBSyncManager::TState {
  std::mutex Lock;
  // guarded by Lock
  std::deque<std::shared_ptr<TFBSyncObject>> Queue;
  bool Enabled = true;
  bool Dispatching = false; // touched by the main thread only
};

TFBSyncManager::TFBSyncManager(TFBMainThread &MainThread)
    : FMainThread(MainThread), FState(std::make_shared<TState>()) {}

TFBSyncManager::~TFBSyncManager() {
  SetEnabled(false);
  Clear();
}

std::shared_ptr<TFBSyncObject> TFBSyncManager::Queue(uint8_t Kind, std::string Text,
                                                     std::shared_ptr<void> Data,
                                                     TFBSyncCallback Callback, void *Owner) {
  auto Call = std::make_shared<TFBSyncObject>();
  Call->Callback = std::move(Callback);
  Call->Owner = Owner;
  Call->Kind = Kind;
  Call->Text = std::move(Text);
  Call->Data = std::move(Data);
  {
    std::lock_guard<std::mutex> G(FState->Lock);
    if (!FState->Enabled)
      return nullptr;
    FState->Queue.push_back(Call);
  }
  std::weak_ptr<TState> Weak = FState;
  if (!FMainThread.Post([Weak] {
        if (auto State = Weak.lock())
          Dispatch(State);
      })) {
    std::lock_guard<std::mutex> G(FState->Lock);
    std::erase(FState->Queue, Call);
    return nullptr;
  }
  return Call;
}

void TFBSyncManager::Post(uint8_t Kind, std::string Text, std::shared_ptr<void> Data,
                          TFBSyncCallback Callback, void *Owner) {
  Queue(Kind, std::move(Text), std::move(Data), std::move(Callback), Owner);
}

int TFBSyncManager::Send(uint8_t Kind, std::string Text, std::shared_ptr<void> Data,
                         TFBSyncCallback Callback, void *Owner) {
  if (FMainThread.IsMainThread()) {
    if (!Enabled())
      return 0;
    TFBSyncObject Call;
    Call.Callback = std::move(Callback);
    Call.Owner = Owner;
    Call.Kind = Kind;
    Call.Text = std::move(Text);
    Call.Data = std::move(Data);
    if (Call.Callback)
      Call.Callback(Call, Call.Result);
    return Call.Result;
  }
  auto Call = Queue(Kind, std::move(Text), std::move(Data), std::move(Callback), Owner);
  if (!Call)
    return 0;
  Call->WaitDone();
  return Call->Result;
}

void TFBSyncManager::Dispatch(const std::shared_ptr<TState> &State) {
  if (State->Dispatching)
    return; // the running dispatch takes the calls queued meanwhile
  State->Dispatching = true;
  for (;;) {
    std::shared_ptr<TFBSyncObject> Call;
    bool Run;
    {
      std::lock_guard<std::mutex> G(State->Lock);
      if (State->Queue.empty())
        break;
      Call = std::move(State->Queue.front());
      State->Queue.pop_front();
      Run = State->Enabled;
    }
    try {
      if (Run && Call->Callback)
        Call->Callback(*Call, Call->Result);
    } catch (...) {
      // A failing call must not stop the ones behind it.
    }
    Call->SetDone();
  }
  State->Dispatching = false;
}

void TFBSyncManager::Clear() {
  std::deque<std::shared_ptr<TFBSyncObject>> Dropped;
  {
    std::lock_guard<std::mutex> G(FState->Lock);
    Dropped.swap(FState->Queue);
  }
  for (auto &Call : Dropped) {
    Call->Result = 0;
    Call->SetDone();
  }
}

void TFBSyncManager::SetEnabled(bool Value) {
  std::lock_guard<std::mutex> G(FState->Lock);
  FState->Enabled = Value;
}

bool TFBSyncManager::Enabled() const {
  std::lock_guard<std::mutex> G(FState->Lock);
  return FState->Enabled;
}

} // namespace zel::protocol
