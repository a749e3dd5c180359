#include "testing/protocol/FaultyPipe.h"

#include "protocol/Clock.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <random>

namespace zel::testing {

using protocol::EFBConnClosedGracefully;
using protocol::EFBSocketError;
using protocol::SystemTickMs;

namespace {

constexpr int64_t HoldLimitMs = 15; // a held-back write goes out alone after this

struct TChunk {
  std::string Bytes;
  int64_t DeliverAt = 0;
};

struct TChannel {
  std::deque<TChunk> Queue;
  std::optional<TChunk> Held; // reordered: waits for the next write
  int64_t HeldSince = 0;
  int64_t LastDeliverAt = 0;
  int64_t BytesPassed = 0;
  bool Closed = false; // the writing end closed in order
  bool Broken = false;
  TFaults Faults;
  TFaultCounts Counts;
};

} // namespace

struct TFaultyPipe::TShared {
  std::mutex Lock;
  // guarded by Lock
  std::condition_variable Changed;
  TChannel Channel[2]; // [0] left to right, [1] right to left
  bool EndClosed[2] = {false, false};
  std::mt19937 Rng;

  explicit TShared(unsigned Seed) : Rng(Seed) {}

  bool Chance(double P) { return P > 0 && std::uniform_real_distribution<double>(0, 1)(Rng) < P; }

  // Called with Lock held.
  void Enqueue(TChannel &C, std::string Bytes) {
    const int64_t Now = SystemTickMs();
    int64_t At = Now;
    if (C.Faults.MaxDelayMs > 0) {
      const int64_t D = std::uniform_int_distribution<int>(0, C.Faults.MaxDelayMs)(Rng);
      if (D > 0)
        ++C.Counts.Delayed;
      At += D;
    }
    At = std::max(At, C.LastDeliverAt);
    if (C.Faults.Cut > 0 && Bytes.size() >= 2 && Chance(C.Faults.Cut)) {
      ++C.Counts.Cut;
      const int Pieces = std::uniform_int_distribution<int>(2, 4)(Rng);
      size_t Pos = 0;
      for (int I = 0; I < Pieces && Pos < Bytes.size(); ++I) {
        size_t Len = I == Pieces - 1
                         ? Bytes.size() - Pos
                         : std::uniform_int_distribution<size_t>(1, Bytes.size() - Pos)(Rng);
        C.Queue.push_back({Bytes.substr(Pos, Len), At});
        Pos += Len;
        At += C.Faults.PieceGapMs;
      }
      if (Pos < Bytes.size())
        C.Queue.back().Bytes += Bytes.substr(Pos);
    } else {
      C.Queue.push_back({std::move(Bytes), At});
    }
    C.LastDeliverAt = At;
  }

  void ReleaseHeld(TChannel &C, bool Force) {
    if (C.Held && (Force || SystemTickMs() - C.HeldSince >= HoldLimitMs)) {
      std::string B = std::move(C.Held->Bytes);
      C.Held.reset();
      Enqueue(C, std::move(B));
    }
  }
};

namespace {

class TPipeEnd : public protocol::TFBIOHandler {
public:
  TPipeEnd(std::shared_ptr<TFaultyPipe::TShared> Shared, int Side)
      : FShared(std::move(Shared)), FSide(Side) {}
  ~TPipeEnd() override { Close(); }

  bool Connected() override {
    std::lock_guard<std::mutex> G(FShared->Lock);
    return !FShared->EndClosed[FSide] && !FShared->EndClosed[1 - FSide] &&
           !FShared->Channel[0].Broken && !FShared->Channel[1].Broken;
  }

  void Close() override {
    {
      std::lock_guard<std::mutex> G(FShared->Lock);
      if (FShared->EndClosed[FSide])
        return;
      FShared->EndClosed[FSide] = true;
      FShared->ReleaseHeld(Out(), true);
      Out().Closed = true;
    }
    FShared->Changed.notify_all();
  }

