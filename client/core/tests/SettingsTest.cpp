#include "client/core/Settings.h"
#include "client/core/AppPropertiesMng.h"
#include "client/core/Convert.h"
#include "testing/ExpectError.h"
#include "testing/TempDir.h"

#include "CommaLocale.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace zel::client;
using zel::platform::EIniError;
using zel::testing::Raises;
using zel::testing::ReadTextFile;
using zel::testing::TTempDir;
using zel::testing::WriteTextFile;

namespace {

void ExpectWrittenTexts() {
  TTempDir Dir;
  {
    TSettings S(Dir.File("s.ini"));
    S.Write("A", "yes", true);
    S.Write("A", "no", false);
    S.Write("A", "int", -1234567);
    S.Write("A", "big", 1234567890123LL);
    S.Write("A", "float", 1234.5);
    S.Write("A", "third", 1.0 / 3);
    S.Write("A", "money", TVariant::Currency(2.25));
    S.Write("A", "date", TVariant::Date(EncodeDate(2023, 3, 15) + EncodeTime(18, 0, 0)));
    S.Write("A", "text", "a=b;c");
  }
  EXPECT_EQ(ReadTextFile(Dir.File("s.ini")), "[A]\n"
                                             "yes=Y\n"
                                             "no=N\n"
                                             "int=-1234567\n"
                                             "big=1234567890123\n"
                                             "float=1234.5\n"
                                             "third=0.333333333333333\n"
                                             "money=2.25\n"
                                             "date=738594\n"
                                             "text=a=b;c\n");
  TSettings S(Dir.File("s.ini"));
  EXPECT_EQ(S.ReadFloat("A", "float", 0), 1234.5);
  EXPECT_EQ(S.Read("A", "date", TVariant::Date(0)), TVariant::Date(EncodeDate(2023, 3, 15)))
      << "only the day is stored; it reads back at 00:00";
  EXPECT_EQ(S.Read("A", "money", TVariant::Currency(0)), TVariant::Currency(2.25));
  EXPECT_EQ(S.ReadInteger("A", "big", 0), 1234567890123LL);
  EXPECT_EQ(S.ReadString("A", "text", ""), "a=b;c");
}

} // namespace

TEST(Settings, WrittenTexts) { ExpectWrittenTexts(); }

TEST(Settings, WrittenTextsUnderACommaDecimalLocale) {
  zel::client::testing::TCommaLocale Locale;
  ExpectWrittenTexts();
}

TEST(Settings, ReadsConvertByTheTypeOfTheDefault) {
  TTempDir Dir;
  WriteTextFile(Dir.File("s.ini"), "[S]\n"
                                   "y=y\n"
                                   "upper=Y\n"
                                   "one=1\n"
                                   "num=6\n"
                                   "bad=6x\n"
                                   "f=1.5\n"
                                   "empty=\n"
                                   "day=1\n"
                                   "notaday=abc\n");
  TSettings S(Dir.File("s.ini"));
  struct {
    const char *Key;
    TVariant Default, Expected;
  } Cases[] = {
      {"y", false, false}, // lower-case y is not yes
      {"upper", false, true},
      {"one", true, false}, // "1" is not "Y"
      {"num", 0, 6},
      {"bad", 7, 0}, // not a number: 0
      {"f", 0.0, 1.5},
      {"bad", 2.0, 0.0},
      {"missing", 42, 42}, // absent: the default
      {"missing", "dflt", "dflt"},
      {"num", "", "6"},
      {"day", TVariant::Date(5), TVariant::Date(-693593)}, // day 1 is 0001-01-01
      {"notaday", TVariant::Date(5), TVariant()},
      {"num", TVariant::Null(), "6"},
      {"empty", TVariant::Null(), TVariant()},
      {"num", TVariant(), TVariant()},
  };
  for (const auto &C : Cases)
    EXPECT_EQ(S.Read("S", C.Key, C.Default), C.Expected) << C.Key;
  EXPECT_EQ(DateToText(S.Read("S", "day", TVariant::Date(0)).AsFloat()), "0001-01-01");
  EXPECT_TRUE(YNToBool("Y"));
  EXPECT_FALSE(YNToBool("Yes"));
  EXPECT_EQ(BoolToYN(true), "Y");
  EXPECT_EQ(BoolToYN(false), "N");
}

