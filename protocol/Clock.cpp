#include "protocol/Clock.h"

#include "protocol/ProtocolTypes.h"

#include <chrono>

namespace zel::protocol {

int64_t SystemTickMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

TFBProgressReporter::TFBProgressReporter(int Direction, TFBProgressEvent OnProgress, TFBClock Clock)
    : FDirection(Direction), FOnProgress(std::move(OnProgress)),
      FClock(Clock ? std::move(Clock) : TFBClock(SystemTickMs)) {}

void TFBProgressReporter::Fire(int Phase, int64_t Count, int64_t Rate) {
  if (!FOnProgress)
    return;
  try {
    FOnProgress(FDirection, Phase, Count, Rate);
  } catch (...) {
    // A failing progress display must not break the transfer.
  }
}

void TFBProgressReporter::Start(int64_t Total) {
  FStarted = true;
  FLastTick = FClock();
  FLastDone = 0;
  Fire(0, Total, 0);
}

void TFBProgressReporter::Progress(int64_t Done) {
  if (!FStarted || Done < FLastDone)
    return;
  const int64_t Now = FClock();
  int64_t Rate = 0;
  if (!CalcTransferRate(Done - FLastDone, Now - FLastTick, Rate))
    return;
  FLastTick = Now;
  FLastDone = Done;
  Fire(1, Done, Rate);
}

void TFBProgressReporter::End() {
  if (!FStarted)
    return;
  FStarted = false;
  Fire(2, 0, 0);
}

} // namespace zel::protocol
