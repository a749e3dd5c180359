#include "protocol/Compression.h"
#include "testing/ExpectError.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <array>
#include <random>
#include <thread>
#include <vector>

using namespace zel::protocol;
using zel::testing::Raises;

namespace {

std::string RandomBytes(size_t N, unsigned Seed) {
  std::mt19937 Gen(Seed);
  std::string S(N, '\0');
  for (auto &C : S)
    C = static_cast<char>(Gen());
  return S;
}

} // namespace

TEST(CompressionTest, LevelTableMapsToZLibLevels) {
  EXPECT_EQ(0, ZLibLevelOf(0));
  EXPECT_EQ(1, ZLibLevelOf(1));
  EXPECT_EQ(Z_DEFAULT_COMPRESSION, ZLibLevelOf(2));
  EXPECT_EQ(9, ZLibLevelOf(3));
  EXPECT_EQ(Z_DEFAULT_COMPRESSION, ZLibLevelOf(7));
  EXPECT_EQ(zcDefault, CompressionLevelFromWire(7));
  EXPECT_EQ(zcDefault, CompressionLevelFromWire(4));
  EXPECT_EQ(zcMax, CompressionLevelFromWire(0x103)); // only the low byte counts
  EXPECT_EQ(zcNone, CompressionLevelFromWire(0));
}

TEST(CompressionTest, EveryLevelRoundTripsAndZLibReadsIt) {
  const std::string Inputs[] = {"", "a", std::string(100000, 'x'), RandomBytes(300000, 1),
                                RandomBytes(1000, 2) + std::string(200000, '\0')};
  for (int Level = 0; Level <= 3; ++Level)
    for (const auto &In : Inputs) {
      SCOPED_TRACE("level " + std::to_string(Level) + " size " + std::to_string(In.size()));
      const std::string Z = ZCompress(In, Level);
      ASSERT_GE(Z.size(), 2u);
      EXPECT_EQ(0x78, static_cast<unsigned char>(Z[0])); // RFC 1950 header
      EXPECT_EQ(In, ZDecompress(Z));
      std::vector<Bytef> Out(In.size() + 1);
      uLongf OutLen = Out.size();
      ASSERT_EQ(Z_OK, uncompress(Out.data(), &OutLen, reinterpret_cast<const Bytef *>(Z.data()),
                                 Z.size()));
      EXPECT_EQ(In, std::string(reinterpret_cast<char *>(Out.data()), OutLen));
    }
}

namespace {

// Text that compresses like a table of rows, so that block boundaries
// and the dictionary carried across them matter.
std::string RowLikeText(size_t N) {
  std::string S;
  for (int I = 1; S.size() < N; ++I)
    S += std::to_string(I) + ";item " + std::to_string(I * 7919 % 100003) + ";" +
         std::to_string(I * 0.5) + "\n";
  S.resize(N);
  return S;
}

std::string ZLibInflate(const std::string &Z, size_t Size) {
  std::vector<Bytef> Out(Size + 1);
  uLongf OutLen = Out.size();
  if (uncompress(Out.data(), &OutLen, reinterpret_cast<const Bytef *>(Z.data()), Z.size()) != Z_OK)
    return "zlib refused the stream";
  return std::string(reinterpret_cast<char *>(Out.data()), OutLen);
}

} // namespace

