// An in-memory connection whose two ends are TFBIOHandlers, with fault
// switches per direction: drop, duplicate, reorder, delay, cut into pieces,
// corrupt, and break after a number of bytes. Faults act on whole writes
// (the framing writes one frame, or one run of confirmations, per write),
// so a dropped or duplicated frame leaves the byte stream in step. Test
// code only; every member is safe from any thread.
#pragma once

#include "protocol/IOHandler.h"

#include <cstdint>
#include <memory>

namespace zel::testing {

struct TFaults {
  double Drop = 0;      // chance a write never arrives
  double Duplicate = 0; // chance a write arrives twice
  double Reorder = 0;   // chance a write is held back behind the next one
  double Corrupt = 0;   // chance one byte of a write is flipped
  double Cut = 0;       // chance a write arrives in 2 to 4 pieces, spaced by PieceGapMs
  int MaxDelayMs = 0;   // each write is held up to this long (order kept)
  int PieceGapMs = 2;
  int64_t BreakAfterBytes = -1; // the direction breaks after this many bytes
};

// What a direction did so far.
struct TFaultCounts {
  int64_t Writes = 0, Dropped = 0, Duplicated = 0, Reordered = 0, Corrupted = 0, Cut = 0,
          Delayed = 0;
};

class TFaultyPipe {
public:
  explicit TFaultyPipe(unsigned Seed = 1);
  ~TFaultyPipe();

  // The two ends; writes on one are read on the other.
  std::shared_ptr<protocol::TFBIOHandler> Left() const;
  std::shared_ptr<protocol::TFBIOHandler> Right() const;

  // Faults of writes made on the left end (LeftToRight) or on the right end.
  void SetFaults(bool LeftToRight, const TFaults &Faults);
  void SetFaults(const TFaults &Faults) {
    SetFaults(true, Faults);
    SetFaults(false, Faults);
  }
  TFaultCounts Counts(bool LeftToRight) const;
  // Breaks the connection at once: both ends see a reset.
  void Break();

  struct TShared;

private:
  std::shared_ptr<TShared> FShared;
  std::shared_ptr<protocol::TFBIOHandler> FLeft, FRight;
};

} // namespace zel::testing