TEST(Settings, DecimalTextReadsUnderACommaLocale) {
  zel::client::testing::TCommaLocale Locale;
  TTempDir Dir;
  WriteTextFile(Dir.File("s.ini"), "[S]\nf=1.5\n");
  TSettings S(Dir.File("s.ini"));
  EXPECT_EQ(S.ReadFloat("S", "f", 0), 1.5);
}

TEST(Settings, UnsupportedValuesAreRefusedAndNothingIsWritten) {
  TTempDir Dir;
  TSettings S(Dir.File("s.ini"));
  ASSERT_RAISES(S.Write("Sec", "Key", TVariant::Null()),
                Raises<EIniError>("Unsupported value type 0x0001 for [Sec] Key"));
  EXPECT_THROW(S.Write("Sec", "Key", TVariant()), EIniError);
  EXPECT_THROW(S.Write("Sec", "Key", "two\nlines"), EIniError);
  S.UpdateFile();
  EXPECT_FALSE(std::filesystem::exists(Dir.File("s.ini")));
}

TEST(Settings, FileIsPrivateToTheUser) {
  TTempDir Dir;
  TSettings S(Dir.File("s.ini"));
  S.Write("General", "ServerPassword", "secret");
  S.UpdateFile();
  struct stat St;
  ASSERT_EQ(stat(Dir.File("s.ini").c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 0777, 0600u);
}

namespace {

struct TAppFixture : ::testing::Test {
  TTempDir Dir;
  std::string UserDir() const { return Dir.File("user/"); }
  std::string Program() const { return Dir.File("prog/ovdesk"); }
  void SetUp() override {
    std::filesystem::create_directories(Dir.File("prog"));
    setenv("XDG_CONFIG_HOME", Dir.File("config").c_str(), 1);
  }
  void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }
};

} // namespace

TEST_F(TAppFixture, FoldersAndFileNames) {
  TOVAppPropertiesMng P(Program(), UserDir());
  const std::string Prog = Dir.File("prog/"), User = UserDir();
  EXPECT_EQ(P.BaseFolder(), User);
  EXPECT_EQ(P.SettingsFile(), User + "ovdesk.ini");
  EXPECT_EQ(P.DskFolder(), User + "Dsk/");
  EXPECT_EQ(P.ToolbarsFile(), User + "Dsk/ovdesk_toolbars_pro.dsk");
  EXPECT_EQ(P.StylesheetsFile(), User + "Dsk/ovdesk_stylesheets_pro");
  EXPECT_EQ(P.PanelsFile(), User + "Dsk/ovdesk_panels_pro.dsk");
  EXPECT_EQ(P.DskVersionFile(), User + "Dsk/ovdesk_dskversion_pro.dsk");
  EXPECT_EQ(P.HotKeyFile(), User + "Dsk/ovdesk_hotkey_pro.dsk");
  EXPECT_EQ(P.PrintPreviewFile(), User + "Dsk/ovdesk_printpreview_pro.dsk");
  EXPECT_EQ(P.BackupFolder(), User + "Backup/");
  EXPECT_EQ(P.XSLTFolder(), Prog + "XSLT/");
  EXPECT_EQ(P.SoundFolder(), Prog + "Sound/");
  EXPECT_EQ(P.HelpFile(), Prog + "Help/ovdesk.chm");
  EXPECT_EQ(P.LocalizationFolder(), Prog + "Localizations/English/");
  EXPECT_EQ(P.LanguageFileName(), "app");
  EXPECT_EQ(P.SSLKeyPath(), Prog + "Keys");
  EXPECT_EQ(P.ReminderSoundFile(), Prog + "Sound/reminder.wav");
  EXPECT_EQ(P.NotificationSoundFile(), Prog + "Sound/notification.wav");
  EXPECT_TRUE(std::filesystem::is_directory(User + "Dsk"));
  EXPECT_TRUE(std::filesystem::is_directory(User + "Backup"));
  EXPECT_TRUE(std::filesystem::is_empty(Dir.File("prog")))
      << "nothing is created beside the program";
}

