#include "service/MailSender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "dbschema/DbValue.h"
#include "protocol/Logger.h"
#include "protocol/MainThread.h"
#include "protocol/ProtocolTypes.h"
#include "testing/dbschema/TempDatabase.h"
#include "testing/service/MimeReader.h"
#include "testing/service/SchemaTemplate.h"
#include "testing/service/SmtpTestServer.h"

namespace zel::service {
namespace {

using db::TDbValue;
using protocol::satLogin;
using protocol::satLoginTLS;
using protocol::satNone;
using protocol::TSmtpProperties;
using testing::TSmtpTestServer;
using testing::TTempDatabase;

// Every log event, whatever its code.
class TRecordingLogger : public protocol::TFBCustomLogger {
public:
  explicit TRecordingLogger(protocol::TFBMainThread &Main) : TFBCustomLogger(Main) {
    OnLog = [this](protocol::TFBCustomLogger &, const protocol::TFBLoggerMsg &E) {
      Events.push_back(E);
    };
    SetActive(true);
  }
  ~TRecordingLogger() override { SetActive(false); }
  bool Has(const std::string &Message, protocol::TFBLogKind Kind = protocol::lkNone) const {
    for (const auto &E : Events)
      if (E.Message == Message && (Kind == protocol::lkNone || E.Kind == Kind))
        return true;
    return false;
  }
  std::vector<protocol::TFBLoggerMsg> Events;

protected:
  void WriteLog(int, const std::string &) override {}
};

class TTestHost : public TMailSenderHost {
public:
  explicit TTestHost(protocol::TFBCustomLogger &Logger) : FLogger(Logger) {}
  protocol::TFBCustomLogger *MailLogger() override { return &FLogger; }
  std::unique_ptr<db::TFBCustomDatabaseProcessor>
  CreateMailProcessor(const std::string &) override {
    return TTempDatabase::NewProcessor();
  }
  std::vector<TMailDatabase> MailDatabases() override {
    std::lock_guard<std::mutex> G(FLock);
    ++Copies;
    return FDatabases;
  }
  void OpenMailDatabase(db::TFBCustomDatabaseProcessor &P, const std::string &ID) override {
    std::lock_guard<std::mutex> G(FLock);
    if (ID == "updating")
      throw protocol::EFBException(protocol::fbeDBUpdated, "Database is being updated");
    P.Connect(FAddresses.at(ID));
  }
  void Add(const std::string &ID, const std::string &Name, const db::TFBDatabaseAddress &A) {
    std::lock_guard<std::mutex> G(FLock);
    FDatabases.push_back({ID, Name});
    FAddresses[ID] = A;
  }
  int Copies = 0;

private:
  protocol::TFBCustomLogger &FLogger;
  std::mutex FLock;
  std::vector<TMailDatabase> FDatabases;
  std::map<std::string, db::TFBDatabaseAddress> FAddresses;
};

class MailSenderTest : public ::testing::Test {
protected:
  MailSenderTest() : Logger(Main), Host(Logger) {
    testing::CopySchemaDatabase("Mail", Db.Path());
    Host.Add("{DB1}", "Sales", Db.Address());
    testing::WriteTextFile(Dir.File("mime.types"), "application/pdf pdf\ntext/plain txt\n");
    Sender = std::make_unique<TMailSender>(Host, Dir.File("mimetypes.ini"), Dir.File("mime.types"));
    TSmtpProperties P;
    P.Host = "127.0.0.1";
    P.Port = Smtp.Port();
    P.AuthenticationType = satLoginTLS;
    P.Username = Smtp.User;
    P.Password = Smtp.Password;
    P.SenderName = "ZEL Service";
    P.SenderEMail = "zel@x.org";
    P.CAFile = Smtp.CertFile();
    Sender->MailClient().SetProperties(P);
    Sender->Active = true;
    Smtp.RequireAuth = true;
    Smtp.RequireTls = true;
  }
  ~MailSenderTest() override {
    Sender.reset();
    Main.ProcessMessages();
  }

