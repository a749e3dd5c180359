// The task report and the e-mail wizard against a real LinkService on a
// small fixture database (a group, an all-day task with a note, an
// attachment, two changes in one history entry and a value of every
// custom-field kind): the report XML against its golden file, the RTF and
// the sample template's HTML; then the wizard's messages in the queue and
// the change log, delivered by the mail dispatcher to a test relay.
#include "client/filters/CustomField.h"
#include "client/manage/ReportItemTask.h"
#include "client/manage/SendTaskEmailOptions.h"
#include "dbschema/DbValue.h"
#include "platform/rtf/RtfReader.h"
#include "platform/rtf/RtfToText.h"
#include "protocol/Logger.h"
#include "protocol/MainThread.h"
#include "protocol/SmtpProperties.h"
#include "service/MailSender.h"
#include "testing/TempDir.h"
#include "testing/client/ModuleFixture.h"
#include "testing/dbschema/TempDatabase.h"
#include "testing/qt/GrabWidget.h"
#include "testing/service/SmtpTestServer.h"
#include "testing/service/TestLinkService.h"

#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QtTest>

#include <filesystem>
#include <memory>

using namespace zel;
using namespace zel::client;
using zel::testing::TTempDir;

namespace {

constexpr int32_t Group = 7100, Task = 7101;

const char *const FixtureScript = R"(
execute procedure custom_fields_iu(7000, 'Points', 0, '<x/>');
execute procedure custom_fields_iu(7001, 'Code', 1, '<x/>');
execute procedure custom_fields_iu(7002, 'Day', 2, '<x/>');
execute procedure custom_fields_iu(7003, 'At', 3, '<x/>');
execute procedure custom_fields_iu(7004, 'Stamp', 4, '<x/>');
execute procedure custom_fields_iu(7005, 'Size', 5, '<x/>');
execute procedure custom_fields_iu(7006, 'Cost', 6, '<x/>');
execute procedure custom_fields_iu(7007, 'Ratio', 7, '<x/>');
execute procedure custom_fields_iu(7008, 'Hidden', 8, '<x/>');
insert into resources (id, name, email, is_user, is_resource, is_admin, is_delete, is_send_to_email)
values (7010, 'Ann', 'ann@example.org', 1, 1, 0, 0, 0);
insert into tasks (id, id_parent, name, task_type, id_owner)
values (7100, (select id_root from get_roottask_id), 'Launch', 1, 2);
insert into tasks (id, id_parent, name, task_type, id_owner, id_status, complete, priority,
                   is_have_datetime, is_all_day_task, begin_date, end_date, is_have_duedate,
                   due_date, estimated_time, actual_time)
values (7101, 7100, 'Book the hall', 2, 2, (select id from statuses where name = 'Created'), 40,
        700, 1, 1, '2026-03-05 09:00', '2026-03-06 17:00', 1, '2026-03-09', 1.5, 0.25);
insert into attachments (id, name, kind, data, note) values (7400, 'plan.pdf', 2, 'PDF', 'the plan');
insert into task_attachments (id, id_task, id_attachment) values (7401, 7101, 7400);
insert into cf_integer (id, id_task, id_cf, val) values (7200, 7101, 7000, 42);
insert into cf_string (id, id_task, id_cf, val) values (7201, 7101, 7001, 'abc');
insert into cf_date (id, id_task, id_cf, val) values (7202, 7101, 7002, '2026-03-01');
insert into cf_time (id, id_task, id_cf, val) values (7203, 7101, 7003, '10:15:00');
insert into cf_datetime (id, id_task, id_cf, val) values (7204, 7101, 7004, '2026-03-02 11:30:00');
insert into cf_array (id, id_task, id_cf, val) values (7205, 7101, 7005, 2);
insert into cf_currency (id, id_task, id_cf, val) values (7206, 7101, 7006, 12.5);
insert into cf_currency (id, id_task, id_cf, val) values (7207, 7101, 7007, 0.75);
insert into cf_currency (id, id_task, id_cf, val) values (7208, 7101, 7008, 2);
delete from task_log_s where id_task_log in (select id from task_log where id_task in (7100, 7101));
delete from task_log where id_task in (7100, 7101);
insert into task_log (id, date_modified, id_resource, id_task) values (7300, '2026-03-04 12:00', 2, 7101);
insert into task_log_s (id, id_task_log, field_name, description) values (7301, 7300, 'name', 'Name changed');
insert into task_log_s (id, id_task_log, field_name, description) values (7302, 7300, 'priority', 'Priority changed');
insert into task_log (id, date_modified, id_resource, id_task) values (7310, '2026-03-04 15:30', 7010, 7101);
insert into task_log_s (id, id_task_log, field_name, description) values (7311, 7310, 'comment', 'Comment added');
update tasks set c_cf_list = '7000,7001;7002,7003,7004,7005,7006,7007',
  started_date = '2026-03-05 09:30', completed_date = null where id = 7101;
)";

