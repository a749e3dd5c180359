#include "service/ServiceLog.h"

#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <vector>

using namespace zel;
using namespace zel::service;
using zel::testing::ReadTextFile;
using zel::testing::TTempDir;

namespace {

std::vector<std::string> Lines(const std::string &Text) {
  std::vector<std::string> Out;
  size_t Start = 0;
  for (;;) {
    const auto End = Text.find("\r\n", Start);
    if (End == std::string::npos)
      break;
    Out.push_back(Text.substr(Start, End - Start));
    Start = End + 2;
  }
  EXPECT_EQ(Start, Text.size()) << "text after the last CR LF";
  return Out;
}

bool EndsWith(const std::string &S, const std::string &Tail) {
  return S.size() >= Tail.size() && S.compare(S.size() - Tail.size(), Tail.size(), Tail) == 0;
}

class ServiceLogTest : public ::testing::Test {
protected:
  TTempDir Dir;
  protocol::THeadlessMainThread Main;
};

} // namespace

TEST_F(ServiceLogTest, DefaultLevelWritesLoginsConnectsAndErrorsOnlyButAlwaysStartAndStop) {
  const std::string File = Dir.File("BridgeServer.log");
  {
    TFBLoggerFile Log(Main);
    EXPECT_EQ(Log.MinCode(), 150);
    Log.SetLogFileName(File);
    Log.SetActive(true);
    ASSERT_TRUE(Log.GetActive());
    const struct {
      int Code;
      bool Written;
    } Cases[] = {{0, false},  {100, false}, {101, false}, {149, false}, {150, true},  {151, true},
                 {152, true}, {153, true},  {200, true},  {201, true},  {99999, true}};
    for (const auto &C : Cases)
      Log.Log({.Kind = protocol::lkMessage,
               .Code = C.Code,
               .Source = "10.0.0.5:5001",
               .Message = "code " + std::to_string(C.Code)});
    Main.ProcessMessages();
    const std::string Text = ReadTextFile(File);
    for (const auto &C : Cases)
      EXPECT_EQ(Text.find("code " + std::to_string(C.Code) + " ") != std::string::npos, C.Written)
          << C.Code;
    Log.SetActive(false);
    EXPECT_FALSE(Log.GetActive());
  }
  const auto L = Lines(ReadTextFile(File));
  ASSERT_GE(L.size(), 4u);
  EXPECT_EQ(L[0], "");
  EXPECT_EQ(L[1], "");
  EXPECT_TRUE(EndsWith(L[2], ": Start logging.")) << L[2];
  EXPECT_TRUE(EndsWith(L.back(), ": Stop logging.")) << L.back();
}

TEST_F(ServiceLogTest, LineLayoutIsTimeKindSourceMessageDetail) {
  const std::string File = Dir.File("x.log");
  TFBLoggerFile Log(Main);
  Log.SetMinCode(0);
  Log.SetLogFileName(File);
  Log.SetActive(true);
  Log.Log({.Kind = protocol::lkMessage,
           .Code = 150,
           .Source = "127.0.0.1:40000",
           .Message = "Login to database 'Main' success"});
  Log.Log({.Kind = protocol::lkWarning,
           .Source = "Server activate",
           .Message = "Warned",
           .Details = "some detail"});
  Log.Log({.Kind = protocol::lkError,
           .Code = 99999,
           .Source = "MailSender",
           .Message = "Failed",
           .Details = "why"});
  Log.Log({.Source = "Src", .Message = "No kind"});
  Main.ProcessMessages();
  const auto L = Lines(ReadTextFile(File));
  ASSERT_EQ(L.size(), 7u);
  const std::string Time = "[^:]+:[^:]+:[^:]+"; // date "-" time, with its own colons
  const auto Matches = [&](const std::string &Line, const std::string &Rest) {
    return std::regex_match(Line, std::regex(Time + Rest));
  };
  EXPECT_TRUE(
      Matches(L[3], ": Message:  - 127\\.0\\.0\\.1:40000 - Login to database 'Main' success - "))
      << L[3];
  EXPECT_TRUE(Matches(L[4], ": Warning:  - Server activate - Warned - some detail")) << L[4];
  EXPECT_TRUE(Matches(L[5], ": Error:  - MailSender - Failed - why")) << L[5];
  EXPECT_TRUE(Matches(L[6], ":  - Src - No kind - ")) << L[6];
}