  void Exec(const std::string &SQL,
            const std::vector<std::pair<std::string, TDbValue>> &Params = {}) {
    auto P = Db.Connect();
    P->StartTransaction();
    P->SetSQL(SQL);
    for (const auto &[Name, Value] : Params)
      P->SetParamValue(Name, Value);
    P->Execute();
    P->Commit();
  }
  int64_t Scalar(const std::string &SQL) {
    auto P = Db.Connect();
    TDbValue V;
    P->ExecuteScalar(SQL, V);
    return V.AsInteger();
  }
  void Queue(int64_t Id, const std::string &Bcc, const std::string &Subject) {
    Exec("insert into email_msgs (id, sender_name, sender_email, bcc, subject) "
         "values (:id, 'Orvane', '', :bcc, :subject)",
         {{"id", TDbValue::Integer(Id)},
          {"bcc", TDbValue::String(Bcc)},
          {"subject", TDbValue::String(Subject)}});
  }
  void Part(int64_t Msg, int64_t Id, const std::string &Type, const std::string &Disposition,
            const std::string &Transfer, const TDbValue &Data, int64_t Attachment = 0,
            const std::string &Description = "") {
    Exec("insert into email_parts (id, content_type, content_disposition, content_transfer, data, "
         "id_attachment, id_email_msg, event_description) values (:id, :t, :d, :tr, :data, :att, "
         ":msg, :descr)",
         {{"id", TDbValue::Integer(Id)},
          {"t", TDbValue::String(Type)},
          {"d", TDbValue::String(Disposition)},
          {"tr", TDbValue::String(Transfer)},
          {"data", Data},
          {"att", Attachment ? TDbValue::Integer(Attachment) : TDbValue()},
          {"msg", TDbValue::Integer(Msg)},
          {"descr", TDbValue::String(Description)}});
  }
  void Attachment(int64_t Id, const std::string &Name, const std::string &Data) {
    Exec("insert into attachments (id, name, kind, data) values (:id, :name, 2, :data)",
         {{"id", TDbValue::Integer(Id)},
          {"name", TDbValue::String(Name)},
          {"data", TDbValue::Blob(Data)}});
  }
  int64_t Queued() { return Scalar("select count(*) from email_msgs"); }
  void Pass() {
    Sender->RunPass();
    Main.ProcessMessages();
  }

