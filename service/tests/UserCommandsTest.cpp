#include "service/UserCommands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/IniFile.h"
#include "protocol/Arch.h"
#include "protocol/ProtocolTypes.h"
#include "protocol/ServiceSettings.h"
#include "service/MailSender.h"
#include "testing/ExpectError.h"
#include "testing/TempDir.h"

namespace zel::service {
namespace {

using protocol::ClientSetupFileName;
using protocol::DatabaseLanguages;
using protocol::EFBException;
using protocol::GetServiceDataFolder;
using protocol::GetSettingsFileName;
using protocol::MimeTypesFileName;
using protocol::satLoginTLS;
using protocol::SettingsFileName;
using protocol::SmtpSection;
using protocol::TArch;
using protocol::TServiceSettings;
using protocol::TSmtpProperties;
using testing::Raises;

// A dispatcher with no databases and no logger.
class TNoHost : public TMailSenderHost {
public:
  protocol::TFBCustomLogger *MailLogger() override { return nullptr; }
  std::unique_ptr<db::TFBCustomDatabaseProcessor>
  CreateMailProcessor(const std::string &) override {
    return nullptr;
  }
  std::vector<TMailDatabase> MailDatabases() override { return {}; }
  void OpenMailDatabase(db::TFBCustomDatabaseProcessor &, const std::string &) override {}
};

class UserCommandsTest : public ::testing::Test {
protected:
  UserCommandsTest() {
    testing::WriteTextFile(Dir.File(SettingsFileName),
                           "; kept\n[Common]\nPort=7000\n[SmtpProps]\nCAFile=/etc/relay.pem\n");
    platform::TIniFile Ini(Dir.File(SettingsFileName));
    TSmtpProperties P;
    P.LoadFromIni(Ini, SmtpSection);
    Sender.MailClient().SetProperties(P);
  }

