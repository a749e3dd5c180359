#include "dbkeeper/DbKeeperMain.h"
#include "platform/DataFolders.h"
#include "platform/IniFile.h"
#include "platform/Text.h"
#include "protocol/CommandBodies.h"
#include "testing/service/TestInstalledService.h"

#include <gtest/gtest.h>

#include <sstream>

namespace zel::dbkeeper {
namespace {

using testing::TTestInstalledService;

// The service's mail settings as an administrator left them in its file.
void WriteMailSettings(TTestInstalledService &Service, int DispatchPeriodMs, bool Active) {
  platform::TIniFile Ini(Service.SettingsFile());
  Ini.WriteString("SmtpProps", "Host", "mail.example.org");
  Ini.WriteInteger("SmtpProps", "DispatchPeriod", DispatchPeriodMs);
  Ini.WriteBool("SmtpProps", "Active", Active);
  Ini.UpdateFile(0600);
}

TEST(DbKeeperMain, LoadsTheMailSettingsAndRunsTheRegistryCommandsOnTheService) {
  TTestInstalledService Service("pw");
  WriteMailSettings(Service, 120000, true);
  Service.Start();

  protocol::THeadlessMainThread Main;
  std::ostringstream Err;
  TStreamUI UI(Err, false);
  {
    TDbKeeperMain K(Main, UI, Service.DataDir());
    ASSERT_TRUE(K.ConnectAndLoad()) << Err.str();
    EXPECT_EQ(K.SmtpProperties.Host, "mail.example.org");
    EXPECT_EQ(K.SmtpDispatchPeriod, 120000);
    EXPECT_EQ(K.SmtpActive, 1);

    protocol::TFBBridgeClient &C = K.Client();
    protocol::TRegisterRequest Reg;
    Reg.Name = "Extra";
    Reg.Path = Service.DataDir() + "extra.fdb";
    Reg.Blocked = true; // not opened: no connection test
    const std::string ID = C.RegisterDatabase(Reg);
    ASSERT_GE(C.IndexOfDatabaseID(platform::LowerAscii(ID)), 0);
    EXPECT_EQ(C.DatabaseByID(ID).Name, "Extra");

    protocol::TRegEditRequest Edit;
    Edit.DatabaseID = ID;
    Edit.Name = "Renamed";
    Edit.Path = Reg.Path;
    Edit.Blocked = true;
    C.EditDatabase(Edit);
    EXPECT_EQ(C.DatabaseByID(ID).Name, "Renamed");

    C.UnregisterDatabase(ID);
    EXPECT_EQ(C.IndexOfDatabaseID(ID), -1);
    EXPECT_FALSE(C.DatabaseByName("Renamed"));
    EXPECT_THROW(C.UnregisterDatabase(ID), protocol::EFBException);

    protocol::TSetDefParamRequest Defaults;
    Defaults.Path = Service.DataDir() + "Databases/";
    Defaults.User = "SYSDBA";
    Defaults.Language = ""; // travels as the empty text
    C.SetDefaultParams(Defaults);
    EXPECT_EQ(C.GetDefaultDBPath(), Defaults.Path);
    EXPECT_EQ(C.GetDefaultDBLanguage(), "");
  }
  Main.Shutdown();
}

TEST(DbKeeperMain, AppliedPagesReachTheServiceAndSendingOffKeepsTheMinutes) {
  TTestInstalledService Service("pw");
  WriteMailSettings(Service, 90000, false);
  Service.Start();

  protocol::THeadlessMainThread Main;
  std::ostringstream Err;
  TStreamUI UI(Err, false);
  {
    TDbKeeperMain K(Main, UI, Service.DataDir());
    ASSERT_TRUE(K.ConnectAndLoad()) << Err.str();
    TKeeperSettings S = K.CurrentSettings();
    EXPECT_FALSE(S.SmtpEnabled);
    EXPECT_EQ(S.DispatchMinutes, 2);
    EXPECT_TRUE(S.DefUsername.empty());
    S.DefHost = "dbhost";
    S.DefDBPath = Service.DataDir() + "New/";
    S.DefLanguage = "DE";
    S.SmtpHost = ""; // not checked, stored as it stands
    ASSERT_EQ(ValidateSettings(S), std::nullopt);
    K.ApplySettings(S);

    // a second connection sees what the service stored
    TDbKeeperMain Again(Main, UI, Service.DataDir());
    ASSERT_TRUE(Again.ConnectAndLoad()) << Err.str();
    const TKeeperSettings Stored = Again.CurrentSettings();
    EXPECT_EQ(Stored.DefHost, "dbhost");
    EXPECT_EQ(Stored.DefDBPath, S.DefDBPath);
    EXPECT_EQ(Stored.DefLanguage, "DE");
    EXPECT_EQ(Again.SmtpDispatchPeriod, 90000);
    EXPECT_EQ(Again.SmtpActive, 0);
    EXPECT_EQ(Again.SmtpProperties.Host, "");
  }
  Main.Shutdown();
}

TEST(DbKeeperMain, LanguageFolderPrefersTheOneAboveTheProgram) {
  zel::testing::TTempDir Dir;
  const std::string Program = Dir.File("bin/");
  EXPECT_EQ(LanguageFolder(Program, "German"), Program + "Localizations/German/");
  ASSERT_TRUE(platform::ForceDirectories(Dir.File("Localizations/German")));
  ASSERT_TRUE(platform::ForceDirectories(Program));
  zel::testing::WriteTextFile(Dir.File("Localizations/German/dbkeeper.lng"), "x");
  EXPECT_EQ(LanguageFolder(Program, "German"), Program + "../Localizations/German/");
  // the interface language comes from the service's settings file
  EXPECT_EQ(ReadInterfaceLanguage(Dir.Path()), "English");
  platform::TIniFile Ini(Dir.File("DBRegInfo.ini"));
  Ini.WriteString("Language", "Name", "German");
  Ini.UpdateFile(0600);
  EXPECT_EQ(ReadInterfaceLanguage(Dir.Path()), "German");
}

} // namespace
} // namespace zel::dbkeeper