TEST(CompressionTest, LargeBodiesMadeInBlocksAreOneZLibStreamAsSmallAsSerialOnes) {
  const std::string In = RowLikeText(3 * 1024 * 1024 + 12345) + RandomBytes(300000, 9);
  for (int Level = 1; Level <= 3; ++Level) {
    SCOPED_TRACE("level " + std::to_string(Level));
    const std::string Z = ZCompress(In, Level);
    EXPECT_EQ(In, ZLibInflate(Z, In.size()));
    EXPECT_EQ(In, ZDecompress(Z));
    // zlib's own header for the level, and no real loss of ratio
    z_stream S{};
    ASSERT_EQ(Z_OK, deflateInit(&S, ZLibLevelOf(Level)));
    std::string Serial(deflateBound(&S, In.size()), '\0');
    S.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(In.data()));
    S.avail_in = static_cast<uInt>(In.size());
    S.next_out = reinterpret_cast<Bytef *>(Serial.data());
    S.avail_out = static_cast<uInt>(Serial.size());
    ASSERT_EQ(Z_STREAM_END, deflate(&S, Z_FINISH));
    Serial.resize(S.total_out);
    deflateEnd(&S);
    EXPECT_EQ(Serial.substr(0, 2), Z.substr(0, 2));
    EXPECT_LT(Z.size(), Serial.size() * 102 / 100);
  }
}

TEST(CompressionTest, LaterPiecesAfterALargeFirstOneJoinTheSameStream) {
  const std::string Big = RowLikeText(1536 * 1024), Small = "tail piece",
                    Other = RandomBytes(2 * 1024 * 1024, 3);
  TMemoryStream A(Big), B(Small), C(Other), Packed;
  int64_t Reported = 0;
  {
    TFBCompressZipProgress Zip(
        Packed, zcDefault,
        [&](int, int Phase, int64_t Count, int64_t) {
          if (Phase == 1)
            Reported = Count;
        },
        [] {
          static int64_t Now = 0;
          return Now += 1000;
        });
    Zip.Compress(A);
    Zip.Compress(B);
    Zip.Compress(C);
    Zip.Finish();
  }
  EXPECT_EQ(Big + Small + Other,
            ZLibInflate(Packed.Bytes(), Big.size() + Small.size() + Other.size()));
  EXPECT_EQ(A.Remaining() + B.Remaining() + C.Remaining(), 0);
  EXPECT_EQ(Reported, static_cast<int64_t>(Big.size() + Small.size() + Other.size()));
}

TEST(CompressionTest, LevelZeroStoresTheBytesAsTheyAre) {
  const std::string In = "stored blocks keep this text readable";
  const std::string Z = ZCompress(In, zcNone);
  EXPECT_NE(std::string::npos, Z.find(In));
  EXPECT_LT(ZCompress(std::string(10000, 'x'), zcMax).size(), 100u);
}

TEST(CompressionTest, DamagedTruncatedOrEmptyStreamsAreRefused) {
  const std::string Good = ZCompress(RandomBytes(5000, 3));
  std::string Flipped = Good;
  Flipped[Flipped.size() / 2] ^= 0x55;
  std::string BadAdler = Good;
  BadAdler.back() ^= 1;
  const std::string Cases[] = {
      "",      "not zlib at all", Good.substr(0, Good.size() / 2), Good.substr(0, Good.size() - 1),
      Flipped, BadAdler};
  for (const auto &C : Cases)
    EXPECT_RAISES(ZDecompress(C), Raises<EZLibError>("Invalid compressed data."))
        << "input of " << C.size() << " bytes";
}

TEST(CompressionTest, InflatedSizeIsCapped) {
  const std::string Bomb = ZCompress(std::string(1 << 20, '\0'), zcMax);
  EXPECT_RAISES(ZDecompress(Bomb, 1000),
                Raises<EZLibError>("Decompressed data exceed 1000 bytes."));
  EXPECT_EQ(size_t(1) << 20, ZDecompress(Bomb, 1 << 20).size());
}

TEST(CompressionTest, FailedDecompressionLeavesNoPartialData) {
  std::string Bad = ZCompress(RandomBytes(400000, 4));
  Bad.resize(Bad.size() - 10);
  TMemoryStream Source(Bad), Dest("head");
  Dest.SetPosition(4);
  TFBDecompressZipProgress Zip(Source);
  EXPECT_THROW(Zip.Decompress(Dest), EZLibError);
  EXPECT_EQ("head", Dest.Bytes());
}