// The dispatcher's view of the one test database.
class TMailHost : public service::TMailSenderHost {
public:
  TMailHost(protocol::TFBCustomLogger &Logger, const db::TFBDatabaseAddress &Address)
      : FLogger(Logger), FAddress(Address) {}
  protocol::TFBCustomLogger *MailLogger() override { return &FLogger; }
  std::unique_ptr<db::TFBCustomDatabaseProcessor>
  CreateMailProcessor(const std::string &) override {
    return zel::testing::TTempDatabase::NewProcessor();
  }
  std::vector<service::TMailDatabase> MailDatabases() override { return {{"{DB}", "Reports"}}; }
  void OpenMailDatabase(db::TFBCustomDatabaseProcessor &P, const std::string &) override {
    P.Connect(FAddress);
  }

private:
  protocol::TFBCustomLogger &FLogger;
  db::TFBDatabaseAddress FAddress;
};

class TQuietLogger : public protocol::TFBCustomLogger {
public:
  explicit TQuietLogger(protocol::TFBMainThread &Main) : TFBCustomLogger(Main) { SetActive(true); }
  ~TQuietLogger() override { SetActive(false); }

protected:
  void WriteLog(int, const std::string &) override {}
};

void AddFields(TCFManager &CF) {
  const std::pair<TCFFieldKind, const char *> Fields[] = {
      {TCFFieldKind::cfkInteger, "Points"}, {TCFFieldKind::cfkString, "Code"},
      {TCFFieldKind::cfkDate, "Day"},       {TCFFieldKind::cfkTime, "At"},
      {TCFFieldKind::cfkDateTime, "Stamp"}, {TCFFieldKind::cfkList, "Size"},
      {TCFFieldKind::cfkCurrency, "Cost"},  {TCFFieldKind::cfkFloat, "Ratio"},
      {TCFFieldKind::cfkDuration, "Hidden"}};
  int ID = 7000;
  for (const auto &[Kind, Title] : Fields) {
    TCFField &F = CF.AddField(Kind, std::to_string(ID++));
    F.SetTitle(Title);
    if (Kind == TCFFieldKind::cfkList) {
      F.AddItem("1", "Small");
      F.AddItem("2", "Large");
    }
  }
  CF.GetField(1)->SetMCode("CODE");
}

std::string Scalar(const db::TFBDatabaseAddress &A, const std::string &SQL) {
  auto P = zel::testing::TTempDatabase::NewProcessor();
  P->Connect(A);
  db::TDbValue V;
  P->ExecuteScalar(SQL, V);
  return V.AsString();
}

// Rich text goes in as a parameter: the engine converts no literal to it.
void ExecWithRtf(const db::TFBDatabaseAddress &A, const std::string &SQL, const std::string &Rtf) {
  auto P = zel::testing::TTempDatabase::NewProcessor();
  P->Connect(A);
  P->StartTransaction();
  P->SetSQL(SQL);
  P->SetParamValue("rtf", db::TDbValue::Blob(Rtf));
  P->Execute();
  P->Commit();
}

