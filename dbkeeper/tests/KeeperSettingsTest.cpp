#include "dbkeeper/KeeperSettings.h"
#include "protocol/Arch.h"

#include <gtest/gtest.h>

namespace zel::dbkeeper {
namespace {

using protocol::satLogin;
using protocol::satLoginTLS;
using protocol::satNone;

TKeeperSettings Filled() {
  TKeeperSettings S;
  S.DefHost = "dbhost";
  S.DefDBPath = "/var/db/";
  S.SmtpEnabled = true;
  S.SmtpHost = "mail.example.org";
  S.SmtpSenderName = "Keeper";
  S.SmtpSenderEMail = "keeper@example.org";
  S.SmtpType = satLogin;
  S.SmtpUser = "u";
  S.SmtpPassword = "p";
  return S;
}

TEST(KeeperSettings, ValidationStopsAtTheFirstEmptyFieldInPageOrder) {
  struct TCase {
    const char *Name;
    void (*Change)(TKeeperSettings &);
    std::optional<TSettingsProblem> Expected;
  };
  const TCase Cases[] = {
      {"all filled", [](TKeeperSettings &) {}, std::nullopt},
      {"general host first",
       [](TKeeperSettings &S) {
         S.DefHost.clear();
         S.SmtpHost.clear();
       },
       TSettingsProblem{spGeneral, sfDefHost, "Host"}},
      {"database path", [](TKeeperSettings &S) { S.DefDBPath.clear(); },
       TSettingsProblem{spGeneral, sfDefDBPath, "Database path"}},
      // the defaults' credentials open empty and mean "unchanged"
      {"empty default credentials pass",
       [](TKeeperSettings &S) {
         S.DefUsername.clear();
         S.DefPassword.clear();
       },
       std::nullopt},
      {"smtp host", [](TKeeperSettings &S) { S.SmtpHost.clear(); },
       TSettingsProblem{spSmtp, sfSmtpHost, "Host"}},
      {"sender name before e-mail",
       [](TKeeperSettings &S) {
         S.SmtpSenderName.clear();
         S.SmtpSenderEMail.clear();
       },
       TSettingsProblem{spSmtp, sfSmtpSenderName, "Sender name"}},
      {"sender e-mail", [](TKeeperSettings &S) { S.SmtpSenderEMail.clear(); },
       TSettingsProblem{spSmtp, sfSmtpSenderEMail, "Sender EMail"}},
      {"user while a login", [](TKeeperSettings &S) { S.SmtpUser.clear(); },
       TSettingsProblem{spSmtp, sfSmtpUser, "Username"}},
      {"password while a TLS login",
       [](TKeeperSettings &S) {
         S.SetSmtpType(satLoginTLS);
         S.SmtpPassword.clear();
       },
       TSettingsProblem{spSmtp, sfSmtpPassword, "Password"}},
      {"no credentials without a login",
       [](TKeeperSettings &S) {
         S.SmtpType = satNone;
         S.SmtpUser.clear();
         S.SmtpPassword.clear();
       },
       std::nullopt},
      {"sending off checks no mail field",
       [](TKeeperSettings &S) {
         S.SmtpEnabled = false;
         S.SmtpHost.clear();
         S.SmtpSenderName.clear();
         S.SmtpUser.clear();
       },
       std::nullopt},
  };
  for (const TCase &C : Cases) {
    TKeeperSettings S = Filled();
    C.Change(S);
    EXPECT_EQ(ValidateSettings(S), C.Expected) << C.Name;
  }
  EXPECT_EQ((TSettingsProblem{spGeneral, sfDefHost, "Host"}).Text(), "You want to fill 'Host'");
}

TEST(KeeperSettings, LoginOverTlsFixesThePortAt465AndALoginKeepsIt) {
  TKeeperSettings S = Filled();
  S.SmtpPort = 25;
  S.SetSmtpType(satLoginTLS);
  EXPECT_EQ(S.SmtpPort, 465);
  EXPECT_FALSE(S.Enabled(sfSmtpPort));
  EXPECT_TRUE(S.Enabled(sfSmtpUser));
  S.SetSmtpType(satLogin);
  EXPECT_EQ(S.SmtpPort, 465);
  EXPECT_TRUE(S.Enabled(sfSmtpPort));
  S.SetSmtpType(satNone);
  EXPECT_FALSE(S.Enabled(sfSmtpUser));
  EXPECT_FALSE(S.Enabled(sfSmtpPassword));
  EXPECT_TRUE(S.Enabled(sfSmtpPort));

  // sending off disables every mail field but the switch itself
  S.SetSmtpType(satLogin);
  S.SmtpEnabled = false;
  for (TSettingsField F : {sfSmtpHost, sfSmtpPort, sfSmtpType, sfSmtpUser, sfSmtpPassword,
                           sfSmtpSenderEMail, sfSmtpSenderName, sfSmtpTest, sfSmtpDispatchPeriod})
    EXPECT_FALSE(S.Enabled(F)) << F;
  EXPECT_TRUE(S.Enabled(sfSmtpEnabled));
}

TEST(KeeperSettings, MailBodyHoldsActivePeriodAndTheSevenPropertiesInOrder) {
  TKeeperSettings S = Filled();
  S.SmtpPort = 587;
  S.DispatchMinutes = 3;
  protocol::TSmtpProperties Base;
  Base.CAFile = "/etc/relay.pem";
  protocol::TMemoryStream Body = S.SmtpBody(Base);
  protocol::TArch A(Body);
  Body.SetPosition(0);
  EXPECT_EQ(A.ReadByte(), 1);
  EXPECT_EQ(A.ReadInteger(), 3 * 60000);
  EXPECT_EQ(A.ReadString(), "mail.example.org");
  EXPECT_EQ(A.ReadInteger(), 587);
  EXPECT_EQ(A.ReadInteger(), satLogin);
  EXPECT_EQ(A.ReadString(), "u");
  EXPECT_EQ(A.ReadString(), "p");
  EXPECT_EQ(A.ReadString(), "Keeper");
  EXPECT_EQ(A.ReadString(), "keeper@example.org");
  EXPECT_EQ(Body.Position(), Body.Size());
  // what the pages do not show stays as the service had it
  EXPECT_EQ(S.SmtpProperties(Base).CAFile, "/etc/relay.pem");
}

TEST(KeeperSettings, APeriodOfNoWholeMinutesSurvivesUntilTheMinutesChange) {
  struct TCase {
    int32_t Loaded;
    int32_t ShownMinutes;
  };
  for (const TCase C :
       {TCase{60000, 1}, TCase{90000, 2}, TCase{1000, 1}, TCase{0, 1}, TCase{600000, 10}}) {
    protocol::TSmtpProperties P;
    TKeeperSettings S = TKeeperSettings::Load("h", "/p/", "", 0, C.Loaded, P);
    EXPECT_EQ(S.DispatchMinutes, C.ShownMinutes) << C.Loaded;
    EXPECT_EQ(S.DispatchPeriod(), C.Loaded) << C.Loaded;
  }
  protocol::TSmtpProperties P;
  TKeeperSettings S = TKeeperSettings::Load("h", "/p/", "", 0, 90000, P);
  S.DispatchMinutes = 5;
  EXPECT_EQ(S.DispatchPeriod(), 300000);
}

} // namespace
} // namespace zel::dbkeeper
