#include "protocol/Logger.h"

#include <gtest/gtest.h>

#include <thread>
#include <type_traits>
#include <vector>

using namespace zel::protocol;

namespace {

class TRecordingLogger : public TFBCustomLogger {
public:
  using TFBCustomLogger::TFBCustomLogger;
  ~TRecordingLogger() override { SetActive(false); }
  std::vector<std::pair<int, std::string>> Lines;

protected:
  void WriteLog(int Code, const std::string &Line) override { Lines.emplace_back(Code, Line); }
};

// A kind and a code never convert into each other, so a call that swaps
// them does not compile.
static_assert(!std::is_convertible_v<int, TFBLogKind>);
static_assert(!std::is_convertible_v<TFBLogKind, int>);

bool EndsWith(const std::string &S, const std::string &Tail) {
  return S.size() >= Tail.size() && S.compare(S.size() - Tail.size(), Tail.size(), Tail) == 0;
}

} // namespace

TEST(LoggerTest, StartAndStopLinesPassAnyMinCode) {
  THeadlessMainThread Main;
  TRecordingLogger Log(Main);
  Log.SetMinCode(1000000);
  Log.SetActive(true);
  Log.SetActive(true); // no change, no second line
  ASSERT_EQ(1u, Log.Lines.size());
  EXPECT_EQ(LogAlwaysCode, Log.Lines[0].first);
  EXPECT_EQ(0u, Log.Lines[0].second.find("\r\n\r\n"));
  EXPECT_TRUE(EndsWith(Log.Lines[0].second, ": Start logging.\r\n"));
  Log.SetActive(false);
  ASSERT_EQ(2u, Log.Lines.size());
  EXPECT_TRUE(EndsWith(Log.Lines[1].second, ": Stop logging.\r\n"));
}

TEST(LoggerTest, EventsFromWorkersAreHandledOnTheMainThreadAndFilteredByMinCode) {
  THeadlessMainThread Main;
  TRecordingLogger Log(Main);
  Log.SetActive(true);
  Log.Lines.clear();
  Log.SetMinCode(150);
  std::vector<int> Seen;
  std::thread::id HandledOn;
  Log.OnLog = [&](TFBCustomLogger &, const TFBLoggerMsg &E) {
    Seen.push_back(E.Code);
    HandledOn = std::this_thread::get_id();
  };
  std::thread Worker([&] {
    Log.Log({.Kind = lkMessage,
             .Code = 100,
             .Source = "10.0.0.5:6725",
             .Message = "below",
             .Details = "d"});
    Log.Log(
        {.Kind = lkError, .Code = 150, .Source = "10.0.0.5:6725", .Message = "at", .Details = "d"});
  });
  Worker.join();
  EXPECT_TRUE(Seen.empty()); // nothing runs before the main loop does
  Main.ProcessMessages();
  EXPECT_EQ((std::vector<int>{100, 150}), Seen);
  EXPECT_EQ(std::this_thread::get_id(), HandledOn);
  ASSERT_EQ(1u, Log.Lines.size());
  EXPECT_EQ(150, Log.Lines[0].first);
  EXPECT_TRUE(EndsWith(Log.Lines[0].second, ": Error:  - 10.0.0.5:6725 - at - d\r\n"));
}

TEST(LoggerTest, InactiveLoggerDropsEvents) {
  THeadlessMainThread Main;
  TRecordingLogger Log(Main);
  int Fired = 0;
  Log.OnLog = [&](TFBCustomLogger &, const TFBLoggerMsg &) { ++Fired; };
  Log.Log({.Kind = lkMessage, .Code = 5, .Source = "s", .Message = "m", .Details = "d"});
  Main.ProcessMessages();
  EXPECT_EQ(0, Fired);
  EXPECT_TRUE(Log.Lines.empty());
}

TEST(LoggerTest, FormatLineHasTheKindWordOrNothing) {
  TFBLoggerMsg E;
  E.Time = NowAsDateTime();
  E.Source = "src";
  E.Message = "msg";
  E.Details = "det";
  const std::string Time = FormatLogTime(E.Time);
  const struct {
    TFBLogKind Kind;
    const char *Word;
  } Cases[] = {{lkNone, ""},
               {lkMessage, "Message: "},
               {lkWarning, "Warning: "},
               {lkError, "Error: "},
               {static_cast<TFBLogKind>(9), ""}};
  for (const auto &C : Cases) {
    E.Kind = C.Kind;
    EXPECT_EQ(Time + ": " + C.Word + " - src - msg - det", E.FormatLine())
        << static_cast<int>(C.Kind);
  }
}

TEST(LoggerTest, DateTimeCountsDaysFrom1899) {
  // 2000-01-01 00:00 is day 36526; the time part formats as midnight.
  const std::string Text = FormatLogTime(36526.0);
  EXPECT_NE(std::string::npos, Text.find("00:00:00")) << Text;
  EXPECT_GT(NowAsDateTime(), 46000.0); // after 2025
}