TEST_F(TAppFixture, DefaultsAndTheirIniTexts) {
  TOVAppPropertiesMng P(Program(), UserDir());
  EXPECT_EQ(P.ServerHost(), "localhost");
  EXPECT_EQ(P.ServerPort(), 6725);
  EXPECT_EQ(P.LastUserID(), -1);
  EXPECT_EQ(P.CompressionLevel(), 0);
  EXPECT_EQ(P.DTRoundType(), 1);
  EXPECT_EQ(P.OverdueTaskColor(), 4629503);
  EXPECT_TRUE(P.HideInactiveStatusesInFilter());
  EXPECT_EQ(P.MaxFileSize(), 20);
  EXPECT_EQ(P.LanguageName(), "English");
  P.Save();
  const std::string Prog = Dir.File("prog/");
  EXPECT_EQ(ReadTextFile(P.SettingsFile()), "[Database]\n"
                                            "server_host=localhost\n"
                                            "server_port=6725\n"
                                            "database_id=\n"
                                            "database_name=\n"
                                            "remember2=N\n"
                                            "LastUserID=-1\n"
                                            "[Connection]\n"
                                            "ConnectTimeout=2000\n"
                                            "KeepAliveInterval=15000\n"
                                            "ReconnectTimes=20\n"
                                            "ReconnectInterval=10000\n"
                                            "MaxPartSize=65536\n"
                                            "CompressionLevel=0\n"
                                            "ExtendedStatus=N\n"
                                            "SearchHosts=\n"
                                            "SearchSubnets=N\n"
                                            "[General]\n"
                                            "SSLKeyPath=" +
                                                Prog +
                                                "Keys\n"
                                                "MinimizeToTray=N\n"
                                                "AutoStart=N\n"
                                                "RowHeight=22\n"
                                                "DTRoundType=1\n"
                                                "ReminderSoundEnable=Y\n"
                                                "ReminderSoundFile=" +
                                                Prog +
                                                "Sound/reminder.wav\n"
                                                "NotificationSoundEnable=Y\n"
                                                "NotificationSoundFile=" +
                                                Prog +
                                                "Sound/notification.wav\n"
                                                "CheckNotificationPeriod=60000\n"
                                                "CheckReminderPeriod=60000\n"
                                                "ArchiveMode=N\n"
                                                "AssigneToOwner=N\n"
                                                "HideInactiveStatusesInFilter=Y\n"
                                                "StartupMinimize=N\n"
                                                "[TaskList]\n"
                                                "HighlightOverdueTask=Y\n"
                                                "OverdueTaskColor=4629503\n"
                                                "OverdueTaskColorBefore1=0\n"
                                                "OverdueTaskColorBefore2=0\n"
                                                "DurationOverdue1=0\n"
                                                "DurationOverdue2=0\n"
                                                "HighlightTaskGroup=N\n"
                                                "TaskGroupColor=0\n"
                                                "ViewNoteAsPlainText=N\n"
                                                "[Attachment]\n"
                                                "MaxFileSize=20\n");
}

