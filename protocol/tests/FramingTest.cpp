#include "protocol/RxSocketHelper.h"
#include "protocol/TxSocketHelper.h"
#include "testing/ExpectError.h"
#include "testing/protocol/FaultyPipe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <random>
#include <thread>

using namespace zel::protocol;
using zel::testing::Raises;
using zel::testing::TFaults;
using zel::testing::TFaultyPipe;

namespace {

std::string RandomBytes(size_t N, unsigned Seed) {
  std::mt19937 Gen(Seed);
  std::string S(N, '\0');
  for (size_t I = 0; I + 4 <= N; I += 4) {
    const uint32_t V = Gen();
    std::memcpy(&S[I], &V, 4);
  }
  return S;
}

void PutInt(std::string &S, int32_t V) { S.append(reinterpret_cast<const char *>(&V), 4); }

std::string FrameHeader(int32_t Id, int32_t Index, int Kind, const char *Tag = "PTPH") {
  std::string S(Tag, 4);
  PutInt(S, Id);
  PutInt(S, Index);
  S.push_back(static_cast<char>(Kind));
  S.append(3, '\0');
  return S;
}

std::string PartHeader(int32_t Size, int32_t Count, int32_t Offset, int32_t PartSize,
                       int32_t MaxPart) {
  std::string S;
  for (int32_t V : {Size, Count, Offset, PartSize, MaxPart})
    PutInt(S, V);
  return S;
}

// One end of a connection: a writer and its linked reader.
struct TEnd {
  explicit TEnd(std::shared_ptr<TFBIOHandler> Io, int32_t IdBase = 0) : Tx(IdBase), Rx(&Tx) {
    Tx.SetIOHandler(Io);
    Rx.SetIOHandler(Io);
  }
  TFBTxSocketHelper Tx;
  TFBRxSocketHelper Rx;
};

struct TPair {
  TFaultyPipe Pipe;
  TEnd A{Pipe.Left(), 10000};
  TEnd B{Pipe.Right()};
};

// Reads frames on End until a message completes; confirmations read on the
// way reach End's writer.
std::unique_ptr<TMemoryStream> ReadOne(TEnd &End, int TimeoutMs = 20000) {
  End.Rx.SetReadTimeout(TimeoutMs);
  return End.Rx.ReadPacket();
}

// Reads frames on End until the time-out, so that confirmations arrive.
void DrainConfirmations(TEnd &End) {
  End.Rx.SetReadTimeout(30);
  try {
    for (;;)
      End.Rx.ReadPacket();
  } catch (const EFBReadTimeout &) {
  }
}

} // namespace

TEST(FramingTest, MessageIsCutByMaxPartSize) {
  const struct {
    int32_t MaxPart;
    int64_t Size;
    size_t Parts;
  } Cases[] = {{65536, 65536, 1}, {65536, 65537, 2}, {0, 300000, 1}, {4096, 4096 * 3 + 5, 4}};
  for (const auto &C : Cases) {
    TPair P;
    P.A.Tx.SetMaxPartSize(C.MaxPart);
    P.A.Tx.SetCompressionLevel(zcNone);
    // An enveloped message of exactly C.Size bytes: 12 envelope bytes and a
    // stored zlib stream of the body (2 + 5 per stored block + 4).
    const std::string Probe = P.A.Tx.PrepareStream(TMemoryStream(""), 0, 0).Bytes();
    int64_t BodySize = C.Size - static_cast<int64_t>(Probe.size());
    while (static_cast<int64_t>(
               P.A.Tx.PrepareStream(TMemoryStream(std::string(BodySize, 'b')), 0, 0).Size()) >
           C.Size)
      --BodySize;
    const TMemoryStream Body(std::string(BodySize, 'b'));
    ASSERT_EQ(C.Size, P.A.Tx.PrepareStream(Body, 0, 0).Size());
    ASSERT_EQ(C.Size, P.A.Tx.SendStream(Body, fbdPacket, 1));
    auto Got = ReadOne(P.B);
    ASSERT_TRUE(Got);
    EXPECT_EQ(C.Size, Got->Size());
    EXPECT_EQ(C.Parts, P.B.Tx.ConfirmsToSend().Count()) << "max part " << C.MaxPart;
  }
}

