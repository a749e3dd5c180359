// TEvent: a list of handlers that one source fans an event out to, and
// TSubscription, the scoped form of a handler that leaves the list when it
// is destroyed. For callbacks that more than one party listens to (the
// bridge client's events, a table's change observers).
//
// Thread rule: an event and its subscriptions belong to one thread (the
// source's); nothing here locks.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace zel::platform {

// A handler's place in an event; destroying it (or Reset) removes the
// handler. Outliving the event is safe: it then removes nothing. Movable,
// not copyable.
class [[nodiscard]] TSubscription {
public:
  TSubscription() = default;
  explicit TSubscription(std::function<void()> Unsubscribe)
      : FUnsubscribe(std::move(Unsubscribe)) {}
  ~TSubscription() { Reset(); }
  TSubscription(TSubscription &&Other) noexcept
      : FUnsubscribe(std::exchange(Other.FUnsubscribe, {})) {}
  TSubscription &operator=(TSubscription &&Other) noexcept {
    if (this != &Other) {
      Reset();
      FUnsubscribe = std::exchange(Other.FUnsubscribe, {});
    }
    return *this;
  }
  TSubscription(const TSubscription &) = delete;
  TSubscription &operator=(const TSubscription &) = delete;

  // Removes the handler now; later calls do nothing.
  void Reset() {
    if (auto F = std::exchange(FUnsubscribe, {}))
      F();
  }
  bool Active() const { return static_cast<bool>(FUnsubscribe); }

private:
  std::function<void()> FUnsubscribe;
};

// The handlers of one event, called in the order they were added.
//
// A handler may add or remove handlers (itself included) while the event
// is being raised: one removed is not called after its removal, one added
// is called from the next raise on.
template <class... Args> class TEvent {
public:
  using THandler = std::function<void(Args...)>;

  TEvent() = default;
  TEvent(const TEvent &) = delete;
  TEvent &operator=(const TEvent &) = delete;

  // Adds Handler (an empty one is not added: 0); returns its id (above 0)
  // for Remove.
  int Add(THandler Handler) {
    if (!Handler)
      return 0;
    auto S = std::make_shared<TSlot>(TSlot{++FState->LastId, std::move(Handler), true});
    FState->Slots.push_back(S);
    return S->Id;
  }
  // Removes the handler of Id; nothing for an unknown id.
  void Remove(int Id) { RemoveFrom(*FState, Id); }
  // Adds Handler for as long as the returned subscription lives.
  TSubscription Subscribe(THandler Handler) {
    const int Id = Add(std::move(Handler));
    if (Id == 0)
      return {};
    std::weak_ptr<TState> Weak = FState;
    return TSubscription([Weak, Id] {
      if (auto State = Weak.lock())
        RemoveFrom(*State, Id);
    });
  }
  void Clear() {
    for (auto &S : FState->Slots)
      S->Live = false;
    FState->Slots.clear();
  }
  bool Empty() const { return FState->Slots.empty(); }
  explicit operator bool() const { return !Empty(); }

  // Calls every handler in the order of adding. An exception of a handler
  // goes to the caller; the handlers after it are not called.
  void operator()(Args... A) const {
    const std::vector<std::shared_ptr<TSlot>> Now = FState->Slots;
    for (const auto &S : Now)
      if (S->Live)
        S->Handler(A...);
  }
  // For a question with an answer parameter: only the newest handler is
  // asked, so a caller that subscribes for a scope answers in place of the
  // earlier ones until its subscription ends. False when there is none.
  bool AskNewest(Args... A) const {
    if (FState->Slots.empty())
      return false;
    const std::shared_ptr<TSlot> S = FState->Slots.back();
    S->Handler(A...);
    return true;
  }

private:
  struct TSlot {
    int Id;
    THandler Handler;
    bool Live;
  };
  struct TState {
    std::vector<std::shared_ptr<TSlot>> Slots;
    int LastId = 0;
  };

  static void RemoveFrom(TState &State, int Id) {
    auto It = std::find_if(State.Slots.begin(), State.Slots.end(),
                           [Id](const auto &S) { return S->Id == Id; });
    if (It == State.Slots.end())
      return;
    (*It)->Live = false;
    State.Slots.erase(It);
  }

  std::shared_ptr<TState> FState = std::make_shared<TState>();
};

} // namespace zel::platform