TEST(CompressionTest, PumpCompressesFromTheSourcePositionAndReportsProgress) {
  int64_t Now = 0;
  std::vector<std::array<int64_t, 4>> Events;
  auto OnProgress = [&](int Dir, int Phase, int64_t Count, int64_t Rate) {
    Events.push_back({Dir, Phase, Count, Rate});
    Now += 600; // each report lets the next chunk pass the 500 ms threshold
  };
  const std::string In = RandomBytes(4 * 65536, 5);
  TMemoryStream Source("skip" + In), Packed;
  Source.SetPosition(4);
  {
    TFBCompressZipProgress Zip(Packed, zcFastest, OnProgress, [&] { return Now; });
    Zip.Compress(Source);
  } // the destructor finishes the stream
  EXPECT_EQ(In, ZDecompress(Packed.View()));
  ASSERT_GE(Events.size(), 3u);
  EXPECT_EQ((std::array<int64_t, 4>{0, 0, int64_t(In.size()), 0}), Events.front());
  EXPECT_EQ(2, Events.back()[1]);
  int64_t Last = 0;
  for (size_t I = 1; I + 1 < Events.size(); ++I) {
    EXPECT_EQ(1, Events[I][1]);
    EXPECT_GE(Events[I][2], Last);
    Last = Events[I][2];
  }

  // Without time passing no progress phase comes: only start and end.
  Events.clear();
  Packed.SetPosition(0);
  TMemoryStream Out;
  Now = 0;
  TFBDecompressZipProgress Unzip(
      Packed,
      [&](int Dir, int Phase, int64_t Count, int64_t Rate) {
        Events.push_back({Dir, Phase, Count, Rate});
      },
      DefaultMaxInflatedSize, [] { return int64_t(0); });
  Unzip.Decompress(Out);
  EXPECT_EQ(In, Out.Bytes());
  ASSERT_EQ(2u, Events.size());
  EXPECT_EQ(1, Events[0][0]);
  EXPECT_EQ(0, Events[0][1]);
  EXPECT_EQ(2, Events[1][1]);
}

TEST(CompressionTest, ThrowingProgressHandlerIsSwallowed) {
  TMemoryStream Source(std::string(1000, 'q')), Packed;
  TFBCompressZipProgress Zip(Packed, zcDefault,
                             [](int, int, int64_t, int64_t) { throw std::runtime_error("ui"); });
  Zip.Compress(Source);
  Zip.Finish();
  EXPECT_EQ(std::string(1000, 'q'), ZDecompress(Packed.View()));
}

// The body deflater must give the very stream a whole-body compression
// gives, however the body grew, wherever a count was patched in late, and
// after a reset.
TEST(CompressionTest, ABodyDeflatedWhileItGrowsIsTheStreamOfTheFinishedBody) {
  struct TCase {
    const char *Name;
    size_t Size;
    int Level;
    int64_t Step;   // bytes written between offers
    int64_t HoleAt; // a 12-byte count written only at the end; -1 none
  };
  const TCase Cases[] = {
      {"small body, one stream", 300000, zcDefault, 50000, 100},
      {"exactly the block threshold", 1 << 20, zcDefault, 1 << 16, -1},
      {"large, odd steps, hole at the start", 3 * (1 << 20) + 12345, zcDefault, 77777, 8},
      {"hole in the middle of a later block", 2 * (1 << 20) + 5, zcFastest, 100000, 1500000},
      {"hole right after a block boundary", 2 * (1 << 20), zcMax, 131072, 5 * 131072 + 3},
      {"level zero stays serial", 2 * (1 << 20), zcNone, 300000, -1},
  };
  for (const TCase &C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string Final = RowLikeText(C.Size);
    TMemoryStream Whole(Final), Expected;
    {
      TFBCompressZipProgress Zip(Expected, C.Level);
      Zip.Compress(Whole);
      Zip.Finish();
    }
    TFBBodyDeflater Deflater(C.Level);
    for (int Round = 0; Round < 2; ++Round) {
      // The first round is thrown away half-way, as a failed batch is.
      TMemoryStream Body;
      const int64_t Until = Round == 0 ? static_cast<int64_t>(C.Size) / 2 : C.Size;
      for (int64_t At = 0; At < Until; At += C.Step) {
        std::string Piece = Final.substr(static_cast<size_t>(At), static_cast<size_t>(C.Step));
        if (C.HoleAt >= 0 && C.HoleAt >= At && C.HoleAt < At + C.Step)
          Piece.replace(static_cast<size_t>(C.HoleAt - At),
                        std::min<size_t>(12, Piece.size() - (C.HoleAt - At)),
                        std::min<size_t>(12, Piece.size() - (C.HoleAt - At)), '\xEE');
        Body.Write(Piece);
        Deflater.Offer(Body, C.HoleAt, 12);
      }
      if (Round == 0) {
        Deflater.Reset();
        continue;
      }
      if (C.HoleAt >= 0)
        std::memcpy(Body.Data() + C.HoleAt, Final.data() + C.HoleAt, 12);
      Deflater.Offer(Body);
      TMemoryStream Out;
      Out.Write("head", 4);
      Deflater.Finish(Body, Out);
      // compared whole, not printed: megabytes of bytes tell nobody anything
      EXPECT_TRUE(Out.View().substr(4) == Expected.View()) << "the stream differs";
      EXPECT_TRUE(ZLibInflate(std::string(Out.View().substr(4)), C.Size) == Final);
    }
  }
}