std::string GoldenPath(const std::string &Name) { return ZEL_TEST_DATA_DIR "golden/" + Name; }

} // namespace

class TReportServiceTest : public QObject {
  Q_OBJECT

  std::unique_ptr<zel::testing::TTestLinkService> Service;
  std::unique_ptr<zel::testing::TModuleFixture> Client;
  TCFManager CF;
  TTempDir Xslt, Out;

private slots:
  void initTestCase() {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    zel::testing::TTestLinkServiceOptions O;
    O.FullSchema = true;
    Service = std::make_unique<zel::testing::TTestLinkService>(O);
    try {
      Service->RunScript(FixtureScript);
      const db::TFBDatabaseAddress &A = Service->DatabaseAddress();
      ExecWithRtf(A, "update tasks set note = :rtf where id = 7101",
                  "{\\rtf1\\ansi{\\fonttbl{\\f0\\froman Times;}}\\f0 Call \\u252? first\\par}");
      ExecWithRtf(
          A,
          "insert into task_comments (id, id_task_log_s, comment_text) values (7312, 7311, :rtf)",
          "{\\rtf1\\ansi Looks \\b good\\b0\\par}");
    } catch (const std::exception &E) {
      QFAIL(E.what());
    }
    Client = std::make_unique<zel::testing::TModuleFixture>();
    Client->ConnectTo(Service->Port(), Service->DatabaseID());
    Client->Module.Hooks.CurrentUserID = [] { return int64_t(2); };
    AddFields(CF);
    std::filesystem::copy_file(ZEL_TEST_DATA_DIR "../XSLT/TaskReport.xslt",
                               Xslt.File("TaskReport.xslt"));
  }

  void cleanupTestCase() {
    Client.reset();
    Service.reset();
  }

