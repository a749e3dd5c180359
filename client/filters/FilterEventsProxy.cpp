#include "client/filters/FilterEventsProxy.h"

#include "client/core/EventManager.h"
#include "protocol/PacketBuilder.h"

#include <exception>

namespace zel::client {

void TOVFilterEventsProxy_ToEvent::FilterChanged(TOVFilterManager &) { PostEvent(ChangedKind); }

void TOVFilterEventsProxy_ToEvent::FilterApplied(TOVFilterManager &, const std::string &) {
  PostEvent(AppliedKind);
}

void TOVFilterEventsProxy_ToEvent::PresetsChanged(TOVFilterManager &) { PostEvent(PresetsKind); }

void TOVFilterEventsProxy_ToEvent::PostEvent(TBusEventKind Kind) {
  if (!EventManager)
    return;
  protocol::TFBPacketBuilder *Builder = PacketBuilder;
  const bool Opened = Builder && !Builder->InPacket();
  if (Opened)
    Builder->BeginPacket();
  try {
    {
      TOVEventBracket Bracket(*EventManager);
      EventManager->PostEvent(Kind, NoTarget);
    }
    if (Opened)
      Builder->SendPacket();
  } catch (...) {
    if (Opened)
      Builder->EndPacket();
    throw;
  }
  if (Opened)
    Builder->EndPacket();
}

} // namespace zel::client
