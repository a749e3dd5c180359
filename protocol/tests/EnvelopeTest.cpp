#include "protocol/RxSocketHelper.h"
#include "protocol/TxSocketHelper.h"
#include "testing/ExpectError.h"
#include "testing/protocol/FaultyPipe.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

using namespace zel::protocol;
using ::testing::AllOf;
using ::testing::Property;
using zel::testing::Raises;
using zel::testing::RaisesExactly;
using zel::testing::TFaultyPipe;

namespace {

void PutInt(std::string &S, int32_t V) { S.append(reinterpret_cast<const char *>(&V), 4); }

struct TLink {
  TFaultyPipe Pipe;
  TFBTxSocketHelper Tx;          // writes on the left end
  TFBTxSocketHelper PeerTx;      // the reader's confirmations
  TFBRxSocketHelper Rx{&PeerTx}; // reads on the right end
  TLink() {
    Tx.SetIOHandler(Pipe.Left());
    PeerTx.SetIOHandler(Pipe.Right());
    Rx.SetIOHandler(Pipe.Right());
    Rx.SetReadTimeout(5000);
  }
  // Sends Message as one whole frame, without an envelope of our making.
  void SendRaw(int32_t Id, const std::string &Message) {
    std::string F = "PTPH";
    PutInt(F, Id);
    PutInt(F, 0);
    F += std::string("\0\0\0\0", 4);
    for (int32_t V : {int32_t(Message.size()), 1, 0, int32_t(Message.size()), 0})
      PutInt(F, V);
    Pipe.Left()->Write(F + Message);
  }
};

std::string Envelope(int32_t Type, int32_t Id, int32_t Level, const std::string &Zipped) {
  std::string S;
  PutInt(S, Type);
  PutInt(S, Id);
  PutInt(S, Level);
  return S + Zipped;
}

} // namespace

TEST(EnvelopeTest, EnvelopeHoldsTypeIdLevelAndAZLibBody) {
  TFBTxSocketHelper Tx;
  Tx.SetCompressionLevel(zcMax);
  const TMemoryStream Out = Tx.PrepareStream(TMemoryStream("payload"), fbdResult, -1);
  EXPECT_EQ(Envelope(fbdResult, -1, 3, ZCompress("payload", zcMax)), Out.Bytes());
  // The body goes from its start, whatever its position.
  TMemoryStream Positioned("payload");
  Positioned.SetPosition(7);
  EXPECT_EQ(Out.Bytes(), Tx.PrepareStream(Positioned, fbdResult, -1).Bytes());
}

TEST(EnvelopeTest, BodiesRoundTripAtEveryLevel) {
  TLink L;
  for (int Level = 0; Level <= 3; ++Level) {
    L.Tx.SetCompressionLevel(Level);
    TArch Body;
    Body.WriteString("select 1");
    Body.WriteInteger(Level);
    L.Tx.SendStream(Body, fbdPacket, 100 + Level);
    int32_t Type = -1, Id = 0;
    auto Got = L.Rx.ReadMessage(Type, Id);
    ASSERT_TRUE(Got);
    EXPECT_EQ(fbdPacket, Type);
    EXPECT_EQ(100 + Level, Id);
    EXPECT_EQ(Level, L.Rx.CompressionLevel());
    EXPECT_EQ(0, Got->GetStream().Position());
    EXPECT_EQ("select 1", Got->ReadString());
    EXPECT_EQ(Level, Got->ReadInteger());
  }
}

TEST(EnvelopeTest, EmptyBodyIsSentAndReadAsNone) {
  TLink L;
  const int64_t Size = L.Tx.SendStream(TMemoryStream(), fbdResult, 3);
  EXPECT_EQ(12 + static_cast<int64_t>(ZCompress("").size()), Size);
  int32_t Type, Id;
  EXPECT_EQ(nullptr, L.Rx.ReadMessage(Type, Id));
  EXPECT_EQ(3, Id);
  // An envelope with no zlib bytes at all is none too.
  L.SendRaw(5, Envelope(fbdResult, 4, 2, ""));
  EXPECT_EQ(nullptr, L.Rx.ReadMessage(Type, Id));
}

TEST(EnvelopeTest, UnknownLevelIsReadAndRememberedAsDefault) {
  TLink L;
  L.SendRaw(5, Envelope(0x102, 9, 7, ZCompress("body", 1)));
  int32_t Type, Id;
  auto Got = L.Rx.ReadMessage(Type, Id);
  ASSERT_TRUE(Got);
  EXPECT_EQ(2, Type); // the data type keeps its low byte
  EXPECT_EQ("body", Got->GetStream().Bytes());
  EXPECT_EQ(zcDefault, L.Rx.CompressionLevel());
}