  void reportXmlMatchesItsGoldenFile() {
    TOVReportManager M;
    M.DBClient = &Client->Module.dbc;
    M.CFManager = &CF;
    M.AddItems(TaskReportSectionClasses());
    M.ReportFormatKind = trfHtml;
    M.HeaderText = "Weekly";
    M.HtmlOutputFileName = Out.File("report.xml");
    M.BuildReport({0, 1, 2, 3, 4, 5, 6}, false, {Group, Task});
    const std::string Got = zel::testing::ReadTextFile(M.HtmlOutputFileName);
    QVERIFY(Got.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n", 0) == 0);
    std::filesystem::copy_file(M.HtmlOutputFileName,
                               zel::testing::TestOutputDir().toStdString() + "taskreport.xml",
                               std::filesystem::copy_options::overwrite_existing);
    QVERIFY2(std::filesystem::exists(GoldenPath("taskreport.xml")),
             "no golden file; the output is in the test output folder");
    QCOMPARE(QString::fromStdString(Got),
             QString::fromStdString(zel::testing::ReadTextFile(GoldenPath("taskreport.xml"))));
  }

  void rtfReopensWithItsStylesAndTheSampleTemplateWritesCrLfHtml() {
    TOVReportRichDoc Rich;
    TOVReportManager M;
    M.DBClient = &Client->Module.dbc;
    M.RichView = &Rich;
    M.CFManager = &CF;
    M.AddItems(TaskReportSectionClasses());
    M.BuildReport({0, 1, 2, 3, 4, 5, 6}, false, {Group, Task});
    const rtf::TRtfReadResult R = rtf::TRtfReader().Read(Rich.SaveRtf());
    QVERIFY(R.IsRtf && !R.Damaged);
    QCOMPARE(R.Document.Styles.size(), Rich.Document().Styles.size());
    const QString Text = QString::fromStdString(rtf::PlainTextOf(R.Document));
    QVERIFY2(Text.contains("Task group"), qPrintable(Text));
    QVERIFY(Text.contains("Call \u00fc first"));
    QVERIFY(Text.contains("(File) plan.pdf"));
    QVERIFY(Text.contains("Code: 'abc'"));
    QVERIFY(!Text.contains("Hidden"));
    QVERIFY(Rich.SaveRtf().find("\\u252?") != std::string::npos);

    M.ReportFormatKind = trfHtml;
    M.HtmlTemplateFileName = Xslt.File("TaskReport.xslt");
    M.HtmlOutputFileName = Out.File("report.html");
    M.BuildReport({0, 3, 6}, false, {Group, Task});
    const std::string Html = zel::testing::ReadTextFile(M.HtmlOutputFileName);
    QVERIFY(Html.find("<h1>Task group</h1>") != std::string::npos);
    QVERIFY(Html.find("Book the hall") != std::string::npos);
    QVERIFY(Html.find("'abc'") != std::string::npos);
    size_t Lines = 0;
    for (size_t I = Html.find('\n'); I != std::string::npos; I = Html.find('\n', I + 1), ++Lines)
      QVERIFY(I > 0 && Html[I - 1] == '\r');
    QVERIFY(Lines > 10);
  }

  void wizardQueuesMessagesThatTheDispatcherDelivers() {
    TReportContext Ctx;
    Ctx.Module = &Client->Module;
    Ctx.UI = &Client->UI;
    Ctx.CFManager = &CF;
    Ctx.XSLTFolder = Xslt.Path();
    TFrmSendTaskEmailOptions W(Ctx);
    W.SetTasks({Task}, {"7010"});
    W.eAdditionalEmails->setText("b@example.org");
    W.bNextFinishClick();
    W.bNextFinishClick();
    QCOMPARE(W.Page(), 2);
    W.bNextFinishClick();
    QVERIFY2(Client->UI.Has("info 2 message(s) have been sent to queue."),
             qPrintable(
                 QString::fromStdString(Client->UI.Calls.empty() ? "" : Client->UI.Calls.back())));
    const db::TFBDatabaseAddress &A = Service->DatabaseAddress();
    QCOMPARE(Scalar(A, "select count(*) from email_msgs"), std::string("2"));
    QCOMPARE(Scalar(A, "select count(*) from task_log_s where field_name = 'mail'"),
             std::string("1"));
    const std::string Line =
        Scalar(A, "select description from task_log_s where field_name = 'mail'");
    QVERIFY2(Line.find("b@example.org") != std::string::npos &&
                 Line.find("ann@example.org") != std::string::npos,
             Line.c_str());

    zel::testing::TSmtpTestServer Smtp;
    protocol::THeadlessMainThread Main;
    TQuietLogger Logger(Main);
    TMailHost Host(Logger, A);
    TTempDir Mime;
    zel::testing::WriteTextFile(Mime.File("mime.types"), "text/html html\n");
    service::TMailSender Sender(Host, Mime.File("mimetypes.ini"), Mime.File("mime.types"));
    protocol::TSmtpProperties P;
    P.Host = "127.0.0.1";
    P.Port = Smtp.Port();
    P.AuthenticationType = protocol::satNone;
    P.SenderName = "ZEL Service";
    P.SenderEMail = "zel@example.org";
    Sender.MailClient().SetProperties(P);
    Sender.Active = true;
    Sender.RunPass();
    Main.ProcessMessages();
    const auto Got = Smtp.Received();
    QCOMPARE(Got.size(), size_t(2));
    std::vector<std::string> To;
    for (const auto &M : Got) {
      To.insert(To.end(), M.Recipients.begin(), M.Recipients.end());
      QVERIFY2(M.Data.find("Book the hall") != std::string::npos, M.Data.c_str());
      QVERIFY(M.Data.find("<html") != std::string::npos);
    }
    std::sort(To.begin(), To.end());
    QCOMPARE(To, (std::vector<std::string>{"ann@example.org", "b@example.org"}));
    Sender.Terminate();
  }
};

QTEST_MAIN(TReportServiceTest)
#include "ReportServiceQtTest.moc"
