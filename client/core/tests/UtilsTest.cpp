#include "client/core/Utils.h"
#include "client/core/AppConst.h"
#include "client/core/Convert.h"
#include "testing/ExpectError.h"
#include "testing/TempDir.h"

#include "CommaLocale.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

using namespace zel::client;
using zel::testing::Raises;
using zel::testing::ReadTextFile;
using zel::testing::TTempDir;
using zel::testing::WriteTextFile;

namespace {
const double Minute = 1.0 / 1440, Hour = 1.0 / 24;

void ExpectDurations() {
  const double Ms = 1.0 / 86400000;
  struct {
    int Style;
    double Value;
    const char *Text;
  } Cases[] = {
      {0, 1 + 2 * Hour + 5 * Minute, "1d 2h 5m"},
      {0, 3 * Hour, " 3h"},
      {0, 0, ""},
      {0, -0.5, "- 12h"},
      {0, Hour, " 1h"},
      {0, 2.0, "2d"},
      {0, 5 * Minute + 59.0 / 86400, " 5m"}, // seconds dropped
      {0, 1 - Ms / 3, "1d"},                 // a fraction of a millisecond short of a day
      {1, 1 + 2 * Hour + 5 * Minute, "26h 5m"},
      {1, 3 * Hour, "3h 0m"},
      {1, 0, "0h 0m"},
      {1, -(Hour + Minute), "-1h 1m"},
      {2, 1 + 23 * Hour + 45 * Minute, "2d 0h"},
      {2, 2 * Hour + 20 * Minute, "0d 2h"},
      {2, -(3 * Hour), "-0d 3h"},
      {3, 1.0, ""},
      {7, -1.0, "-"},
  };
  for (const auto &C : Cases)
    EXPECT_EQ(FormatDuration(C.Style, C.Value), C.Text) << C.Style << " " << C.Value;
}
} // namespace

TEST(Utils, DurationTexts) { ExpectDurations(); }

TEST(Utils, DurationTextsUnderACommaDecimalLocale) {
  zel::client::testing::TCommaLocale Locale;
  ExpectDurations();
}

TEST(Utils, CommandLineParameterIgnoresCaseOfThePrefix) {
  std::vector<std::string> Args{"/opt/ovdesk", "/PORT=7000", "/HOST=Server1", "/host=other"};
  EXPECT_EQ(GetCmdLineParam(Args, "/host="), "Server1");
  EXPECT_EQ(GetCmdLineParam(Args, "/port="), "7000");
  EXPECT_EQ(GetCmdLineParam(Args, "/dbname="), "");
  EXPECT_EQ(GetCmdLineParam(Args, "/opt"), "/ovdesk") << "index 0 is examined too";
  std::vector<std::string> Own = GetCmdLineArgs();
  ASSERT_FALSE(Own.empty());
  EXPECT_NE(Own[0].find("zel_client_core_tests"), std::string::npos);
  EXPECT_EQ(GetCmdLineParam("--gtest_filter="), GetCmdLineParam(Own, "--gtest_filter="));
}

TEST(Utils, IdentifierLists) {
  TIDList L{99};
  ParseIDList("3,5;;7,", L);
  EXPECT_EQ(L, (TIDList{3, 5, 7}));
  ParseIDList("", L);
  EXPECT_TRUE(L.empty());
  ParseIDList("-4;2147483647", L);
  EXPECT_EQ(L, (TIDList{-4, 2147483647}));
  for (const char *Bad : {"3, 5", "1 2", "x", "2147483648", "1.5"})
    EXPECT_THROW(ParseIDList(Bad, L), EConvertError) << Bad;

  EXPECT_EQ(IDListToText({3, -5, 7}), "3,-5,7");
  EXPECT_EQ(IDListToText({}), "");
  EXPECT_EQ(MapKeysToText(std::map<std::int32_t, int>{{9, 0}, {2, 0}, {5, 0}}), "2,5,9");

  TIDList Target{1, 2};
  AppendMissingIDs({2, 3, 3, 4}, Target);
  EXPECT_EQ(Target, (TIDList{1, 2, 3, 4}));
  RemoveIDs({2, 4, 8}, Target);
  EXPECT_EQ(Target, (TIDList{1, 3}));
}

