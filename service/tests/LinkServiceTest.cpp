#include "service/LinkService.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/IniFile.h"
#include "protocol/Arch.h"
#include "protocol/MainThread.h"
#include "protocol/ProtocolTypes.h"
#include "testing/TempDir.h"
#include "testing/service/TestServiceClient.h"

namespace zel::service {
namespace {

using protocol::SettingsFileName;
using protocol::TArch;
using protocol::TServiceSettings;
using protocol::TSmtpProperties;

class LinkServiceTest : public ::testing::Test {
protected:
  std::unique_ptr<TZELLinkService> Make() {
    TZELLinkServiceOptions O;
    O.DataDir = Dir.Path();
    O.Port = 0;
    O.ListenAddress = "127.0.0.1";
    O.ProgramFolder = Dir.File("program");
    O.MimeTypesFile = Dir.File("none.types");
    return std::make_unique<TZELLinkService>(Main, O);
  }
  std::string Log() { return testing::ReadTextFile(Dir.File(ServiceLogFileName)); }

  protocol::THeadlessMainThread Main;
  testing::TTempDir Dir;
};

TEST_F(LinkServiceTest, SetupReadsTheSettingsAndMakesKeysBackupAndLog) {
  testing::WriteTextFile(Dir.File(SettingsFileName),
                         "[Common]\nKeepAliveInterval=9000\nKeepAliveTimeout=700\n"
                         "ServerPassword=s3cret\n"
                         "[Logging]\nLogLevel=0\n"
                         "[SmtpProps]\nActive=1\nDispatchPeriod=-1\nMaxAttachmentSize=77\n"
                         "Host=mail.x.org\nPort=587\nAuthenticationType=2\n");
  auto S = Make();
  ASSERT_TRUE(S->Server().Active());
  EXPECT_EQ(S->Server().KeepAliveInterval, 9000);
  EXPECT_EQ(S->Server().KeepAliveTimeout, 700);
  EXPECT_EQ(S->Server().AuthenticationPassword, "s3cret");
  EXPECT_EQ(S->Server().Version, 35);
  EXPECT_EQ(S->Logger().MinCode(), 0);
  ASSERT_NE(S->MailSender(), nullptr);
  EXPECT_TRUE(S->MailSender()->Active);
  EXPECT_EQ(S->MailSender()->DispatchPeriod, -1);
  EXPECT_EQ(S->MailSender()->MaxAttachmentSize, 77);
  EXPECT_EQ(S->MailSender()->MailClient().Properties().Port, 587);
  EXPECT_TRUE(std::filesystem::exists(Dir.File("Keys/ca.key")));
  EXPECT_TRUE(std::filesystem::exists(Dir.File("Keys/ca.crt")));
  EXPECT_TRUE(std::filesystem::is_directory(Dir.File("Backup")));
  // the legacy import ran once and said so
  EXPECT_TRUE(
      platform::TIniFile(Dir.File(SettingsFileName)).ReadBool("Common", "LoadedOldDBRegs", false));
  S.reset();
  const std::string L = Log();
  EXPECT_NE(L.find("Start logging."), std::string::npos);
  EXPECT_NE(L.find("bs.IniFileName = "), std::string::npos);
  EXPECT_EQ(L.find("s3cret"), std::string::npos);
  EXPECT_TRUE(L.substr(0, L.find_last_not_of("\r\n") + 1).ends_with(": Stop logging.")) << L;
}

TEST_F(LinkServiceTest, UserCommandsThroughTheBridge) {
  auto S = Make();
  ASSERT_TRUE(S->Server().Active());
  testing::TTestServiceClient C(S->Server().BoundPort());

  TArch Set;
  Set.WriteString("SETSMTPPROP");
  Set.WriteByte(1);
  Set.WriteInteger(120000);
  TSmtpProperties P;
  P.Host = "relay.x.org";
  P.Port = 2525;
  P.Username = "svc";
  P.Password = "pw";
  P.SenderEMail = "zel@x.org";
  P.SaveToArch(Set);
  EXPECT_EQ(C.Command(Set)->ReadInteger(), 1);

  TArch Get;
  Get.WriteString("getsmtpprop");
  auto Reply = C.Command(Get);
  EXPECT_EQ(Reply->ReadInteger(), 1);
  EXPECT_EQ(Reply->ReadByte(), 1);
  EXPECT_EQ(Reply->ReadInteger(), 120000);
  TSmtpProperties Got;
  Got.LoadFromArch(*Reply);
  EXPECT_EQ(Got, P);
  TServiceSettings Saved;
  Saved.LoadFromIni(platform::TIniFile(S->SettingsFile()));
  EXPECT_EQ(Saved.Smtp, P);
  EXPECT_EQ(Saved.DispatchPeriod, 120000);
  EXPECT_TRUE(Saved.SmtpActive);

  // without the installer: code 36 with the exception's class and text
  TArch Update;
  Update.WriteString("GetUpdate");
  auto Raw = C.RawCommand(Update);
  EXPECT_EQ(Raw->ReadInteger(), protocol::fbeUserCommandError);
  EXPECT_EQ(Raw->ReadString(),
            "Excetion (EFBException): Client installation is not found on the server.");

  // with it: its bytes
  std::filesystem::create_directories(Dir.File("program"));
  testing::WriteTextFile(Dir.File("program/client_setup.exe"), std::string("MZ\0setup", 8));
  EXPECT_EQ(C.Command(Update)->ReadBlock(), std::string("MZ\0setup", 8));
}

} // namespace
} // namespace zel::service