TEST(FramingTest, ConfirmedMessagesAreReleasedAndIdsCountUp) {
  TPair P;
  P.A.Tx.SetMaxPartSize(1024);
  const TMemoryStream Body(RandomBytes(5000, 1));
  P.A.Tx.SendStream(Body, fbdPacket, 1);
  P.A.Tx.SendStream(Body, fbdPacket, 2);
  EXPECT_EQ(10002, P.A.Tx.LastPacketId()); // the first id is the base plus 1
  EXPECT_EQ(2u, P.A.Tx.PendingCount());
  ASSERT_TRUE(ReadOne(P.B));
  ASSERT_TRUE(ReadOne(P.B));
  P.B.Tx.SendConfirmations();
  DrainConfirmations(P.A);
  P.A.Tx.ProcessReceivedConfirmations();
  EXPECT_EQ(0u, P.A.Tx.PendingCount());
}

TEST(FramingTest, ConfirmationOfAnUnknownIdChangesNothing) {
  TPair P;
  P.A.Tx.SendStream(TMemoryStream("x"), fbdCommand, 1);
  P.A.Tx.QueueReceived({999, 0});
  P.A.Tx.QueueReceived({10001, 5}); // a part the message does not have
  P.A.Tx.ProcessReceivedConfirmations();
  EXPECT_EQ(1u, P.A.Tx.PendingCount());
}

TEST(FramingTest, UnconfirmedPartIsRewrittenAfterTheResendTimeout) {
  TPair P;
  int64_t Now = 1000;
  P.A.Tx.SetClock([&] { return Now; });
  P.A.Tx.SetMaxPartSize(1024);
  P.A.Tx.SetCompressionLevel(zcNone);
  P.A.Tx.SendStream(TMemoryStream(RandomBytes(3000, 2)), fbdPacket, 1); // 3 parts
  ASSERT_TRUE(ReadOne(P.B));
  // Only part 1 was confirmed: parts 0 and 2 wait.
  P.A.Tx.QueueReceived({10001, 1});

  Now += DefaultResendTimeoutMs; // not yet more than 4000 ms
  P.A.Tx.ResendUnconfirmed();
  Now += 1;
  P.A.Tx.ResendUnconfirmed(); // rewrites part 0 only
  P.A.Tx.ResendUnconfirmed(); // its write time is new: nothing
  // The receiver drops the resent part of a completed message but confirms it.
  const size_t Before = P.B.Tx.ConfirmsToSend().Count();
  P.B.Rx.SetReadTimeout(50);
  EXPECT_THROW(P.B.Rx.ReadPacket(), EFBReadTimeout);
  auto Confirms = P.B.Tx.ConfirmsToSend().TakeAll();
  ASSERT_EQ(Before + 1, Confirms.size());
  EXPECT_EQ((TFBConfirmItem{10001, 0}), Confirms.back());

  Now += DefaultResendTimeoutMs + 1;
  P.A.Tx.QueueReceived({10001, 0});
  P.A.Tx.ResendUnconfirmed(); // now part 2
  EXPECT_THROW(P.B.Rx.ReadPacket(), EFBReadTimeout);
  Confirms = P.B.Tx.ConfirmsToSend().TakeAll();
  ASSERT_EQ(1u, Confirms.size());
  EXPECT_EQ((TFBConfirmItem{10001, 2}), Confirms[0]);
  P.A.Tx.QueueReceived({10001, 2});
  P.A.Tx.ProcessReceivedConfirmations();
  EXPECT_EQ(0u, P.A.Tx.PendingCount());
}

TEST(FramingTest, ClearDropsMessagesQueuesAndCompletedIds) {
  TPair P;
  P.A.Tx.SendStream(TMemoryStream("abc"), fbdCommand, 1);
  ASSERT_TRUE(ReadOne(P.B));
  P.A.Tx.QueueReceived({1, 0});
  P.A.Tx.QueueConfirmation({2, 0});
  P.A.Tx.Clear();
  EXPECT_EQ(0u, P.A.Tx.PendingCount());
  EXPECT_EQ(0u, P.A.Tx.ConfirmsReceived().Count());
  EXPECT_EQ(0u, P.A.Tx.ConfirmsToSend().Count());

  const std::string Whole = FrameHeader(9, 0, 0) + PartHeader(4, 1, 0, 4, 0) + "done";
  P.Pipe.Left()->Write(Whole);
  ASSERT_TRUE(ReadOne(P.B));
  // The first of two parts: the message stays incomplete.
  P.Pipe.Left()->Write(FrameHeader(10, 0, 0) + PartHeader(2048, 2, 0, 1024, 1024) +
                       std::string(1024, 'h'));
  P.B.Rx.SetReadTimeout(50);
  EXPECT_THROW(P.B.Rx.ReadPacket(), EFBReadTimeout);
  EXPECT_EQ(1u, P.B.Rx.IncompleteCount());
  P.B.Rx.Clear();
  EXPECT_EQ(0u, P.B.Rx.IncompleteCount());
  P.Pipe.Left()->Write(Whole); // id 9 is forgotten too
  EXPECT_TRUE(ReadOne(P.B));
}

