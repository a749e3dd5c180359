#include "dbkeeper/window/TestMail.h"
#include "testing/service/SmtpTestServer.h"

#include <gtest/gtest.h>

#include <vector>

namespace zel::dbkeeper {
namespace {

using protocol::satLogin;
using protocol::satLoginTLS;
using protocol::satNone;
using testing::TSmtpTestServer;

struct TRecordingUI : TKeeperUI {
  void ShowMessage(const std::string &Text) override { Messages.push_back(Text); }
  void ShowWaitMessage(const std::string &Text) override { Waits.push_back(Text); }
  void HideWaitMessage() override { ++Hidden; }
  std::vector<std::string> Messages, Waits;
  int Hidden = 0;
};

TKeeperSettings Page(const TSmtpTestServer &Smtp, int32_t Type) {
  TKeeperSettings S;
  S.SmtpEnabled = true;
  S.SmtpHost = "127.0.0.1";
  S.SmtpPort = Smtp.Port();
  S.SmtpType = Type;
  S.SmtpUser = Smtp.User;
  S.SmtpPassword = Smtp.Password;
  S.SmtpSenderName = "Keeper";
  S.SmtpSenderEMail = "keeper@example.org";
  return S;
}

TEST(TestMail, GoesFromTheSenderToTheSenderOverEachTlsForm) {
  struct TCase {
    const char *Name;
    int32_t Type;
    bool Implicit;
    bool ExpectTls;
  };
  for (const TCase C : {TCase{"plain login", satLogin, false, false},
                        TCase{"STARTTLS on a plain port", satLoginTLS, false, true},
                        TCase{"implicit TLS", satLoginTLS, true, true}}) {
    TSmtpTestServer Smtp;
    Smtp.RequireAuth = true;
    Smtp.RequireTls = C.ExpectTls;
    Smtp.ImplicitTls = C.Implicit;
    protocol::TSmtpProperties Base;
    Base.CAFile = Smtp.CertFile();
    TRecordingUI UI;
    const bool Sent =
        SendTestMail(Page(Smtp, C.Type), Base, UI,
                     C.Implicit ? Smtp.Port() : service::TMailClient::DefaultImplicitTlsPort);
    ASSERT_TRUE(Sent) << C.Name << ": " << (UI.Messages.empty() ? "" : UI.Messages.back());
    EXPECT_EQ(UI.Messages, std::vector<std::string>{"Message is sent successfully."}) << C.Name;
    ASSERT_GE(UI.Waits.size(), 2u) << C.Name;
    EXPECT_EQ(UI.Waits.front(), "Connecting to server 127.0.0.1:" + std::to_string(Smtp.Port()));
    EXPECT_NE(std::find(UI.Waits.begin(), UI.Waits.end(), "Send message..."), UI.Waits.end());
    EXPECT_EQ(UI.Hidden, 1);
    const auto Got = Smtp.Received();
    ASSERT_EQ(Got.size(), 1u) << C.Name;
    EXPECT_EQ(Got[0].From, "keeper@example.org");
    EXPECT_EQ(Got[0].Recipients, std::vector<std::string>{"keeper@example.org"});
    EXPECT_EQ(Got[0].Tls, C.ExpectTls) << C.Name;
    EXPECT_NE(Got[0].Data.find("Subject: Subject\r\n"), std::string::npos);
    EXPECT_NE(Got[0].Data.find("Test Message"), std::string::npos);
  }
}

TEST(TestMail, AnUntrustedCertificateOrARefusalIsReportedAsAFailedTest) {
  TSmtpTestServer Smtp;
  Smtp.RequireTls = true;
  TRecordingUI UI;
  // the relay's self-signed certificate is in no store
  EXPECT_FALSE(SendTestMail(Page(Smtp, satLoginTLS), {}, UI));
  ASSERT_EQ(UI.Messages.size(), 1u);
  EXPECT_TRUE(UI.Messages[0].starts_with("Error while sending test message:\r")) << UI.Messages[0];
  EXPECT_GT(UI.Messages[0].size(), std::string("Error while sending test message:\r").size());
  EXPECT_EQ(UI.Hidden, 1);
  for (const std::string &C : Smtp.Commands())
    EXPECT_FALSE(C.starts_with("AUTH")) << C;

  TSmtpTestServer Refusing;
  Refusing.RefuseMessages = true;
  TRecordingUI UI2;
  EXPECT_FALSE(SendTestMail(Page(Refusing, satNone), {}, UI2));
  ASSERT_EQ(UI2.Messages.size(), 1u);
  EXPECT_TRUE(UI2.Messages[0].starts_with("Error while sending test message:\r"));
  EXPECT_TRUE(Refusing.Received().empty());
}

} // namespace
} // namespace zel::dbkeeper