  testing::TTempDir Dir;
  TNoHost Host;
  TMailSender Sender{Host, Dir.File(MimeTypesFileName), Dir.File("none.types")};
  TServiceUserCommands Commands{Dir.Path(), Dir.File(SettingsFileName), &Sender};
};

TEST_F(UserCommandsTest, GetUpdateAnswersTheInstallerBytesAsOneBlockInAnyLetterCase) {
  std::string Bytes("MZ\0\x01\xff setup", 10);
  Bytes += std::string(70000, 'x');
  testing::WriteTextFile(Dir.File(ClientSetupFileName), Bytes);
  for (const char *Name : {"getupdate", "GETUPDATE", "GetUpdate"}) {
    TArch Request, Reply;
    // the installer is open to every client, not only to loopback peers
    ASSERT_TRUE(Commands.Handle(Name, Request, Reply, false));
    Reply.GetStream().SetPosition(0);
    EXPECT_EQ(Reply.ReadBlock(), Bytes) << Name;
    EXPECT_EQ(Reply.GetStream().Position(), Reply.GetStream().Size());
  }
}

TEST_F(UserCommandsTest, GetUpdateWithoutTheInstallerFailsWithCode36) {
  TArch Request, Reply;
  EXPECT_RAISES(Commands.Handle("getupdate", Request, Reply, true),
                Raises<EFBException>(protocol::fbeUserCommandError,
                                     "Client installation is not found on the server."));
}

TEST_F(UserCommandsTest, OtherNamesAreNotHandled) {
  TArch Request, Reply;
  EXPECT_FALSE(Commands.Handle("getupdates", Request, Reply, true));
  EXPECT_FALSE(Commands.Handle("login", Request, Reply, true));
  EXPECT_EQ(Reply.GetStream().Size(), 0);
}

TSmtpProperties Sample() {
  TSmtpProperties P;
  P.Host = "mail.x.org";
  P.Port = 587;
  P.AuthenticationType = satLoginTLS;
  P.Username = "svc";
  P.Password = "p=ss;word";
  P.SenderName = "Zel Service";
  P.SenderEMail = "zel@x.org";
  return P;
}

TEST_F(UserCommandsTest, GetSmtpPropAfterSetSmtpPropAnswersTheValuesSentAndTheFileHoldsThem) {
  TArch Set, SetReply;
  Set.WriteByte(1);
  Set.WriteInteger(-1);
  Sample().SaveToArch(Set);
  Set.GetStream().SetPosition(0);
  ASSERT_TRUE(Commands.Handle("SetSmtpProp", Set, SetReply, true));
  SetReply.GetStream().SetPosition(0);
  EXPECT_EQ(SetReply.ReadInteger(), 1);

  TArch Get, Reply;
  ASSERT_TRUE(Commands.Handle("getsmtpprop", Get, Reply, true));
  Reply.GetStream().SetPosition(0);
  EXPECT_EQ(Reply.ReadInteger(), 1);
  EXPECT_EQ(Reply.ReadByte(), 1);
  EXPECT_EQ(Reply.ReadInteger(), -1);
  TSmtpProperties Got;
  Got.LoadFromArch(Reply);
  EXPECT_EQ(Reply.GetStream().Position(), Reply.GetStream().Size());
  TSmtpProperties Expected = Sample();
  EXPECT_EQ(Got, Expected); // CAFile is not in the archive: both empty here
  EXPECT_TRUE(Sender.Active);
  EXPECT_EQ(Sender.DispatchPeriod, -1);

  // the file holds them, keeps what it had, and is private
  platform::TIniFile Ini(Dir.File(SettingsFileName));
  TServiceSettings S;
  S.LoadFromIni(Ini);
  Expected.CAFile = "/etc/relay.pem"; // a setting of the file only, kept
  EXPECT_EQ(S.Smtp, Expected);
  EXPECT_EQ(Sender.MailClient().Properties().CAFile, "/etc/relay.pem");
  EXPECT_TRUE(S.SmtpActive);
  EXPECT_EQ(S.DispatchPeriod, -1);
  EXPECT_EQ(S.MaxAttachmentSize, 10485760);
  EXPECT_EQ(S.Port, 7000);
  EXPECT_NE(Ini.GetText().find("; kept"), std::string::npos);
  struct stat St {};
  ASSERT_EQ(stat(Dir.File(SettingsFileName).c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 0777, 0600u);
}

TEST_F(UserCommandsTest, ShortSetSmtpPropRequestChangesNothing) {
  TArch Set;
  Set.WriteByte(1);
  Set.WriteInteger(5000);
  Set.WriteString("half");
  Set.GetStream().SetPosition(0);
  TArch Reply;
  EXPECT_ANY_THROW(Commands.Handle("setsmtpprop", Set, Reply, true));
  EXPECT_FALSE(Sender.Active);
  EXPECT_EQ(Sender.DispatchPeriod, TMailSender::DefaultDispatchPeriod);
  EXPECT_EQ(Sender.MailClient().Properties().Host, "");
}

TEST_F(UserCommandsTest, SmtpCommandsAreRefusedToPeersOfOtherComputers) {
  for (const char *Name : {"getsmtpprop", "setsmtpprop"}) {
    TArch Request, Reply;
    EXPECT_RAISES(Commands.Handle(Name, Request, Reply, false),
                  Raises<EFBException>(protocol::fbeUserCommandError,
                                       std::string("The command '") + Name +
                                           "' is accepted only on the service's own computer."));
  }
}

TEST(UserCommandsNoDispatcherTest, SmtpCommandsAnswerZeroAndReadNothing) {
  testing::TTempDir Dir;
  TServiceUserCommands Commands(Dir.Path(), Dir.File(SettingsFileName), nullptr);
  for (const char *Name : {"getsmtpprop", "setsmtpprop"}) {
    TArch Request, Reply;
    Request.WriteByte(1);
    Request.GetStream().SetPosition(0);
    ASSERT_TRUE(Commands.Handle(Name, Request, Reply, true));
    Reply.GetStream().SetPosition(0);
    EXPECT_EQ(Reply.ReadInteger(), 0);
    EXPECT_EQ(Reply.GetStream().Size(), 4);
    EXPECT_EQ(Request.GetStream().Position(), 0);
  }
}

TEST(ServiceSettingsTest, MissingValuesTakeTheirDefaults) {
  platform::TIniFile Empty;
  TServiceSettings S;
  S.LoadFromIni(Empty);
  EXPECT_EQ(S.Port, 6725);
  EXPECT_EQ(S.KeepAliveInterval, 15000);
  EXPECT_EQ(S.KeepAliveTimeout, 2000);
  EXPECT_EQ(S.LogLevel, 150);
  EXPECT_EQ(S.DatabaseLogLevel, 0);
  EXPECT_EQ(S.KeyPassword, "7305");
  EXPECT_EQ(S.MasterPassword, "plume6817");
  EXPECT_FALSE(S.SmtpActive);
  EXPECT_EQ(S.DispatchPeriod, 600000);
  EXPECT_EQ(S.Smtp.Port, 25);
  // no application path: keys and backups stay in the data folder
  EXPECT_EQ(S.KeyFolder("/data/zel"), "/data/zel/Keys/");
  EXPECT_EQ(S.BackupFolder("/data/zel/"), "/data/zel/Backup/");

  platform::TIniFile Ini;
  Ini.SetText("[Common]\nPort=7001\nAppPath=/opt/zel\nKeepAliveInterval=bad\nMasterPassword=\n"
              "[Logging]\nLogLevel=0\n");
  S.LoadFromIni(Ini);
  EXPECT_EQ(S.Port, 7001);
  EXPECT_EQ(S.KeepAliveInterval, 15000);
  EXPECT_EQ(S.LogLevel, 0);
  // an empty master password is kept: it switches the master password off
  EXPECT_EQ(S.MasterPassword, "");
  EXPECT_EQ(S.KeyFolder("/data/zel"), "/opt/zel/Keys/");
}

TEST(ServiceSettingsTest, DataFolderAndSettingsFile) {
  EXPECT_EQ(GetServiceDataFolder(std::string("/tmp/zel")), "/tmp/zel/");
  EXPECT_EQ(GetSettingsFileName(std::string("/tmp/zel/")), "/tmp/zel/DBRegInfo.ini");
  EXPECT_STREQ(DatabaseLanguages[0].Code, "en");
  EXPECT_STREQ(DatabaseLanguages[8].Name, "Czech");
}

} // namespace
} // namespace zel::service