  protocol::THeadlessMainThread Main;
  TRecordingLogger Logger;
  TTestHost Host;
  TTempDatabase Db{"sales.fdb"};
  testing::TTempDir Dir;
  TSmtpTestServer Smtp;
  std::unique_ptr<TMailSender> Sender;
};

std::string Pdf() {
  std::string S = "%PDF-1.4\n";
  for (int I = 0; I < 5000; ++I)
    S += static_cast<char>(I * 7 & 0xFF);
  return S;
}

TEST_F(MailSenderTest, QueuedMessageWithAttachmentArrivesOnceWithItsParts) {
  const std::string Html = "<html><body><p>Задача changed</p></body></html>";
  Attachment(50, "Report.PDF", Pdf());
  Queue(10, "Ann Lee <ann@x.org>, bob@y.org", "Task #7 – résumé");
  Part(10, 11, "text/html", "inline", "7bit", TDbValue::Blob(Html));
  Part(10, 12, "auto", "attachment; filename=\"Report.PDF\"", "base64", TDbValue(), 50);
  Pass();

  const auto Got = Smtp.Received();
  ASSERT_EQ(Got.size(), 1u);
  EXPECT_TRUE(Got[0].Tls);
  EXPECT_EQ(Got[0].User, "mailer");
  EXPECT_EQ(Got[0].From, "zel@x.org");
  EXPECT_EQ(Got[0].Recipients, (std::vector<std::string>{"ann@x.org", "bob@y.org"}));
  const auto M = testing::ReadMimeMessage(Got[0].Data);
  EXPECT_EQ(M.DecodedHeader("Subject"), "Task #7 – résumé");
  EXPECT_EQ(M.DecodedHeader("From"), "ZEL Service <zel@x.org>");
  EXPECT_EQ(M.DecodedHeader("To"), "Ann Lee <ann@x.org>,<bob@y.org>");
  ASSERT_EQ(M.Parts.size(), 2u);
  EXPECT_EQ(M.Parts[0].Header("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(M.Parts[0].Header("Content-Disposition"), "inline");
  EXPECT_EQ(M.Parts[0].Body, Html);
  EXPECT_EQ(M.Parts[1].Header("Content-Type"), "application/pdf");
  EXPECT_EQ(M.Parts[1].Header("Content-Disposition"), "attachment; filename=\"Report.PDF\"");
  EXPECT_EQ(M.Parts[1].Body, Pdf());
  EXPECT_EQ(Queued(), 0);
  EXPECT_TRUE(Logger.Has("Complete send mail to Ann Lee <ann@x.org>, bob@y.org"));

  Pass(); // sent once: the next pass has nothing to send
  EXPECT_EQ(Smtp.Received().size(), 1u);
}

TEST_F(MailSenderTest, RefusedConnectionLeavesTheMessagesQueuedForTheNextPeriod) {
  Queue(10, "ann@x.org", "first");
  Queue(20, "bob@y.org", "second");
  Part(10, 11, "text/plain", "inline", "7bit", TDbValue::Blob("one"));
  Part(20, 21, "text/plain", "inline", "7bit", TDbValue::Blob("two"));
  Smtp.RefuseConnections = true;
  Pass();
  EXPECT_TRUE(Smtp.Received().empty());
  EXPECT_EQ(Queued(), 2);
  // the message fetched before the connection failed is waiting again, no attempt counted
  EXPECT_EQ(Scalar("select count(*) from email_msgs where in_process = 0 and attemt_count = 0"), 2);
  EXPECT_TRUE(Logger.Has("FSmtp.Host: 127.0.0.1", protocol::lkError));

  Smtp.RefuseConnections = false;
  Pass();
  EXPECT_EQ(Smtp.Received().size(), 2u);
  EXPECT_EQ(Queued(), 0);
}

TEST_F(MailSenderTest, ConnectionFailureLogsTheSettingsButNeverThePasswordOrTheLogin) {
  Queue(10, "ann@x.org", "first");
  Part(10, 11, "text/plain", "inline", "7bit", TDbValue::Blob("one"));
  TSmtpProperties P = Sender->MailClient().Properties();
  P.Password = "Wr0ng-Pa55";
  Sender->MailClient().SetProperties(P);
  Pass();
  EXPECT_TRUE(Smtp.Received().empty());
  EXPECT_EQ(Scalar("select count(*) from email_msgs where in_process = 0 and attemt_count = 0"), 1);
  int Lines150 = 0;
  for (const auto &E : Logger.Events) {
    EXPECT_EQ(E.Message.find("Wr0ng-Pa55"), std::string::npos) << E.Message;
    EXPECT_EQ(E.Details.find("Wr0ng-Pa55"), std::string::npos) << E.Details;
    // nor its base64 form from the login exchange
    EXPECT_EQ(E.Message.find("V3Iwbmct"), std::string::npos) << E.Message;
    if (E.Code == 150 && E.Kind == protocol::lkError)
      ++Lines150;
  }
  EXPECT_EQ(Lines150, 5);
  EXPECT_TRUE(Logger.Has("FSmtp.Password: (set)"));
  EXPECT_TRUE(Logger.Has("FSmtp.Username: mailer"));
}

TEST_F(MailSenderTest, SelfSignedRelayIsRefusedUnlessItsCertificateIsTrusted) {
  Queue(10, "ann@x.org", "first");
  Part(10, 11, "text/plain", "inline", "7bit", TDbValue::Blob("one"));
  TSmtpProperties P = Sender->MailClient().Properties();
  P.CAFile.clear();
  Sender->MailClient().SetProperties(P);
  Pass();
  EXPECT_TRUE(Smtp.Received().empty());
  EXPECT_EQ(Queued(), 1);
  // no login was sent over the unverified connection
  for (const std::string &C : Smtp.Commands())
    EXPECT_FALSE(C.starts_with("AUTH")) << C;
}

TEST_F(MailSenderTest, LoginOverTlsOnTheImplicitPortSpeaksTlsFromTheFirstByte) {
  Smtp.ImplicitTls = true;
  Sender->MailClient().SetImplicitTlsPort(Smtp.Port());
  Queue(10, "ann@x.org", "implicit");
  Part(10, 11, "text/plain", "inline", "7bit", TDbValue::Blob("body"));
  Pass();
  const auto Got = Smtp.Received();
  ASSERT_EQ(Got.size(), 1u);
  EXPECT_TRUE(Got[0].Tls);
  EXPECT_EQ(Got[0].User, "mailer");
  for (const std::string &C : Smtp.Commands())
    EXPECT_NE(C, "STARTTLS");
  EXPECT_EQ(Queued(), 0);
}

TEST_F(MailSenderTest, WithoutTlsTheLoginTypesSpeakPlainSmtp) {
  Smtp.RequireTls = false;
  for (const int32_t Type : {satNone, satLogin}) {
    Smtp.RequireAuth = Type == satLogin;
    Queue(10 + Type, "ann@x.org", "plain");
    Part(10 + Type, 100 + Type, "text/plain", "inline", "7bit", TDbValue::Blob("body"));
    TSmtpProperties P = Sender->MailClient().Properties();
    P.AuthenticationType = Type;
    Sender->MailClient().SetProperties(P);
    Pass();
  }
  const auto Got = Smtp.Received();
  ASSERT_EQ(Got.size(), 2u);
  EXPECT_FALSE(Got[0].Tls);
  EXPECT_EQ(Got[0].User, "");
  EXPECT_FALSE(Got[1].Tls);
  EXPECT_EQ(Got[1].User, "mailer");
}

TEST_F(MailSenderTest, InactiveDispatchSendsNothingButPurgesEveryDatabase) {
  TTempDatabase Other("other.fdb");
  testing::CopySchemaDatabase("Mail", Other.Path());
  Host.Add("{DB2}", "Support", Other.Address());
  Sender->Active = false;
  Queue(10, "ann@x.org", "kept");
  Queue(20, "bob@y.org", "worn out");
  Exec("update email_msgs set attemt_count = 10 where id = 20");
  {
    auto P = Other.Connect();
    P->SetSQL(
        "insert into email_msgs (id, bcc, subject, attemt_count) values (5, 'c@z.org', 's', 12)");
    P->Execute();
  }
  Pass();
  EXPECT_TRUE(Smtp.Received().empty());
  EXPECT_EQ(Smtp.Connections(), 0);
  EXPECT_EQ(Queued(), 1);
  auto P = Other.Connect();
  TDbValue V;
  P->ExecuteScalar("select count(*) from email_msgs", V);
  EXPECT_EQ(V.AsInteger(), 0);
  EXPECT_TRUE(Logger.Has("Connecting to database: Support"));
  EXPECT_EQ(Host.Copies, 1); // the pass took one copy of the list
}

TEST_F(MailSenderTest, AttachmentOverTheSizeLimitIsLeftOutAndTheMessageStillSent) {
  Sender->MaxAttachmentSize = 4;
  Attachment(50, "fits.txt", "1234");
  Attachment(51, "big.txt", "12345");
  Queue(10, "ann@x.org", "sizes");
  Part(10, 11, "text/plain", "inline", "7bit", TDbValue::Blob("body"));
  Part(10, 12, "auto", "attachment; filename=\"fits.txt\"", "base64", TDbValue(), 50);
  Part(10, 13, "auto", "attachment; filename=\"big.txt\"", "base64", TDbValue(), 51);
  // a part with neither data nor text is left out too
  Part(10, 14, "text/plain", "inline", "7bit", TDbValue());
  Pass();
  const auto Got = Smtp.Received();
  ASSERT_EQ(Got.size(), 1u);
  const auto M = testing::ReadMimeMessage(Got[0].Data);
  ASSERT_EQ(M.Parts.size(), 2u);
  EXPECT_EQ(M.Parts[1].Body, "1234");
  EXPECT_EQ(M.Parts[1].Header("Content-Type"), "text/plain; charset=utf-8");
}

TEST_F(MailSenderTest, FailedMessagesAreMarkedAndThePassGoesOn) {
  Queue(10, "ann@x.org", "Hello\r\nBcc: evil@x.org"); // refused: a line break in a header
  Queue(20, "not an address", "bad recipient");
  Queue(30, "bob@y.org", "good");
  for (const int Id : {10, 20, 30})
    Part(Id, Id + 1, "text/plain", "inline", "7bit", TDbValue(), 0, "event text");
  Pass();
  const auto Got = Smtp.Received();
  ASSERT_EQ(Got.size(), 1u);
  EXPECT_EQ(Got[0].Recipients, std::vector<std::string>{"bob@y.org"});
  EXPECT_EQ(testing::ReadMimeMessage(Got[0].Data).Parts.at(0).Body, "event text");
  EXPECT_EQ(Scalar("select count(*) from email_msgs where attemt_count = 1 and in_process = 0"), 2);
  EXPECT_TRUE(Logger.Has("Error send mail to not an address", protocol::lkError));

  // a relay that refuses the message: one more attempt, the message stays
  Exec("update email_msgs set touch_stamp = null");
  Smtp.RefuseMessages = true;
  Pass();
  EXPECT_EQ(Scalar("select count(*) from email_msgs where attemt_count = 2"), 2);
}

// One refused recipient used to sink the whole message, retried for every
// recipient and logged below the default level.
TEST_F(MailSenderTest, ARefusedRecipientDoesNotKeepTheMessageFromTheOthers) {
  Queue(10, "Ann Lee <ann@x.org>, bob@y.org", "to two");
  Part(10, 11, "text/plain", "inline", "7bit", TDbValue(), 0, "event text");
  Smtp.SetRefusedRecipients({"bob@y.org"});
  Pass();
  auto Got = Smtp.Received();
  ASSERT_EQ(Got.size(), 1u);
  EXPECT_EQ(Got[0].Recipients, std::vector<std::string>{"ann@x.org"});
  // only the refused one stays queued, with the attempt counted
  EXPECT_EQ(Scalar("select count(*) from email_msgs where id = 10 and bcc = 'bob@y.org' "
                   "and attemt_count = 1 and in_process = 0"),
            1);
  const auto Refusal = std::find_if(Logger.Events.begin(), Logger.Events.end(), [](const auto &E) {
    return E.Message == "Recipient refused: bob@y.org";
  });
  ASSERT_NE(Refusal, Logger.Events.end());
  EXPECT_EQ(Refusal->Kind, protocol::lkError);
  EXPECT_GE(Refusal->Code, 150); // kept by the default log level
  EXPECT_TRUE(Refusal->Details.starts_with("550 ")) << Refusal->Details;
  EXPECT_TRUE(Logger.Has("Complete send mail to ann@x.org"));
  EXPECT_TRUE(Logger.Has("Error send mail to bob@y.org", protocol::lkError));

  // refused again: nothing goes out, ann is not sent it twice
  Exec("update email_msgs set touch_stamp = null");
  Pass();
  EXPECT_EQ(Smtp.Received().size(), 1u);
  EXPECT_EQ(Scalar("select attemt_count from email_msgs where id = 10"), 2);

  // taken at last: bob gets it once, and the queue is empty
  Exec("update email_msgs set touch_stamp = null");
  Smtp.SetRefusedRecipients({});
  Pass();
  Got = Smtp.Received();
  ASSERT_EQ(Got.size(), 2u);
  EXPECT_EQ(Got[1].Recipients, std::vector<std::string>{"bob@y.org"});
  EXPECT_EQ(testing::ReadMimeMessage(Got[1].Data).Parts.at(0).Body, "event text");
  EXPECT_EQ(Queued(), 0);
}

TEST_F(MailSenderTest, DatabaseThatCannotBeOpenedIsSkipped) {
  TTempDatabase Missing("missing.fdb");
  Host.Add("{DB0}", "Gone", Missing.Address());
  Host.Add("updating", "Busy", Db.Address());
  Queue(10, "ann@x.org", "first");
  Part(10, 11, "text/plain", "inline", "7bit", TDbValue::Blob("one"));
  Pass();
  EXPECT_TRUE(Logger.Has("Connect to database fail: Gone", protocol::lkError));
  EXPECT_TRUE(Logger.Has("Connect to database fail: Busy", protocol::lkError));
  EXPECT_EQ(Smtp.Received().size(), 1u);
  EXPECT_TRUE(Logger.Has("End send e-mails"));
}

TEST_F(MailSenderTest, NegativePeriodRunsAPassEverySecond) {
  Sender->DispatchPeriod = -1;
  Queue(10, "ann@x.org", "first");
  Part(10, 11, "text/plain", "inline", "7bit", TDbValue::Blob("one"));
  const auto Bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (Sender->PassCount() < 2 && std::chrono::steady_clock::now() < Bound)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_GE(Sender->PassCount(), 2);
  EXPECT_EQ(Smtp.Received().size(), 1u);
}

} // namespace
} // namespace zel::service
