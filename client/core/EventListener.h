// One subscriber of the event bus, owned by its view controller: a handler
// per event kind and the hooks of a dispatch round. Main thread only.
#pragma once

#include "client/core/EventManager.h"

#include <functional>
#include <map>
#include <string>

namespace zel::client {

class TOVEventListener {
public:
  using THandler =
      std::function<void(TBusEventKind Kind, const TOVEventData &Data, const std::string &Text)>;

  TOVEventListener() = default;
  // Leaves its manager (also safely in the middle of a dispatch round).
  ~TOVEventListener();
  TOVEventListener(const TOVEventListener &) = delete;
  TOVEventListener &operator=(const TOVEventListener &) = delete;

  // Leaves the previous manager, joins Manager (none: joins nothing), then
  // fires OnManagerAttached.
  void SetManager(TOVEventManager *Manager);
  TOVEventManager *Manager() const { return FManager; }

  // Sets the handler of Kind, replacing an earlier one. An empty handler
  // switches the kind off for this listener.
  void RegisterHandler(TBusEventKind Kind, THandler Handler);
  // The handler of Kind; none (empty) when the kind has none.
  THandler FindHandler(TBusEventKind Kind) const;

  // Hooks of a dispatch round: every event heard (before any handler runs),
  // the start and the end of the listener's part of the round, attachment.
  std::function<void(const TOVEvent &Event)> OnEventAdded;
  std::function<void()> OnEventsBegin;
  std::function<void()> OnEventsEnd;
  std::function<void(TOVEventListener &Listener)> OnManagerAttached;

private:
  friend class TOVEventManager;

  TOVEventManager *FManager = nullptr;
  std::map<TBusEventKind, THandler> FHandlers;
  // The last event of each kind heard in the running round, ascending kinds.
  std::map<TBusEventKind, TOVEvent> FRound;
};

} // namespace zel::client
