// The millisecond tick that time-outs and transfer rates are measured with,
// and the hook through which tests put their own clock in its place.
#pragma once

#include <cstdint>
#include <functional>

namespace zel::protocol {

// A monotonic millisecond counter. Must be callable from any thread.
using TFBClock = std::function<int64_t()>;

// Milliseconds of the system's monotonic clock (never goes back).
int64_t SystemTickMs();

// Progress of a transfer, reported on the transferring thread.
// Direction: 0 compression, 1 decompression, 2 sending, 3 receiving.
// Phase 0 start (Count = total bytes), 1 progress (Count = bytes so far,
// Rate in KB/s), 2 end. A handler's exceptions are swallowed by the reporter.
using TFBProgressEvent = std::function<void(int Direction, int Phase, int64_t Count, int64_t Rate)>;

// Reports phase 1 at most every 500 ms (when CalcTransferRate yields a
// rate) and never backwards; start and end always. One owner.
class TFBProgressReporter {
public:
  TFBProgressReporter(int Direction, TFBProgressEvent OnProgress, TFBClock Clock);
  void Start(int64_t Total);
  void Progress(int64_t Done);
  void End();
  bool Started() const { return FStarted; }

private:
  void Fire(int Phase, int64_t Count, int64_t Rate);
  int FDirection;
  TFBProgressEvent FOnProgress;
  TFBClock FClock;
  bool FStarted = false;
  int64_t FLastTick = 0;
  int64_t FLastDone = 0;
};

} // namespace zel::protocol