TEST(Utils, IdentifierListsInBase64) {
  struct {
    TIDList IDs;
    const char *Text;
  } Cases[] = {
      {{}, "AAAAAA=="},
      {{1}, "AQAAAAEAAAA="},
      {{3, 5, 7}, "AwAAAAMAAAAFAAAABwAAAA=="},
      {{-1, 256}, "AgAAAP////8AAQAA"},
  };
  for (const auto &C : Cases) {
    EXPECT_EQ(IDListToBase64(C.IDs), C.Text);
    TIDList Back{42};
    EXPECT_EQ(Base64ToIDList(C.Text, Back), !C.IDs.empty());
    EXPECT_EQ(Back, C.IDs);
  }
  TIDList L{1};
  EXPECT_FALSE(Base64ToIDList("", L));
  EXPECT_TRUE(L.empty());
  EXPECT_TRUE(Base64ToIDList("AQAA\r\nAAEAAAA=", L)) << "line breaks are skipped";
  ASSERT_RAISES(Base64ToIDList("BQAAAAEAAAA=", L), // count 5, one id
                Raises<EConvertError>("Invalid stream size."));
  EXPECT_THROW(Base64ToIDList("/////w==", L), EConvertError) << "a negative count";
  EXPECT_THROW(Base64ToIDList("AQA", L), EConvertError);
  EXPECT_THROW(Base64ToIDList("AQ*AAAEAAAA=", L), EConvertError);
  EXPECT_EQ(DecodeBase64(EncodeBase64(std::string("\0\xFF\x10z", 4))),
            std::string("\0\xFF\x10z", 4));
}

TEST(Utils, ShortenText) {
  struct {
    const char *Text;
    int MaxLen;
    const char *Out;
  } Cases[] = {
      {"abcdefgh", 10, "abcdefg..."},
      {"abc", 10, "abc"},
      {"  abcdefgh \t", 3, "abcdefgh"},
      {"abcdefg", 10, "abcdefg"},
      {"\x01 abcdefgh \n", 4, "a..."},
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 6, "\xC3\xA9\xC3\xA9\xC3\xA9..."}, // whole characters
      {"\xC3\xA9\xC3\xA9\xC3\xA9", 6, "\xC3\xA9\xC3\xA9\xC3\xA9"},
  };
  for (const auto &C : Cases)
    EXPECT_EQ(ShortenText(C.Text, C.MaxLen), C.Out) << C.Text;
}

TEST(Utils, SplitText) {
  std::vector<std::string> L{"old"};
  SplitText(",a, b;;c,", ",;", L);
  EXPECT_EQ(L, (std::vector<std::string>{"a", " b", "c"}));
  SplitText("", ",", L);
  EXPECT_TRUE(L.empty());
}

TEST(Utils, PrioritiesAndTheirNames) {
  struct {
    int Value, Index;
    const char *Name;
  } Cases[] = {{100, 0, "Lowest"},  {300, 1, "Low"},     {500, 2, "Normal"}, {700, 3, "High"},
               {900, 4, "Highest"}, {1000, 5, "Urgent"}, {400, -1, ""},      {0, -1, ""}};
  for (const auto &C : Cases) {
    EXPECT_EQ(PriorityToIndex(C.Value), C.Index) << C.Value;
    EXPECT_EQ(PriorityToText(C.Value), C.Name) << C.Value;
  }
}

TEST(Utils, VocabulariesInTheirIndexOrder) {
  LoadVocabularies();
  const TVocabularies &V = Vocabularies();
  EXPECT_EQ(V.RelativePeriodsA.size(), 12u);
  EXPECT_EQ(V.RelativePeriodsA[0], "Last Year");
  EXPECT_EQ(V.RelativePeriodsA[11], "Tomorrow");
  EXPECT_EQ(V.RelativePeriodsB[0], "Yesterday");
  EXPECT_EQ(V.RelativePeriodsB[11], "Next Year");
  EXPECT_EQ(V.Comparisons,
            (std::vector<std::string>{"equal", "doesn't equal", "less", "less or equal", "greater",
                                      "greater or equal"}));
  EXPECT_EQ(V.SummaryKinds,
            (std::vector<std::string>{"None", "Sum", "Min", "Max", "Count", "Average"}));
  EXPECT_EQ(V.SummaryNames, (std::vector<std::string>{"Count", "Sum", "Average", "Min", "Max"}));
  EXPECT_EQ(TaskLogFieldKeys[2], std::string("id_parent"));
  EXPECT_EQ(TaskLogFieldCaption("id_parent"), "Task group");
  EXPECT_EQ(TaskLogFieldCaption("_global_"), "General");
  EXPECT_EQ(TaskLogFieldCaption("mail"), "Mail");
  EXPECT_EQ(TaskLogFieldCaption("cf_12"), "");
}

