#include "protocol/Logger.h"

#include "platform/DateTime.h"

#include <cmath>
#include <ctime>

namespace zel::protocol {

double NowAsDateTime() {
  timespec Ts{};
  clock_gettime(CLOCK_REALTIME, &Ts);
  std::tm Local{};
  localtime_r(&Ts.tv_sec, &Local);
  const double Seconds = static_cast<double>(Ts.tv_sec + Local.tm_gmtoff) + Ts.tv_nsec / 1e9;
  return platform::DateTimeFromUnix(Seconds);
}

std::string FormatLogTime(double Time) {
  // Time is already local: break it up as if it were UTC.
  const time_t Seconds = static_cast<time_t>(platform::UnixSecondsOf(Time).value_or(0));
  std::tm Parts{};
  gmtime_r(&Seconds, &Parts);
  char Buf[64];
  const size_t N = std::strftime(Buf, sizeof Buf, "%x-%X", &Parts);
  return std::string(Buf, N);
}

std::string TFBLoggerMsg::FormatLine() const {
  const char *KindWord = "";
  switch (Kind) {
  case lkMessage: KindWord = "Message: "; break;
  case lkWarning: KindWord = "Warning: "; break;
  case lkError: KindWord = "Error: "; break;
  default: break;
  }
  return FormatLogTime(Time) + ": " + KindWord + " - " + Source + " - " + Message + " - " + Details;
}

TFBCustomLogger::TFBCustomLogger(TFBMainThread &MainThread) : FMainThread(MainThread) {}

TFBCustomLogger::~TFBCustomLogger() { FDestroying = true; }

bool TFBCustomLogger::GetActive() const { return FActive && !FDestroying; }

void TFBCustomLogger::SetActive(bool Value) {
  if (FActive.exchange(Value) == Value)
    return;
  const std::string Time = FormatLogTime(NowAsDateTime());
  if (Value)
    WriteLog(LogAlwaysCode, "\r\n\r\n" + Time + ": Start logging.\r\n");
  else
    WriteLog(LogAlwaysCode, Time + ": Stop logging.\r\n");
}

void TFBCustomLogger::Log(TFBLogEntry Entry) {
  if (!GetActive())
    return;
  auto Event = std::make_shared<TFBLoggerMsg>();
  static_cast<TFBLogEntry &>(*Event) = std::move(Entry);
  Event->Time = NowAsDateTime();
  std::weak_ptr<int> Alive = FAlive;
  FMainThread.Post([this, Alive, Event] {
    // The logger lives on the main thread, so it cannot go away between
    // this check and the call.
    if (Alive.lock())
      HandleLogMessage(*Event);
  });
}

void TFBCustomLogger::HandleLogMessage(const TFBLoggerMsg &Event) {
  if (!GetActive())
    return;
  if (OnLog) {
    try {
      OnLog(*this, Event);
    } catch (...) {
    }
  }
  if (Event.Code >= FMinCode)
    WriteLog(Event.Code, Event.FormatLine() + "\r\n");
}

} // namespace zel::protocol