TEST_F(ServiceLogTest, MissingFoldersAreCreatedAndAnExistingFileIsAppendedTo) {
  const std::string File = Dir.File("a/b/c/BridgeServer.log");
  {
    TFBLoggerFile Log(Main);
    Log.SetLogFileName(File);
    Log.SetActive(true);
    ASSERT_TRUE(Log.GetActive());
    Log.Log({.Kind = protocol::lkMessage, .Code = 200, .Source = "s", .Message = "first run"});
    Main.ProcessMessages();
  }
  {
    TFBLoggerFile Log(Main);
    Log.SetLogFileName(File);
    Log.SetActive(true);
    Log.Log({.Kind = protocol::lkMessage, .Code = 200, .Source = "s", .Message = "second run"});
    Main.ProcessMessages();
  }
  const std::string Text = ReadTextFile(File);
  const auto First = Text.find("first run");
  const auto Second = Text.find("second run");
  ASSERT_NE(First, std::string::npos);
  ASSERT_NE(Second, std::string::npos);
  EXPECT_LT(First, Second);
  EXPECT_EQ(Lines(Text).size(), 10u); // two runs of: 2 blank, start, line, stop
}

TEST_F(ServiceLogTest, AFileThatCannotBeOpenedOrIsHeldByAnotherWriterLeavesTheLoggerInactive) {
  ::mkdir(Dir.File("dir.log").c_str(), 0755);
  TFBLoggerFile OnDir(Main);
  OnDir.SetLogFileName(Dir.File("dir.log"));
  OnDir.SetActive(true);
  EXPECT_FALSE(OnDir.GetActive());
  OnDir.Log({.Kind = protocol::lkError,
             .Code = 99999,
             .Source = "s",
             .Message = "lost"}); // no file: nothing happens
  Main.ProcessMessages();

  const std::string File = Dir.File("BridgeServer.log");
  TFBLoggerFile First(Main);
  First.SetLogFileName(File);
  First.SetActive(true);
  ASSERT_TRUE(First.GetActive());
  TFBLoggerFile Second(Main);
  Second.SetLogFileName(File);
  Second.SetActive(true);
  EXPECT_FALSE(Second.GetActive());
  Second.Log({.Kind = protocol::lkError,
              .Code = 99999,
              .Source = "s",
              .Message = "from the second writer"});
  Main.ProcessMessages();
  EXPECT_EQ(ReadTextFile(File).find("second writer"), std::string::npos);
}

TEST_F(ServiceLogTest, RenamingAnActiveLogStopsTheOldFileAndStartsTheNewOne) {
  TFBLoggerFile Log(Main);
  Log.SetLogFileName(Dir.File("old.log"));
  Log.SetActive(true);
  Log.SetLogFileName(Dir.File("new.log"));
  EXPECT_TRUE(Log.GetActive());
  Log.Log({.Kind = protocol::lkMessage, .Code = 200, .Source = "s", .Message = "after rename"});
  Main.ProcessMessages();
  const auto Old = Lines(ReadTextFile(Dir.File("old.log")));
  ASSERT_FALSE(Old.empty());
  EXPECT_TRUE(EndsWith(Old.back(), ": Stop logging."));
  const std::string New = ReadTextFile(Dir.File("new.log"));
  EXPECT_NE(New.find("Start logging."), std::string::npos);
  EXPECT_NE(New.find("after rename"), std::string::npos);
}

TEST_F(ServiceLogTest, OnLogSeesEveryEventWhateverItsCode) {
  TFBLoggerFile Log(Main);
  Log.SetLogFileName(Dir.File("x.log"));
  std::vector<int> Seen;
  Log.OnLog = [&](protocol::TFBCustomLogger &, const protocol::TFBLoggerMsg &E) {
    Seen.push_back(E.Code);
  };
  Log.SetActive(true);
  Log.Log({.Kind = protocol::lkMessage, .Source = "s", .Message = "trace"});
  Log.Log({.Kind = protocol::lkMessage, .Code = 100, .Source = "s", .Message = "read"});
  Log.Log({.Kind = protocol::lkMessage, .Code = 150, .Source = "s", .Message = "login"});
  Main.ProcessMessages();
  EXPECT_EQ(Seen, (std::vector<int>{0, 100, 150}));
  EXPECT_EQ(ReadTextFile(Dir.File("x.log")).find("trace"), std::string::npos);
}
