#include "platform/IniFile.h"
#include "testing/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace zel::platform;
using zel::testing::ReadTextFile;
using zel::testing::TTempDir;
using zel::testing::WriteTextFile;

namespace {

const char *const Sample = "; service settings\n"
                           "[Common]\n"
                           "Port=6725\n"
                           "AppPath=\n"
                           "\n"
                           "[{6F1D-A}]\n"
                           "Name=Sales\n"
                           "this line is not an entry\n"
                           "=no key here\n"
                           "Path=/data/sales.fdb\n"
                           "[Unknown]\n"
                           "Extra = kept\n";

} // namespace

TEST(IniFile, FindsSectionsAndKeysWithoutRegardToCase) {
  TIniFile Ini;
  Ini.SetText(Sample);
  EXPECT_EQ(Ini.ReadString("COMMON", "port", "x"), "6725");
  EXPECT_EQ(Ini.ReadInteger("common", "PORT", 0), 6725);
  EXPECT_EQ(Ini.ReadString("{6f1d-a}", "NAME", ""), "Sales");
  EXPECT_EQ(Ini.ReadString("unknown", "extra", ""), " kept");
  EXPECT_EQ(Ini.ReadString("Common", "Missing", "dflt"), "dflt");
  EXPECT_TRUE(Ini.ValueExists("common", "apppath"));
  EXPECT_EQ(Ini.ReadString("Common", "AppPath", "dflt"), "");
  EXPECT_EQ(Ini.ReadSections(), (std::vector<std::string>{"Common", "{6F1D-A}", "Unknown"}));
  EXPECT_EQ(Ini.ReadSection("{6F1D-A}"), (std::vector<std::string>{"Name", "Path"}));
}

TEST(IniFile, UnreadableLinesCommentsAndUnknownEntriesSurviveASave) {
  TTempDir Dir;
  WriteTextFile(Dir.File("a.ini"), Sample);
  {
    TIniFile Ini(Dir.File("a.ini"));
    Ini.WriteString("common", "port", "7000");
    Ini.WriteString("New", "Key", "v");
    Ini.UpdateFile();
  }
  std::string Expected = Sample;
  Expected.replace(Expected.find("Port=6725"), 9, "Port=7000");
  Expected += "[New]\nKey=v\n";
  EXPECT_EQ(ReadTextFile(Dir.File("a.ini")), Expected);

  TIniFile Again(Dir.File("a.ini"));
  EXPECT_EQ(Again.ReadString("{6F1D-A}", "Path", ""), "/data/sales.fdb");
  EXPECT_EQ(Again.ReadString("Unknown", "Extra", ""), " kept");
}

TEST(IniFile, NewKeyGoesBeforeTrailingBlankLines) {
  TIniFile Ini;
  Ini.SetText("[A]\nx=1\n\n[B]\ny=2\n");
  Ini.WriteString("a", "z", "3");
  EXPECT_EQ(Ini.GetText(), "[A]\nx=1\nz=3\n\n[B]\ny=2\n");
}

TEST(IniFile, RefusesLineBreaksAndBadNames) {
  TIniFile Ini;
  struct Case {
    std::string Section, Key, Value;
  };
  for (const Case &C : std::vector<Case>{{"S", "K", "a\rb"},
                                         {"S", "K", "a\nb"},
                                         {"S\n", "K", "v"},
                                         {"S", "K\r", "v"},
                                         {"S", "", "v"},
                                         {"S", "a=b", "v"},
                                         {"S]", "K", "v"}}) {
    EXPECT_THROW(Ini.WriteString(C.Section, C.Key, C.Value), EIniError) << C.Key << C.Value;
  }
  EXPECT_FALSE(Ini.SectionExists("S"));
}

TEST(IniFile, TypedValues) {
  TIniFile Ini;
  Ini.SetText("[T]\nb1=1\nb0=0\nbx=yes\nneg=-12\nbig=99999999999\nbad=12abc\nplus=+5\n");
  EXPECT_TRUE(Ini.ReadBool("T", "b1", false));
  EXPECT_FALSE(Ini.ReadBool("T", "b0", true));
  EXPECT_TRUE(Ini.ReadBool("T", "bx", true));
  EXPECT_FALSE(Ini.ReadBool("T", "absent", false));
  EXPECT_EQ(Ini.ReadInteger("T", "neg", 0), -12);
  EXPECT_EQ(Ini.ReadInteger("T", "big", 0), 99999999999LL);
  EXPECT_EQ(Ini.ReadInteger("T", "bad", 7), 7);
  EXPECT_EQ(Ini.ReadInteger("T", "plus", 0), 5);
  Ini.WriteBool("T", "w", true);
  EXPECT_EQ(Ini.ReadString("T", "w", ""), "1");
}

TEST(IniFile, DeleteKeyAndEraseSection) {
  TIniFile Ini;
  Ini.SetText("[A]\nx=1\ny=2\n[B]\nz=3\n[a]\nw=4\n");
  Ini.DeleteKey("A", "X");
  Ini.EraseSection("a");
  EXPECT_EQ(Ini.GetText(), "[B]\nz=3\n");
}

TEST(IniFile, CrLfFileAndBomAreRead) {
  TIniFile Ini;
  Ini.SetText("\xEF\xBB\xBF[A]\r\nx=1\r\n");
  EXPECT_EQ(Ini.ReadString("A", "x", ""), "1");
  EXPECT_EQ(Ini.GetText(), "\xEF\xBB\xBF[A]\nx=1\n");
}

TEST(IniFile, SaveIsAtomicWithTheGivenModeAndLeavesNoTemporaryFile) {
  TTempDir Dir;
  TIniFile Ini(Dir.File("secret.ini"));
  Ini.WriteString("S", "Password", "x");
  Ini.UpdateFile(0600);
  struct stat St {};
  ASSERT_EQ(stat(Dir.File("secret.ini").c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 0777, 0600u);
  Ini.UpdateFile(0644);
  ASSERT_EQ(stat(Dir.File("secret.ini").c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 0777, 0644u);
  int Files = 0;
  for ([[maybe_unused]] auto &E : std::filesystem::directory_iterator(Dir.Path()))
    ++Files;
  EXPECT_EQ(Files, 1);
}

TEST(IniFile, FailedSaveKeepsTheOldFile) {
  TTempDir Dir;
  WriteTextFile(Dir.File("a.ini"), "[A]\nx=1\n");
  TIniFile Ini(Dir.File("a.ini"));
  Ini.WriteString("A", "x", "2");
  EXPECT_THROW(Ini.SaveToFile(Dir.File("no/such/folder/a.ini")), EIniError);
  EXPECT_EQ(ReadTextFile(Dir.File("a.ini")), "[A]\nx=1\n");
}

TEST(IniFile, MissingFileIsEmpty) {
  TTempDir Dir;
  TIniFile Ini(Dir.File("none.ini"));
  EXPECT_TRUE(Ini.ReadSections().empty());
  EXPECT_EQ(Ini.GetText(), "");
}