TEST(EnvelopeTest, BadBodyFailsItsRequestAndReadingGoesOn) {
  std::string Damaged = ZCompress(std::string(5000, 'd'));
  Damaged[Damaged.size() / 2] ^= 0x33;
  const struct {
    const char *Name;
    std::string Zipped;
    int64_t Cap;
  } Cases[] = {
      {"not zlib", "garbage!", DefaultMaxInflatedSize},
      {"damaged", Damaged, DefaultMaxInflatedSize},
      {"truncated", ZCompress(std::string(5000, 'd')).substr(0, 10), DefaultMaxInflatedSize},
      {"inflates past the cap", ZCompress(std::string(1 << 20, '\0')), 1000}};
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Name);
    TLink L;
    L.Rx.SetMaxInflatedSize(C.Cap);
    L.SendRaw(5, Envelope(fbdPacketResult, 42, 2, C.Zipped));
    L.SendRaw(6, Envelope(fbdPacketResult, 43, 2, ZCompress("next")));
    int32_t Type, Id;
    EXPECT_RAISES(L.Rx.ReadMessage(Type, Id),
                  Raises<EFBDecompressError>(fbeInvalidStream, "Error while packet decompressing.")
                      .With(AllOf(Property(&EFBDecompressError::RequestId, 42),
                                  Property(&EFBDecompressError::DataType, fbdPacketResult))));
    auto Next = L.Rx.ReadMessage(Type, Id);
    ASSERT_TRUE(Next);
    EXPECT_EQ(43, Id);
    EXPECT_EQ("next", Next->GetStream().Bytes());
  }
}

TEST(EnvelopeTest, MessageShorterThanItsEnvelopeIsAStreamSizeError) {
  TLink L;
  L.SendRaw(5, std::string(11, '\0'));
  int32_t Type, Id;
  // a general exception, not EFBException
  EXPECT_RAISES(L.Rx.ReadMessage(Type, Id), RaisesExactly<Exception>("Invalid stream size."));
}

TEST(EnvelopeTest, ReadTimeoutGivesNone) {
  TLink L;
  L.Rx.SetReadTimeout(20);
  int32_t Type, Id;
  EXPECT_EQ(nullptr, L.Rx.ReadMessage(Type, Id));
}

TEST(EnvelopeTest, SenderRefusesAMessageAboveItsCap) {
  TLink L;
  L.Tx.SetMaxMessageSize(100);
  L.Tx.SetCompressionLevel(zcNone);
  EXPECT_RAISES(L.Tx.SendStream(TMemoryStream(std::string(200, 'x')), fbdPacket, 1),
                Raises<EFBException>(fbeInvalidStream, ::testing::_))
      << "sent";
  EXPECT_EQ(0u, L.Tx.PendingCount());
}

TEST(EnvelopeTest, EveryDirectionReportsStartAndEnd) {
  TLink L;
  int64_t Now = 0;
  std::vector<std::array<int, 2>> Events;
  auto Record = [&](int Dir, int Phase, int64_t, int64_t) {
    Events.push_back({Dir, Phase});
    Now += 501;
  };
  for (TFBCustomSocketHelper *H :
       {static_cast<TFBCustomSocketHelper *>(&L.Tx), static_cast<TFBCustomSocketHelper *>(&L.Rx)}) {
    H->SetOnProgress(Record);
    H->SetClock([&] { return Now; });
  }
  L.Tx.SetMaxPartSize(1024);
  L.Tx.SetCompressionLevel(zcNone);
  L.Tx.SendStream(TMemoryStream(std::string(5000, 'p')), fbdPacket, 1);
  int32_t Type, Id;
  ASSERT_TRUE(L.Rx.ReadMessage(Type, Id));
  std::set<std::array<int, 2>> Seen(Events.begin(), Events.end());
  for (int Dir = 0; Dir < 4; ++Dir) {
    EXPECT_TRUE(Seen.count({Dir, 0})) << "start of " << Dir;
    EXPECT_TRUE(Seen.count({Dir, 2})) << "end of " << Dir;
  }
  EXPECT_TRUE(Seen.count({2, 1}));
  EXPECT_TRUE(Seen.count({3, 1}));
}