namespace {

// The stream a new zlib deflater makes of In at ZLevel, fed as the
// compressor feeds a small body: all of it, then the finish.
std::string FreshDeflate(const std::string &In, int ZLevel) {
  z_stream Z{};
  EXPECT_EQ(Z_OK, deflateInit(&Z, ZLevel));
  std::string Out(deflateBound(&Z, In.size()) + 64, '\0');
  Z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(In.data()));
  Z.avail_in = static_cast<uInt>(In.size());
  Z.next_out = reinterpret_cast<Bytef *>(Out.data());
  Z.avail_out = static_cast<uInt>(Out.size());
  deflate(&Z, Z_NO_FLUSH);
  EXPECT_EQ(Z_STREAM_END, deflate(&Z, Z_FINISH));
  Out.resize(Out.size() - Z.avail_out);
  deflateEnd(&Z);
  return Out;
}

} // namespace

// Deflaters are kept and reset between bodies: whatever ran on them before
// (other bodies, other levels, a body left unfinished, other threads), a
// body still gives the bytes of a new deflater.
TEST(CompressionTest, AReusedDeflaterWritesWhatANewOneWrites) {
  const std::string Body = RowLikeText(20000);
  for (int Level = 0; Level <= 3; ++Level) {
    SCOPED_TRACE("level " + std::to_string(Level));
    const int ZLevel = ZLibLevelOf(Level) == Z_DEFAULT_COMPRESSION ? 6 : ZLibLevelOf(Level);
    const std::string Expected = FreshDeflate(Body, ZLevel);
    EXPECT_EQ(ZCompress(Body, Level), Expected);
    ZCompress(RandomBytes(50000, 3), Level);
    ZCompress(Body, (Level + 1) % 4);
    {
      TMemoryStream Dest, Part(RandomBytes(3000, 4));
      TFBCompressZipProgress Unfinished(Dest, Level);
      Unfinished.Compress(Part);
    }
    std::vector<std::thread> Others;
    for (int T = 0; T < 4; ++T)
      Others.emplace_back([&, T] {
        for (int I = 0; I < 20; ++I)
          EXPECT_EQ(ZDecompress(ZCompress(RowLikeText(1000 + T * 10 + I), Level)),
                    RowLikeText(1000 + T * 10 + I));
      });
    for (auto &T : Others)
      T.join();
    for (int I = 0; I < 20; ++I)
      EXPECT_EQ(ZCompress(Body, Level), Expected);
  }
}
