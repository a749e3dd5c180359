// The events proxy that turns a filter manager's notifications into events
// of the client's event bus.
#pragma once

#include "client/core/EventKinds.h"
#include "client/filters/FilterManager.h"

#include <cstdint>

namespace zel::protocol {
class TFBPacketBuilder;
}

namespace zel::client {

class TOVEventManager;

// Posts ChangedKind, AppliedKind and PresetsKind (the where text is not
// passed) with data -1 inside an event-bus bracket, so that the views add
// their refreshes to the batch. When no batch is open on the packet builder
// it opens one for the post and sends it after the bracket (ending it also
// on failure). Event manager and builder are not owned and may be none (no
// manager: nothing is posted; no builder: no batch of its own). Main thread
// only.
class TOVFilterEventsProxy_ToEvent : public TOVFilterManagerEventsProxy {
public:
  TOVEventManager *EventManager = nullptr;
  protocol::TFBPacketBuilder *PacketBuilder = nullptr;
  TBusEventKind ChangedKind{};
  TBusEventKind PresetsKind{};
  TBusEventKind AppliedKind{};

  void FilterChanged(TOVFilterManager &Sender) override;
  void FilterApplied(TOVFilterManager &Sender, const std::string &Where) override;
  void PresetsChanged(TOVFilterManager &Sender) override;

  // Posts Kind as described above. Errors of the handlers or of sending
  // the batch reach the caller.
  void PostEvent(TBusEventKind Kind);
};

} // namespace zel::client