TEST_F(TAppFixture, LoadReadsTheFileAndKeepsItsSecretsAndLanguage) {
  std::filesystem::create_directories(UserDir());
  WriteTextFile(UserDir() + "ovdesk.ini",
                "[Database]\nserver_host=srv\nserver_port=7000\nremember2=Y\n"
                "[Connection]\nCompressionLevel=262\n"
                "[General]\nServerPassword=pw\nDTRoundType=2\nArchiveMode=y\n"
                "[TaskList]\nDurationOverdue1=90\nDurationOverdue2=1.5\n"
                "[Language]\nName=Deutsch\n");
  TOVAppPropertiesMng P(Program(), UserDir());
  EXPECT_EQ(P.ServerHost(), "srv");
  EXPECT_EQ(P.ServerPort(), 7000);
  EXPECT_TRUE(P.Remember());
  EXPECT_EQ(P.CompressionLevel(), 6) << "the low byte of 262";
  EXPECT_EQ(P.ServerPassword(), "pw");
  EXPECT_EQ(P.DTRoundType(), 2);
  EXPECT_FALSE(P.ArchiveMode());
  EXPECT_DOUBLE_EQ(P.DurationOverdue1(), 0.0625);
  EXPECT_EQ(P.LanguageName(), "Deutsch");
  EXPECT_EQ(P.LocalizationFolder(), Dir.File("prog/Localizations/Deutsch/"));

  P.SetDurationOverdue1(0.0625);
  P.SetDurationOverdue2(1.0 / 3);
  P.Save();
  TSettings S(P.SettingsFile());
  EXPECT_EQ(S.ReadString("TaskList", "DurationOverdue1", ""), "90");
  EXPECT_EQ(S.ReadString("TaskList", "DurationOverdue2", ""), "480");
  EXPECT_EQ(S.ReadString("General", "ServerPassword", ""), "pw") << "kept as it was, never written";
  EXPECT_EQ(S.ReadString("Language", "Name", ""), "Deutsch");
}

TEST_F(TAppFixture, ChangeBracketAnnouncesOnce) {
  TOVAppPropertiesMng P(Program(), UserDir());
  int Calls = 0;
  P.OnChange = [&](TOVAppPropertiesMng &Sender) {
    EXPECT_EQ(&Sender, &P);
    ++Calls;
    Sender.SetRowHeight(Sender.RowHeight() + 1); // raises no further call
  };
  P.SetArchiveMode(true);
  EXPECT_EQ(Calls, 1) << "outside a bracket a change announces at once";
  P.SetArchiveMode(true);
  P.SetAssigneToOwner(true);
  EXPECT_EQ(Calls, 1) << "an unchanged value and an unannounced option say nothing";
  P.BeginUpdate();
  P.SetHighlightTaskGroup(true);
  P.SetTaskGroupColor(255);
  EXPECT_EQ(Calls, 1);
  P.EndUpdate();
  EXPECT_EQ(Calls, 2);
  P.BeginUpdate();
  P.EndUpdate();
  EXPECT_EQ(Calls, 2) << "a bracket without a change announces nothing";
}

TEST_F(TAppFixture, DskVersion) {
  TOVAppPropertiesMng P(Program(), UserDir());
  EXPECT_EQ(P.ReadDskVersion(), -1);
  P.WriteDskVersion();
  EXPECT_EQ(P.ReadDskVersion(), 46);
  EXPECT_EQ(ReadTextFile(P.DskVersionFile()), "[General]\nVersion=46\n");
}

TEST_F(TAppFixture, AutoStartEntryFollowsTheOption) {
  TOVAppPropertiesMng P(Program(), UserDir());
  const std::string Entry = Dir.File("config/autostart/Orvane Professional.desktop");
  P.Save();
  EXPECT_FALSE(std::filesystem::exists(Dir.File("config")))
      << "no entry and nothing to remove: untouched";
  P.SetAutoStart(true);
  P.Save();
  EXPECT_NE(ReadTextFile(Entry).find("Exec=\"" + Program() + "\"\n"), std::string::npos);
  P.SetAutoStart(false);
  P.Save();
  EXPECT_FALSE(std::filesystem::exists(Entry));
}