TEST(FramingTest, DuplicateOfACompletedMessageIsNotDeliveredAgain) {
  // A message written twice under one id (a resend after it completed).
  TPair P;
  P.B.Tx.SetMaxPartSize(1024);
  const std::string Data = RandomBytes(100, 3);
  std::string Frame = FrameHeader(77, 0, 0) + PartHeader(100, 1, 0, 100, 1024) + Data;
  P.Pipe.Left()->Write(Frame);
  P.Pipe.Left()->Write(Frame);
  auto First = ReadOne(P.B);
  ASSERT_TRUE(First);
  EXPECT_EQ(Data, First->Bytes());
  P.B.Rx.SetReadTimeout(50);
  EXPECT_THROW(P.B.Rx.ReadPacket(), EFBReadTimeout);
  EXPECT_EQ(2u, P.B.Tx.ConfirmsToSend().Count()); // confirmed both times

  // After the completed ids are forgotten (a new session) it is new again.
  P.B.Rx.ForgetCompletedIds();
  P.Pipe.Left()->Write(Frame);
  EXPECT_TRUE(ReadOne(P.B));
}

TEST(FramingTest, OnlyTheLast99CompletedIdsAreKept) {
  TPair P;
  auto Send = [&](int32_t Id) {
    P.Pipe.Left()->Write(FrameHeader(Id, 0, 0) + PartHeader(1, 1, 0, 1, 0) + "z");
  };
  for (int32_t Id = 1; Id <= 100; ++Id) {
    Send(Id);
    ASSERT_TRUE(ReadOne(P.B));
  }
  Send(2); // still remembered: dropped
  Send(1); // forgotten: delivered again
  auto Got = ReadOne(P.B);
  ASSERT_TRUE(Got);
  EXPECT_EQ("z", Got->Bytes());
  P.B.Rx.SetReadTimeout(30);
  EXPECT_THROW(P.B.Rx.ReadPacket(), EFBReadTimeout);
}