TEST(Utils, FileSizeAndRecursiveSearchWithoutFollowingFolderLinks) {
  TTempDir Dir;
  namespace fs = std::filesystem;
  WriteTextFile(Dir.File("a.xslt"), "12345");
  WriteTextFile(Dir.File("b.txt"), "");
  fs::create_directories(Dir.File("sub/deeper"));
  fs::create_directories(Dir.File(".hidden"));
  WriteTextFile(Dir.File("sub/c.XSLT"), "");
  WriteTextFile(Dir.File("sub/deeper/d.xslt"), "");
  WriteTextFile(Dir.File(".hidden/e.xslt"), "");
  fs::create_directory_symlink(Dir.File("sub"), Dir.File("loop"));
  fs::create_symlink(Dir.File("a.xslt"), Dir.File("link.xslt"));

  EXPECT_EQ(GetFileSizeByName(Dir.File("a.xslt")), 5);
  EXPECT_EQ(GetFileSizeByName(Dir.File("b.txt")), 0);
  EXPECT_EQ(GetFileSizeByName(Dir.File("none")), -1);
  EXPECT_EQ(GetFileSizeByName(Dir.File("sub")), -1);

  std::vector<std::string> Found{"kept"};
  std::string Folder = Dir.Path();
  Folder.pop_back(); // the trailing separator is added when missing
  FindFilesRecursive(Found, Folder, "*.xslt");
  ASSERT_EQ(Found.front(), "kept");
  std::vector<std::string> Files(Found.begin() + 1, Found.end());
  std::sort(Files.begin(), Files.end());
  EXPECT_EQ(Files,
            (std::vector<std::string>{Dir.File("a.xslt"), Dir.File("link.xslt"),
                                      Dir.File("sub/c.XSLT"), Dir.File("sub/deeper/d.xslt")}));
  // Depth first: a folder's own files come before those of its subfolders.
  auto Pos = [&](const std::string &F) {
    return std::find(Found.begin(), Found.end(), F) - Found.begin();
  };
  EXPECT_LT(Pos(Dir.File("sub/c.XSLT")), Pos(Dir.File("sub/deeper/d.xslt")));
  EXPECT_LT(Pos(Dir.File("a.xslt")), Pos(Dir.File("sub/c.XSLT")));

  Found.clear();
  FindFilesRecursive(Found, Dir.Path(), "*.*");
  EXPECT_EQ(Found.size(), 5u) << "every file but those of the hidden folder";
}

TEST(Utils, AutoRunEntries) {
  TTempDir Dir;
  setenv("XDG_CONFIG_HOME", Dir.Path().c_str(), 1);
  EXPECT_EQ(AutoRunFolder(), Dir.Path() + "autostart/");
  EXPECT_FALSE(IsAutoRun("Orvane Professional"));
  RemoveAutoRun("Orvane Professional"); // absent: nothing
  const std::string Exec = QuoteExecPath("/opt/my \"apps\"/ov$desk");
  EXPECT_EQ(Exec, "\"/opt/my \\\\\"apps\\\\\"/ov\\\\$desk\"");
  SetAutoRun("Orvane Professional", Exec);
  EXPECT_TRUE(IsAutoRun("Orvane Professional"));
  std::string Entry = ReadTextFile(Dir.File("autostart/Orvane Professional.desktop"));
  EXPECT_NE(Entry.find("[Desktop Entry]\n"), std::string::npos);
  EXPECT_NE(Entry.find("\nExec=" + Exec + "\n"), std::string::npos);
  RemoveAutoRun("Orvane Professional");
  EXPECT_FALSE(IsAutoRun("Orvane Professional"));
  EXPECT_THROW(SetAutoRun("../x", "y"), std::runtime_error);
  EXPECT_THROW(SetAutoRun("x", "a\nb"), std::runtime_error);
  unsetenv("XDG_CONFIG_HOME");
}

TEST(Utils, DateTimeTextUsesTheUsersFormat) {
  std::string T = DateTimeToText(EncodeDate(2023, 3, 15) + EncodeTime(12, 30, 5));
  EXPECT_NE(T.find("23"), std::string::npos) << T;
  EXPECT_NE(T.find(' '), std::string::npos) << T;
  EXPECT_NE(T.find("30"), std::string::npos) << T;
}
