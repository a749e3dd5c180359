// The client's in-process event bus: announcements of a change by kind, with
// a typed data value (EventKinds.h) and a text, delivered to every attached listener. Posters
// group events in update brackets; when the outermost bracket closes (or at
// once, outside any bracket) one dispatch round runs in which each listener
// hears each kind at most once, with the last event of that kind, its
// handlers running in ascending kind order. Events posted during a round are
// delivered by the next round, after every listener has finished this one.
// Main thread only; no locks: re-entrancy is handled by the dispatching flag.
#pragma once

#include "client/core/EventKinds.h"

#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace zel::client {

class TOVEventListener;

struct TOVEvent {
  TBusEventKind Kind{};
  TOVEventData Data; // as the kind says (EventKinds.h)
  std::string Text;  // empty for every kind but ekTaskGroupSaved
};

// Safety rules of a round: a listener destroyed during a round (by a
// handler, its own included) hears nothing more; a manager destroyed during
// a round ends it at once, and its listeners are detached. A handler or hook
// that throws does not stop the round: every other listener and handler
// still runs, the bus ends idle and empty, and the first exception is
// rethrown to the caller of PostEvent or EndUpdate.
class TOVEventManager {
public:
  TOVEventManager();
  // Frees the waiting events and detaches every listener (without calling it).
  ~TOVEventManager();
  TOVEventManager(const TOVEventManager &) = delete;
  TOVEventManager &operator=(const TOVEventManager &) = delete;

  // Announces one event; delivered before returning unless a bracket is
  // open or a round is running. Rethrows the first exception of a handler.
  void PostEvent(TBusEventKind Kind, TOVEventData Data, const std::string &Text = {});
  // Brackets nest; every BeginUpdate is matched by one EndUpdate (see
  // TOVEventBracket). EndUpdate of the outermost bracket dispatches and
  // rethrows the first exception of a handler. An EndUpdate without an open
  // bracket does nothing.
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return FUpdateCount; }
  bool Dispatching() const { return FDispatching; }

  // Called by TOVEventListener::SetManager and its destructor only.
  void AddListener(TOVEventListener *Listener);
  void RemoveListener(TOVEventListener *Listener);

private:
  void ProcessEvents();
  void DispatchRound(std::vector<TOVEvent> &Queue, std::exception_ptr &First);

  std::vector<TOVEventListener *> FListeners; // a null entry: removed during a round
  std::vector<TOVEvent> FQueue;
  std::vector<TOVEvent> FPending; // posted while a round runs
  int FUpdateCount = 0;
  bool FDispatching = false;
  std::shared_ptr<bool> FAlive; // false once destroyed; checked after every callback
};

// An update bracket for a scope: BeginUpdate now, EndUpdate when the scope
// ends. While an exception unwinds the scope, an exception of EndUpdate is
// dropped so the first one travels on.
class TOVEventBracket {
public:
  explicit TOVEventBracket(TOVEventManager &Manager);
  ~TOVEventBracket() noexcept(false);
  TOVEventBracket(const TOVEventBracket &) = delete;
  TOVEventBracket &operator=(const TOVEventBracket &) = delete;

private:
  TOVEventManager &FManager;
  int FUncaught;
};

} // namespace zel::client
