#include "FilterTestSupport.h"

#include "client/core/EventListener.h"
#include "protocol/Packet.h"
#include "protocol/PacketBuilder.h"

#include <stdexcept>

using namespace zel::client;
using zel::client::testing::TOwnedManager;
using zel::protocol::TFBPacket;
using zel::protocol::TFBPacketBuilder;

namespace {

struct FilterEventsProxy : ::testing::Test {
  TOVEventManager Bus;
  TOVEventListener Listener;
  TFBPacketBuilder Builder;
  TOVFilterEventsProxy_ToEvent Proxy;
  TOwnedManager O;
  std::vector<std::pair<int, TOVEventData>> Heard;
  std::vector<TFBPacket *> Packets; // the batch open while each event was handled

  FilterEventsProxy() {
    Proxy.EventManager = &Bus;
    Proxy.PacketBuilder = &Builder;
    Proxy.ChangedKind = ekTaskFilterChanged;
    Proxy.PresetsKind = ekTaskFilterPresetsChanged;
    Proxy.AppliedKind = ekTaskFilterApplied;
    Listener.SetManager(&Bus);
    for (TBusEventKind Kind :
         {ekTaskFilterChanged, ekTaskFilterPresetsChanged, ekTaskFilterApplied})
      Listener.RegisterHandler(
          Kind, [this](TBusEventKind K, const TOVEventData &Data, const std::string &) {
            Heard.emplace_back(K, Data);
            Packets.push_back(Builder.GetCurrentPacket());
          });
    O.Manager.SetEventsProxy(&Proxy);
  }
};

} // namespace

TEST_F(FilterEventsProxy, EachNotificationPostsItsKindInABatchOfItsOwn) {
  O.Manager.SetRealTimeUpdateQuery(true);
  O.Add("TaskName");
  O.Manager.AddPreset("P");
  ASSERT_EQ(Heard.size(), 3u);
  EXPECT_EQ(Heard[0], (std::pair<int, TOVEventData>(ekTaskFilterChanged, NoTarget)));
  EXPECT_EQ(Heard[1], (std::pair<int, TOVEventData>(ekTaskFilterApplied, NoTarget)));
  EXPECT_EQ(Heard[2], (std::pair<int, TOVEventData>(ekTaskFilterPresetsChanged, NoTarget)));
  for (TFBPacket *P : Packets)
    EXPECT_NE(P, nullptr) << "a batch was open while the views handled the event";
  EXPECT_FALSE(Builder.InPacket()) << "and it was ended";
}

TEST_F(FilterEventsProxy, AnOpenBatchIsJoinedAndLeftOpen) {
  TFBPacket &Outer = Builder.BeginPacket();
  Proxy.PostEvent(ekTaskFilterChanged);
  ASSERT_EQ(Packets.size(), 1u);
  EXPECT_EQ(Packets[0], &Outer);
  EXPECT_EQ(Builder.GetCurrentPacket(), &Outer);
  Builder.EndPacket();
}

TEST_F(FilterEventsProxy, AFailingHandlerStillEndsTheBatch) {
  Listener.RegisterHandler(ekTaskFilterChanged,
                           [](TBusEventKind, const TOVEventData &, const std::string &) {
                             throw std::runtime_error("view failed");
                           });
  EXPECT_THROW(Proxy.PostEvent(ekTaskFilterChanged), std::runtime_error);
  EXPECT_FALSE(Builder.InPacket());
}

TEST_F(FilterEventsProxy, WithoutEventManagerNothingIsPostedAndNoBatchOpened) {
  Proxy.EventManager = nullptr;
  Proxy.PostEvent(ekTaskFilterChanged);
  EXPECT_TRUE(Heard.empty());
  Proxy.EventManager = &Bus;
  Proxy.PacketBuilder = nullptr;
  Proxy.PostEvent(ekTaskFilterApplied);
  ASSERT_EQ(Packets.size(), 1u);
  EXPECT_EQ(Packets[0], nullptr) << "no builder, no batch of its own";
}
