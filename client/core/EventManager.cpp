#include "client/core/EventManager.h"

#include "client/core/EventListener.h"

#include <algorithm>

namespace zel::client {

TOVEventManager::TOVEventManager() : FAlive(std::make_shared<bool>(true)) {}

TOVEventManager::~TOVEventManager() {
  *FAlive = false;
  for (TOVEventListener *L : FListeners)
    if (L)
      L->FManager = nullptr;
}

void TOVEventManager::PostEvent(TBusEventKind Kind, TOVEventData Data, const std::string &Text) {
  (FDispatching ? FPending : FQueue).push_back(TOVEvent{Kind, std::move(Data), Text});
  ProcessEvents();
}

void TOVEventManager::BeginUpdate() { ++FUpdateCount; }

void TOVEventManager::EndUpdate() {
  if (FUpdateCount == 0)
    return;
  --FUpdateCount;
  ProcessEvents();
}

void TOVEventManager::AddListener(TOVEventListener *Listener) {
  if (Listener && std::find(FListeners.begin(), FListeners.end(), Listener) == FListeners.end())
    FListeners.push_back(Listener);
}

void TOVEventManager::RemoveListener(TOVEventListener *Listener) {
  auto It = std::find(FListeners.begin(), FListeners.end(), Listener);
  if (It == FListeners.end())
    return;
  // A running round walks the list by index: leave a hole, closed after the round.
  if (FDispatching)
    *It = nullptr;
  else
    FListeners.erase(It);
}

void TOVEventManager::ProcessEvents() {
  if (FDispatching || FUpdateCount != 0 || FQueue.empty())
    return;
  std::shared_ptr<bool> Alive = FAlive;
  std::exception_ptr First;
  struct TDispatchGuard {
    TOVEventManager *Self;
    std::shared_ptr<bool> &Alive;
    ~TDispatchGuard() {
      if (*Alive)
        Self->FDispatching = false;
    }
  } Guard{this, Alive};

  while (!FQueue.empty() && FUpdateCount == 0) {
    FDispatching = true;
    std::vector<TOVEvent> Queue = std::move(FQueue);
    FQueue.clear();
    DispatchRound(Queue, First);
    if (!*Alive)
      break; // destroyed by a handler: touch nothing of it
    FListeners.erase(std::remove(FListeners.begin(), FListeners.end(), nullptr), FListeners.end());
    FQueue = std::move(FPending);
    FPending.clear();
    FDispatching = false;
  }
  if (First)
    std::rethrow_exception(First);
}

void TOVEventManager::DispatchRound(std::vector<TOVEvent> &Queue, std::exception_ptr &First) {
  std::shared_ptr<bool> Alive = FAlive;
  // Runs one callback (a copy, so that it may free its owner); false when the
  // manager did not survive it.
  auto Call = [&](auto &&Callback) {
    try {
      Callback();
    } catch (...) {
      if (!First)
        First = std::current_exception();
    }
    return *Alive;
  };
  // Listeners attached during the round wait for the next one.
  const size_t Count = FListeners.size();

  for (size_t I = 0; I < Count; ++I) {
    TOVEventListener *L = FListeners[I];
    if (!L)
      continue;
    L->FRound.clear();
    if (auto Hook = L->OnEventsBegin; Hook && !Call(Hook))
      return;
  }

  for (const TOVEvent &E : Queue)
    for (size_t I = 0; I < Count; ++I) {
      TOVEventListener *L = FListeners[I];
      if (!L)
        continue;
      L->FRound[E.Kind] = E;
      if (auto Hook = L->OnEventAdded; Hook && !Call([&] { Hook(E); }))
        return;
    }

  for (size_t I = 0; I < Count; ++I) {
    TOVEventListener *L = FListeners[I];
    if (!L)
      continue;
    std::map<TBusEventKind, TOVEvent> Round = std::move(L->FRound);
    L->FRound.clear();
    for (const auto &[Kind, E] : Round) {
      if (FListeners[I] != L)
        break; // the listener was freed or detached by a handler
      if (auto Handler = L->FindHandler(Kind);
          Handler && !Call([&] { Handler(Kind, E.Data, E.Text); }))
        return;
    }
    if (FListeners[I] != L)
      continue;
    if (auto Hook = L->OnEventsEnd; Hook && !Call(Hook))
      return;
  }
}

TOVEventBracket::TOVEventBracket(TOVEventManager &Manager)
    : FManager(Manager), FUncaught(std::uncaught_exceptions()) {
  FManager.BeginUpdate();
}

TOVEventBracket::~TOVEventBracket() noexcept(false) {
  if (std::uncaught_exceptions() > FUncaught) {
    try {
      FManager.EndUpdate();
    } catch (...) {
    }
    return;
  }
  FManager.EndUpdate();
}

// ---- TOVEventListener

TOVEventListener::~TOVEventListener() {
  if (FManager)
    FManager->RemoveListener(this);
}

void TOVEventListener::SetManager(TOVEventManager *Manager) {
  if (FManager && FManager != Manager)
    FManager->RemoveListener(this);
  FManager = Manager;
  if (Manager)
    Manager->AddListener(this);
  if (OnManagerAttached)
    OnManagerAttached(*this);
}

void TOVEventListener::RegisterHandler(TBusEventKind Kind, THandler Handler) {
  FHandlers[Kind] = std::move(Handler);
}

TOVEventListener::THandler TOVEventListener::FindHandler(TBusEventKind Kind) const {
  auto It = FHandlers.find(Kind);
  return It == FHandlers.end() ? THandler() : It->second;
}

} // namespace zel::client