TEST(FramingTest, PartIsConfirmedOnlyAfterItsBytesAreIn) {
  TPair P;
  std::string Frame = FrameHeader(5, 0, 0) + PartHeader(4000, 1, 0, 4000, 0) + RandomBytes(4000, 4);
  // Header and part header arrive, the data is still on its way.
  P.Pipe.Left()->Write(Frame.substr(0, 36 + 100));
  std::thread Reader([&] { EXPECT_TRUE(ReadOne(P.B)); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(0u, P.B.Tx.ConfirmsToSend().Count());
  P.Pipe.Left()->Write(Frame.substr(36 + 100));
  Reader.join();
  EXPECT_EQ(1u, P.B.Tx.ConfirmsToSend().Count());
}

TEST(FramingTest, ReadTimeoutInsideAFrameWaitsForTheRest) {
  TPair P;
  P.B.Rx.SetReadTimeout(20);
  const std::string Frame = FrameHeader(5, 0, 0) + PartHeader(10, 1, 0, 10, 0) + "0123456789";
  EXPECT_THROW(P.B.Rx.ReadPacket(), EFBReadTimeout); // nothing begun: time-out
  P.Pipe.Left()->Write(Frame.substr(0, 7));
  std::thread Late([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // well past the time-out
    P.Pipe.Left()->Write(Frame.substr(7));
  });
  auto Got = P.B.Rx.ReadPacket();
  Late.join();
  ASSERT_TRUE(Got);
  EXPECT_EQ("0123456789", Got->Bytes());
}

TEST(FramingTest, TerminatedHelpersNeitherReadNorSend) {
  TPair P;
  P.A.Tx.Terminate();
  EXPECT_EQ(0, P.A.Tx.SendStream(TMemoryStream("x"), fbdCommand, 1));
  P.B.Rx.Terminate();
  EXPECT_EQ(nullptr, P.B.Rx.ReadPacket());
  int32_t Type, Id;
  EXPECT_EQ(nullptr, P.B.Rx.ReadMessage(Type, Id));
}

TEST(FramingTest, MaxPartSizeSettingHasAFloor) {
  TFBTxSocketHelper Tx;
  Tx.SetMaxPartSize(1);
  EXPECT_EQ(MinPartSize, Tx.MaxPartSize());
  Tx.SetMaxPartSize(-5);
  EXPECT_EQ(0, Tx.MaxPartSize());
  Tx.SetMaxPartSize(70000);
  EXPECT_EQ(70000, Tx.MaxPartSize());
}

// Every malformed header ends the read with its framing error; the bytes
// that follow are never taken for data.
TEST(FramingTest, MalformedHeadersAreRefused) {
  const int32_t Big = 1 << 20;
  const struct {
    const char *Name;
    std::string Bytes;
    bool PartError; // ESHInvalidPacketPart, else ESHInvalidPacket
    const char *Text;
  } Cases[] = {
      {"tag", FrameHeader(1, 0, 0, "PTPX"), false, "Socket read: Invalid header Tag."},
      {"tag zero", std::string(16, '\0'), false, "Socket read: Invalid header Tag."},
      {"kind 2", FrameHeader(1, 0, 2), false, "Socket read: Invalid header PacketKind."},
      {"kind 255", FrameHeader(1, 0, 255), false, "Socket read: Invalid header PacketKind."},
      {"negative index", FrameHeader(1, -1, 0) + PartHeader(10, 1, 0, 10, 0), false,
       "Socket read: Invalid header PartIndex (PartIndex < 0)."},
      {"negative index in confirmation", FrameHeader(1, -7, 1), false,
       "Socket read: Invalid header PartIndex (PartIndex < 0)."},
      {"index past count", FrameHeader(1, 1, 0) + PartHeader(10, 1, 0, 10, 0), true,
       "Socket read: Invalid part index (PartIndex >= PartCount)."},
      {"huge index", FrameHeader(1, INT32_MAX, 0) + PartHeader(2048, 2, 0, 1024, 1024), true,
       "Socket read: Invalid part index (PartIndex >= PartCount)."},
      {"negative size", FrameHeader(1, 0, 0) + PartHeader(-1, 1, 0, 0, 0), true,
       "Socket read: Invalid ArchSize value in header part (ArchSize < 0)."},
      {"oversized message", FrameHeader(1, 0, 0) + PartHeader(Big + 1, 1, 0, 10, 0), true,
       "Socket read: Invalid ArchSize value in header part (ArchSize > 1048576)."},
      {"negative offset", FrameHeader(1, 0, 0) + PartHeader(10, 1, -4, 4, 0), true,
       "Socket read: Invalid data in header part (PartOffset < 0 or PartSize < 0)."},
      {"negative part size", FrameHeader(1, 0, 0) + PartHeader(10, 1, 0, -10, 0), true,
       "Socket read: Invalid data in header part (PartOffset < 0 or PartSize < 0)."},
      {"past the end", FrameHeader(1, 0, 0) + PartHeader(10, 1, 5, 6, 0), true,
       "Socket read: Invalid data in header part (PartOffset + PartSize > ArchSize)."},
      {"offset overflow", FrameHeader(1, 0, 0) + PartHeader(10, 1, INT32_MAX, INT32_MAX, 0), true,
       "Socket read: Invalid data in header part (PartOffset + PartSize > ArchSize)."},
      {"negative max part", FrameHeader(1, 0, 0) + PartHeader(10, 1, 0, 10, -1), true,
       "Socket read: Invalid MaxPartSize value in header part (MaxPartSize < 0)."},
      {"part above max", FrameHeader(1, 0, 0) + PartHeader(200, 1, 0, 200, 100), true,
       "Socket read: Invalid Size value in header part (PartSize > MaxPartSize)."},
      {"tiny max part", FrameHeader(1, 0, 0) + PartHeader(10, 10, 0, 1, 1), true,
       "Socket read: Invalid MaxPartSize value in header part (MaxPartSize < 1024)."},
      {"count zero", FrameHeader(1, 0, 0) + PartHeader(10, 0, 0, 10, 0), true,
       "Socket read: Invalid PartCount value in header part."},
      {"count huge", FrameHeader(1, 0, 0) + PartHeader(2048, INT32_MAX, 0, 1024, 1024), true,
       "Socket read: Invalid PartCount value in header part."},
      {"count negative", FrameHeader(1, 0, 0) + PartHeader(10, -3, 0, 10, 0), true,
       "Socket read: Invalid PartCount value in header part."},
      {"second part disagrees",
       FrameHeader(1, 0, 0) + PartHeader(2048, 2, 0, 1024, 1024) + std::string(1024, 'a') +
           FrameHeader(1, 1, 0) + PartHeader(3000, 3, 1024, 1024, 1024),
       true, "Socket read: Part header does not match its message (ArchSize or PartCount)."},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Name);
    TPair P;
    P.B.Rx.SetMaxMessageSize(Big);
    P.Pipe.Left()->Write(C.Bytes + std::string(64, 'j'));
    if (C.PartError) {
      EXPECT_RAISES(ReadOne(P.B, 2000), Raises<ESHInvalidPacketPart>(C.Text));
    } else {
      EXPECT_RAISES(ReadOne(P.B, 2000), Raises<ESHInvalidPacket>(C.Text));
    }
    // Nothing of a bad frame is confirmed (the good first part of the last case is).
    EXPECT_EQ(std::string(C.Name) == "second part disagrees" ? 1u : 0u,
              P.B.Tx.ConfirmsToSend().Count());
  }
}

TEST(FramingTest, MaxPartSizeZeroIsAcceptedAndRemembered) {
  TPair P;
  P.Pipe.Left()->Write(FrameHeader(3, 0, 0) + PartHeader(5, 1, 0, 5, 0) + "hello");
  ASSERT_TRUE(ReadOne(P.B));
  EXPECT_EQ(0, P.B.Rx.PeerMaxPartSize());
  P.Pipe.Left()->Write(FrameHeader(4, 0, 0) + PartHeader(5, 1, 0, 5, 2048) + "hello");
  ASSERT_TRUE(ReadOne(P.B));
  EXPECT_EQ(2048, P.B.Rx.PeerMaxPartSize());
}

TEST(FramingTest, ConnectionFailuresAreSocketErrors) {
  TPair P;
  P.Pipe.Left()->Write(FrameHeader(3, 0, 0) + PartHeader(50, 1, 0, 50, 0) + "only part");
  P.Pipe.Left()->Close();
  EXPECT_THROW(ReadOne(P.B), EFBConnClosedGracefully);
  TPair Q;
  Q.Pipe.Break();
  EXPECT_THROW(ReadOne(Q.B), EFBSocketError);
  EXPECT_FALSE(Q.A.Tx.Connected());
  EXPECT_EQ(0, Q.A.Tx.SendStream(TMemoryStream("x"), fbdCommand, 1));
}

// The whole road: a 10 MB message crosses a transport that drops,
// duplicates, reorders, delays and cuts every kind of frame, in both
// directions, and arrives once and intact.
TEST(FramingTest, TenMegabytesCrossAFaultyTransportOnceAndIntact) {
  TFaultyPipe Pipe(20261227);
  TFaults F;
  F.Drop = 0.06;
  F.Duplicate = 0.06;
  F.Reorder = 0.06;
  F.Cut = 0.10;
  F.MaxDelayMs = 2;
  Pipe.SetFaults(F);
  TEnd A(Pipe.Left(), 10000), B(Pipe.Right());
  // Each confirmation its own write, so that faults strike them as often.
  B.Tx.OnConfirmQueued = [&] { B.Tx.SendConfirmations(); };
  A.Tx.SetResendTimeout(40); // keeps the run short; correctness does not depend on it
  B.Rx.SetReadTimeout(5);    // short, so that time-outs also strike inside frames
  A.Rx.SetReadTimeout(5);
  const std::string Payload = RandomBytes(10 << 20, 5);
  TArch Body;
  Body.GetStream().Write(Payload);

  std::atomic<bool> Stop{false};
  std::mutex ResultLock;
  std::vector<std::tuple<int32_t, int32_t, std::string>> Delivered;
  std::string Failure;
  auto Guard = [&](const std::function<void()> &Loop) {
    return std::thread([&, Loop] {
      try {
        Loop();
      } catch (const std::exception &E) {
        std::lock_guard<std::mutex> G(ResultLock);
        Failure = E.what();
        Stop = true;
      }
    });
  };
  std::thread Sender = Guard([&] {
    A.Tx.SendStream(Body, fbdPacket, 7);
    while (!Stop) {
      A.Tx.SendConfirmations();
      A.Tx.ResendUnconfirmed();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  std::thread SenderReader = Guard([&] {
    while (!Stop)
      try {
        A.Rx.ReadPacket();
      } catch (const EFBReadTimeout &) {
      }
  });
  std::thread ReceiverWriter = Guard([&] {
    while (!Stop) {
      B.Tx.SendConfirmations();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  std::thread Receiver = Guard([&] {
    while (!Stop) {
      int32_t Type = -1, Id = 0;
      auto Msg = B.Rx.ReadMessage(Type, Id);
      if (Msg) {
        std::lock_guard<std::mutex> G(ResultLock);
        Delivered.emplace_back(Type, Id, Msg->GetStream().Bytes());
      }
    }
  });
  // The bound only ends a failing run; nothing here measures speed.
  for (int I = 0; I < 24000 && !Stop; ++I) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::lock_guard<std::mutex> G(ResultLock);
    if (!Delivered.empty() && A.Tx.PendingCount() == 0)
      break;
  }
  // Let late duplicates and resends reach the receiver before judging.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  Stop = true;
  for (auto *T : {&Sender, &SenderReader, &ReceiverWriter, &Receiver})
    T->join();
  EXPECT_EQ("", Failure);
  EXPECT_EQ(0u, A.Tx.PendingCount());
  ASSERT_EQ(1u, Delivered.size());
  EXPECT_EQ(fbdPacket, std::get<0>(Delivered[0]));
  EXPECT_EQ(7, std::get<1>(Delivered[0]));
  EXPECT_TRUE(std::get<2>(Delivered[0]) == Payload) << "body differs";
  for (bool Dir : {true, false}) {
    const auto C = Pipe.Counts(Dir);
    SCOPED_TRACE(std::string(Dir ? "sender" : "receiver") + " writes " + std::to_string(C.Writes));
    EXPECT_GT(C.Dropped, 0);
    EXPECT_GT(C.Duplicated, 0);
    EXPECT_GT(C.Reordered, 0);
    EXPECT_GT(C.Cut, 0);
    EXPECT_GT(C.Delayed, 0);
  }
}

TEST(FramingTest, TerminateEndsAWaitInsideAFrame) {
  TPair P;
  P.Pipe.Left()->Write(FrameHeader(5, 0, 0) + PartHeader(100, 1, 0, 100, 0) + "only a little");
  std::thread Stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    P.B.Rx.Terminate();
  });
  EXPECT_RAISES(ReadOne(P.B), Raises<EFBSocketError>("Read aborted.")) << "read on";
  Stopper.join();
}

// A transport that flips bytes: whatever is hit (frame header, part header,
// envelope or body), the reader refuses it or delivers the body intact, and
// never reads outside its buffers.
TEST(FramingTest, CorruptedFramesAreRefusedOrHarmless) {
  const std::string Payload = RandomBytes(6000, 6);
  int Delivered = 0, Refused = 0;
  for (unsigned Seed = 1; Seed <= 60; ++Seed) {
    TFaultyPipe Pipe(Seed);
    TFaults F;
    F.Corrupt = 1;
    Pipe.SetFaults(true, F);
    TEnd A(Pipe.Left(), 10000), B(Pipe.Right());
    A.Tx.SetMaxPartSize(2048);
    A.Tx.SetCompressionLevel(zcNone); // the payload lies bare in the frames
    A.Tx.SendStream(TMemoryStream(Payload), fbdPacket, 1);
    B.Rx.SetReadTimeout(30);
    try {
      int32_t Type, Id;
      while (auto Msg = B.Rx.ReadMessage(Type, Id)) {
        EXPECT_TRUE(Msg->GetStream().Bytes() == Payload) << "seed " << Seed;
        ++Delivered;
      }
    } catch (const ESHException &) {
      ++Refused;
    } catch (const EFBDecompressError &) {
      ++Refused;
    } catch (const Exception &) { // a damaged envelope too short to read
      ++Refused;
    }
  }
  EXPECT_GT(Refused, 0);
  EXPECT_LT(Delivered, 60);
}