  std::string PeerText(bool WithPort, const std::string &Separator) const override {
    return WithPort ? "pipe" + Separator + std::to_string(FSide) : "pipe";
  }

protected:
  int64_t DoRead(char *Dest, int64_t Count, int TimeoutMs) override {
    std::unique_lock<std::mutex> G(FShared->Lock);
    const int64_t Deadline = SystemTickMs() + TimeoutMs;
    for (;;) {
      if (FShared->EndClosed[FSide])
        throw EFBSocketError("Socket closed.");
      TChannel &C = In();
      FShared->ReleaseHeld(C, false);
      const int64_t Now = SystemTickMs();
      if (!C.Queue.empty() && C.Queue.front().DeliverAt <= Now) {
        TChunk &Front = C.Queue.front();
        const int64_t N = std::min<int64_t>(Count, static_cast<int64_t>(Front.Bytes.size()));
        std::memcpy(Dest, Front.Bytes.data(), static_cast<size_t>(N));
        Front.Bytes.erase(0, static_cast<size_t>(N));
        if (Front.Bytes.empty())
          C.Queue.pop_front();
        return N;
      }
      if (C.Queue.empty() && !C.Held) {
        if (C.Broken)
          throw EFBSocketError("Connection reset by peer.");
        if (C.Closed)
          throw EFBConnClosedGracefully();
      }
      if (Now >= Deadline)
        return 0;
      int64_t Wake = Deadline;
      if (!C.Queue.empty())
        Wake = std::min(Wake, C.Queue.front().DeliverAt);
      if (C.Held)
        Wake = std::min(Wake, C.HeldSince + HoldLimitMs);
      FShared->Changed.wait_for(G, std::chrono::milliseconds(std::max<int64_t>(1, Wake - Now)));
    }
  }

  void DoWrite(const char *Data, int64_t Count) override {
    {
      std::lock_guard<std::mutex> G(FShared->Lock);
      TChannel &C = Out();
      if (FShared->EndClosed[FSide] || FShared->EndClosed[1 - FSide])
        throw EFBSocketError("Socket closed.");
      if (C.Broken || In().Broken)
        throw EFBSocketError("Connection reset by peer.");
      std::string Bytes(Data, static_cast<size_t>(Count));
      ++C.Counts.Writes;
      const TFaults &F = C.Faults;
      if (F.BreakAfterBytes >= 0 && C.BytesPassed + Count >= F.BreakAfterBytes) {
        Bytes.resize(static_cast<size_t>(F.BreakAfterBytes - C.BytesPassed));
        C.BytesPassed = F.BreakAfterBytes;
        FShared->ReleaseHeld(C, true);
        if (!Bytes.empty())
          FShared->Enqueue(C, std::move(Bytes));
        C.Broken = true;
      } else {
        C.BytesPassed += Count;
        if (FShared->Chance(F.Drop)) {
          ++C.Counts.Dropped;
        } else {
          if (FShared->Chance(F.Corrupt)) {
            ++C.Counts.Corrupted;
            const size_t At =
                std::uniform_int_distribution<size_t>(0, Bytes.size() - 1)(FShared->Rng);
            Bytes[At] = static_cast<char>(Bytes[At] ^ 0x5A);
          }
          const bool Twice = FShared->Chance(F.Duplicate);
          if (Twice)
            ++C.Counts.Duplicated;
          if (!C.Held && FShared->Chance(F.Reorder)) {
            ++C.Counts.Reordered;
            C.Held = TChunk{Bytes, 0};
            C.HeldSince = SystemTickMs();
            if (Twice)
              FShared->Enqueue(C, Bytes);
          } else {
            FShared->Enqueue(C, Bytes);
            if (Twice)
              FShared->Enqueue(C, Bytes);
            FShared->ReleaseHeld(C, true);
          }
        }
      }
    }
    FShared->Changed.notify_all();
  }

private:
  TChannel &Out() { return FShared->Channel[FSide]; }
  TChannel &In() { return FShared->Channel[1 - FSide]; }
  std::shared_ptr<TFaultyPipe::TShared> FShared;
  int FSide;
};

} // namespace

TFaultyPipe::TFaultyPipe(unsigned Seed)
    : FShared(std::make_shared<TShared>(Seed)), FLeft(std::make_shared<TPipeEnd>(FShared, 0)),
      FRight(std::make_shared<TPipeEnd>(FShared, 1)) {}

TFaultyPipe::~TFaultyPipe() = default;

std::shared_ptr<protocol::TFBIOHandler> TFaultyPipe::Left() const { return FLeft; }
std::shared_ptr<protocol::TFBIOHandler> TFaultyPipe::Right() const { return FRight; }

void TFaultyPipe::SetFaults(bool LeftToRight, const TFaults &Faults) {
  std::lock_guard<std::mutex> G(FShared->Lock);
  FShared->Channel[LeftToRight ? 0 : 1].Faults = Faults;
}

TFaultCounts TFaultyPipe::Counts(bool LeftToRight) const {
  std::lock_guard<std::mutex> G(FShared->Lock);
  return FShared->Channel[LeftToRight ? 0 : 1].Counts;
}

void TFaultyPipe::Break() {
  {
    std::lock_guard<std::mutex> G(FShared->Lock);
    FShared->Channel[0].Broken = FShared->Channel[1].Broken = true;
  }
  FShared->Changed.notify_all();
}

} // namespace zel::testing
