// The task report over the recording fake of the connection module: the
// batch the chosen sections send, the "taskreport" XML each section writes
// for a table of scripted rows, the rich-text output, and the whole-report
// and per-task outputs.
#include "client/filters/CustomField.h"
#include "client/filters/FilterFormats.h"
#include "client/manage/ReportItemTask.h"
#include "client/manage/ReportManager.h"
#include "client/manage/ReportXslt.h"
#include "platform/rtf/RtfReader.h"
#include "protocol/MemData.h"
#include "testing/TempDir.h"
#include "testing/client/RecordingConnection.h"

#include <QtTest>

#include <filesystem>
#include <fstream>

using namespace zel;
using namespace zel::client;
using protocol::TFieldValue;
using protocol::TMemData;
using zel::testing::TRecordingConnection;

namespace {

using TValues = std::vector<std::pair<std::string, TFieldValue>>;

// A "General" row of a plain task; Changes replace or add columns.
TValues GeneralRow(int64_t ID, const TValues &Changes = {}) {
  TValues Row{{"id", ID},
              {"name", std::string("Foo")},
              {"priority", int64_t(700)},
              {"task_type", int64_t(2)},
              {"task_number", int64_t(123)},
              {"disp_parent", std::string("Inbox")},
              {"disp_status", std::string("Open")},
              {"complete", int64_t(75)},
              {"estimated_time", 1.5},
              {"actual_time", 0.25},
              {"is_have_datetime", int64_t(1)},
              {"is_all_day_task", int64_t(0)},
              {"begin_date", 45356.375}, // 2024-03-05 09:00
              {"end_date", 45357.75},
              {"is_have_duedate", int64_t(1)},
              {"due_date", 45360.0},
              {"completed_date", TFieldValue()},
              {"started_date", TFieldValue()}};
  for (const auto &[Name, V] : Changes) {
    bool Found = false;
    for (auto &[N, Old] : Row)
      if (N == Name) {
        Old = V;
        Found = true;
      }
    if (!Found)
      Row.emplace_back(Name, V);
  }
  return Row;
}

// A result of several rows of the same columns.
TRecordingConnection::TScript Rows(std::vector<TValues> All) {
  return [All = std::move(All)](TMemData &D) {
    for (const TValues &Row : All)
      for (const auto &[Name, V] : Row)
        if (!D.FindField(Name))
          D.AddField(Name,
                     std::holds_alternative<int64_t>(V)  ? protocol::ftLargeint
                     : std::holds_alternative<double>(V) ? protocol::ftFloat
                                                         : protocol::ftBlob,
                     0);
    D.Open();
    for (const TValues &Row : All) {
      D.Append();
      for (const auto &[Name, V] : Row)
        D.FieldByName(Name).SetAsVariant(V);
      D.Post();
    }
  };
}

std::string ReadAll(const std::string &Path) {
  std::ifstream In(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

struct TFixture {
  TRecordingConnection C;
  TCFManager CF;
  TOVReportRichDoc Rich;
  TOVReportManager M;
  TFixture() {
    M.DBClient = &C.Module.dbc;
    M.RichView = &Rich;
    M.CFManager = &CF;
    M.AddItems(TaskReportSectionClasses());
  }
  // The per-task XML of one task, built with the general section.
  std::string TaskXml(int32_t Task) {
    M.ReportFormatKind = trfHtml;
    M.BuildReport({0}, true, {Task});
    return M.GetTaskHtml(Task);
  }
};

} // namespace

class TReportManagerTest : public QObject {
  Q_OBJECT

private slots:
  void onlyUncheckedKeysSendTheMainQueryAndEmptyTasks() {
    TFixture F;
    F.C.Script("General", F.C.Row(GeneralRow(5)));
    F.M.ReportFormatKind = trfHtml;
    F.M.BuildReport({-1, -1, -1}, true, {5, 6});
    QCOMPARE(F.C.Batches.size(), size_t(1));
    QCOMPARE(F.C.Names(0), std::vector<std::string>{"General"});
    QCOMPARE(F.C.Batches[0][0].Params.size(), size_t(2));
    QCOMPARE(F.C.Batches[0][0].ParamText(1), std::string("id=6"));
    TXmlDoc Doc;
    Doc.LoadFromString(F.M.GetTaskHtml(5));
    QCOMPARE(Doc.Root().Name(), std::string("taskreport"));
    std::vector<std::string> Children;
    for (TXmlNode N : Doc.Root().Elements())
      Children.push_back(N.Name());
    QCOMPARE(Children, (std::vector<std::string>{"reportoptions", "tasks"}));
    const auto Tasks = Doc.Root().FirstChild("tasks").Elements();
    QCOMPARE(Tasks.size(), size_t(1));
    QCOMPARE(Tasks[0].Name(), std::string("task"));
    QVERIFY(Tasks[0].Elements().empty());
    // RTF: the titles only.
    F.M.ReportFormatKind = trfRtf;
    F.M.BuildReport({-1}, false, {5});
    QCOMPARE(QString::fromStdString(F.Rich.PlainText()).trimmed(), QStringLiteral("Task #123"));
  }

  void perTaskTextsHoldOneTaskEachAndLeaveTheFileAlone() {
    TFixture F;
    F.C.Script(
        "General",
        Rows({GeneralRow(5, {{"name", std::string("First")}}),
              GeneralRow(6, {{"name", std::string("Second")}, {"task_number", int64_t(9)}})}));
    testing::TTempDir Dir;
    const std::string Out = Dir.Path() + "/out.html";
    { std::ofstream(Out) << "untouched"; }
    F.M.HtmlOutputFileName = Out;
    F.M.ReportFormatKind = trfHtml;
    F.M.BuildReport({0}, true, {5, 6});
    const std::string A = F.M.GetTaskHtml(5), B = F.M.GetTaskHtml(6);
    QVERIFY(A.find("First") != std::string::npos);
    QVERIFY(A.find("Second") == std::string::npos);
    QVERIFY(B.find("Second") != std::string::npos);
    QVERIFY(B.find("First") == std::string::npos);
    QCOMPARE(F.M.GetTaskHtml(7), std::string());
    QCOMPARE(ReadAll(Out), std::string("untouched"));
    // The next build forgets the texts of the last one.
    F.M.BuildReport({0}, true, {6});
    QCOMPARE(F.M.GetTaskHtml(5), std::string());
  }

  void wholeReportXmlIsOneUtf8FileWithCrLf() {
    TFixture F;
    F.C.Script("General", F.C.Row(GeneralRow(5, {{"name", std::string("Grüße")}})));
    testing::TTempDir Dir;
    F.M.HtmlOutputFileName = Dir.Path() + "/report.xml";
    F.M.HeaderText = "Head";
    F.M.ReportFormatKind = trfHtml;
    F.M.BuildReport({0}, false, {5});
    const std::string Text = ReadAll(F.M.HtmlOutputFileName);
    QVERIFY(Text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n", 0) == 0);
    QVERIFY(Text.find("Grüße") != std::string::npos);
    QVERIFY(Text.find("\n") != std::string::npos);
    for (size_t I = Text.find('\n'); I != std::string::npos; I = Text.find('\n', I + 1))
      QVERIFY(I > 0 && Text[I - 1] == '\r');
    QVERIFY(Text.find("<header><![CDATA[Head]]></header>") != std::string::npos);
  }

  void aFailedBatchWritesNothingAndEndsTheBatch() {
    TFixture F;
    testing::TTempDir Dir;
    F.M.HtmlOutputFileName = Dir.Path() + "/report.xml";
    F.M.ReportFormatKind = trfHtml;
    F.C.FailNext(3, "Query failed");
    QVERIFY_THROWS_EXCEPTION(std::exception, F.M.BuildReport({0}, false, {5}));
    QVERIFY(!std::filesystem::exists(F.M.HtmlOutputFileName));
    QVERIFY(!F.C.Module.dbc.PacketBuilder().InPacket());
  }

  void customFieldQueriesBindTheFieldIdAndSkipOthers() {
    TFixture F;
    F.CF.AddField(TCFFieldKind::cfkString, "12").SetTitle("Code");
    F.CF.AddField(TCFFieldKind::cfkCurrency, "13").SetTitle("Cost");
    F.CF.AddField(TCFFieldKind::cfkInteger, "{A-B}").SetTitle("Odd");
    F.C.Script("General", F.C.Row(GeneralRow(5)));
    for (const char *Name : {"CFLIST", "CF_12", "CF_13"})
      F.C.Script(Name, F.C.Row({{"id", int64_t(0)}, {"id_task", int64_t(0)}}));
    F.M.ReportFormatKind = trfHtml;
    F.M.BuildReport({6}, true, {5});
    QCOMPARE(F.C.Names(0), (std::vector<std::string>{"CFLIST", "CF_12", "CF_13", "General"}));
    const auto &Q = F.C.Batches[0];
    QCOMPARE(Q[0].SQL, std::string(ReportCFListSQL));
    QCOMPARE(Q[1].SQL, std::string("select id_task,id_cf,val from CF_STRING where "
                                   "id_task=:id_task and id_cf=:id_cf"));
    QCOMPARE(Q[2].SQL.substr(0, 38), std::string("select id_task,id_cf,val from CF_CURRE"));
    QCOMPARE(Q[1].ParamText(0), std::string("id_task=5, id_cf=12"));
  }

  void sectionTable_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    QTest::newRow("group") << 0 << "group" << QStringList{"<kind>1</kind>"} << QStringList{};
    QTest::newRow("task url and number")
        << 0 << "plain"
        << QStringList{"<task_url><![CDATA[zelov:tid=123]]></task_url>",
                       "<number>123</number>",
                       "<priority>700</priority>",
                       "<complete>75</complete>",
                       "<estimated_time>1.5</estimated_time>",
                       "<start>2024-03-05T09:00:00</start>",
                       "<duedate>2024-03-09</duedate>"}
        << QStringList{"date_completed", "date_started"};
    QTest::newRow("no dates") << 0 << "nodates" << QStringList{}
                              << QStringList{"<start>", "<finish>", "start_str", "finish_str",
                                             "duedate"};
    QTest::newRow("completed") << 0 << "completed"
                               << QStringList{"<date_completed>2024-03-06T12:00:00</"
                                              "date_completed>",
                                              "date_completed_str"}
                               << QStringList{"date_started"};
    QTest::newRow("assignment") << 1 << "plain"
                                << QStringList{"<resources_str><![CDATA[Ann, Bob]]></"
                                               "resources_str>"}
                                << QStringList{};
    QTest::newRow("attachments") << 2 << "plain"
                                 << QStringList{"<kind>2</kind>", "<name><![CDATA[a.txt]]></name>",
                                                "<description><![CDATA[see]]></description>"}
                                 << QStringList{};
    QTest::newRow("note") << 3 << "plain"
                          << QStringList{"<plaintext><![CDATA[Hello note]]></plaintext>"}
                          << QStringList{"rtf1"};
    QTest::newRow("comments") << 4 << "plain"
                              << QStringList{"<resource_name><![CDATA[Ann]]></resource_name>",
                                             "<date_created>2024-03-05T10:00:00</date_created>",
                                             "<comment_text><![CDATA[Looks good]]></comment_text>"}
                              << QStringList{};
    QTest::newRow("history") << 5 << "plain" << QStringList{"<log_subitems>"} << QStringList{};
    QTest::newRow("custom fields")
        << 6 << "plain"
        << QStringList{"<value><![CDATA[abc]]></value>", "<value_str><![CDATA['abc']]></value_str>",
                       "<value>1899-12-30T10:15:00</value>", "<code><![CDATA[F_12]]></code>",
                       "<title><![CDATA[Code]]></title>"}
        << QStringList{"Hidden"};
    QTest::newRow("awkward texts")
        << 0 << "awkward" << QStringList{"<name><![CDATA[ab]]]]><![CDATA[>c]]></name>"}
        << QStringList{"\x0b", "\x01"};
  }

  void sectionTable() {
    QFETCH(int, key);
    QFETCH(QString, script);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    TFixture F;
    F.CF.AddField(TCFFieldKind::cfkString, "12").SetTitle("Code");
    F.CF.AddField(TCFFieldKind::cfkTime, "14").SetTitle("At");
    F.CF.AddField(TCFFieldKind::cfkInteger, "15").SetTitle("Hidden");
    TValues Changes;
    if (script == "group")
      Changes = {{"task_type", int64_t(1)}};
    else if (script == "nodates")
      Changes = {{"is_have_datetime", int64_t(0)}, {"is_have_duedate", int64_t(0)}};
    else if (script == "completed")
      Changes = {{"completed_date", 45357.5}};
    else if (script == "awkward")
      Changes = {{"name", std::string("a\x0b\x01"
                                      "b]]>c")}};
    F.C.Script("General", F.C.Row(GeneralRow(5, Changes)));
    F.C.Script("Assignment",
               F.C.Row({{"id", int64_t(5)}, {"assigned_str", std::string("Ann, Bob")}}));
    F.C.Script("Attachments", F.C.Row({{"id_task", int64_t(5)},
                                       {"name", std::string("a.txt")},
                                       {"kind", int64_t(2)},
                                       {"note", std::string("see")}}));
    F.C.Script("Notes", F.C.Row({{"id", int64_t(5)},
                                 {"note", std::string("{\\rtf1\\ansi Hello note\\par}")}}));
    F.C.Script("Comments",
               F.C.Row({{"id_task", int64_t(5)},
                        {"disp_resource", std::string("Ann")},
                        {"date_modified", 45356.4166666666667},
                        {"comment_text", std::string("{\\rtf1\\ansi Looks good\\par}")}}));
    F.C.Script("History", Rows({{{"id_task", int64_t(5)},
                                 {"id_task_log", int64_t(40)},
                                 {"disp_resource", std::string("Ann")},
                                 {"date_modified", 45356.5},
                                 {"description", std::string("Name changed")},
                                 {"comment_text", TFieldValue()}},
                                {{"id_task", int64_t(5)},
                                 {"id_task_log", int64_t(40)},
                                 {"disp_resource", std::string("Ann")},
                                 {"date_modified", 45356.5},
                                 {"description", std::string("Priority changed")},
                                 {"comment_text", TFieldValue()}}}));
    F.C.Script("CFLIST", F.C.Row({{"id", int64_t(5)}, {"c_cf_List", std::string("12;14,")}}));
    F.C.Script("CF_12", F.C.Row({{"id_task", int64_t(5)}, {"val", std::string("abc")}}));
    F.C.Script("CF_14", F.C.Row({{"id_task", int64_t(5)}, {"val", 0.4270833333333333}}));
    F.C.Script("CF_15", F.C.Row({{"id_task", int64_t(5)}, {"val", int64_t(77)}}));
    F.M.ReportFormatKind = trfHtml;
    F.M.BuildReport({key}, true, {5});
    const std::string Xml = F.M.GetTaskHtml(5);
    TXmlDoc Check; // well-formed whatever the texts held
    Check.LoadFromString(Xml);
    for (const QString &P : present)
      QVERIFY2(Xml.find(P.toStdString()) != std::string::npos,
               qPrintable(P + "\n" + QString::fromStdString(Xml)));
    for (const QString &A : absent)
      QVERIFY2(Xml.find(A.toStdString()) == std::string::npos, qPrintable(A));
    if (key == 5) {
      const auto Items =
          Check.Root().FirstChild("tasks").FirstChild("task").FirstChild("history").Elements(
              "log_item");
      QCOMPARE(Items.size(), size_t(1));
      QCOMPARE(Items[0].FirstChild("log_subitems").Elements("log_subitem").size(), size_t(2));
    }
  }

  void allDayTaskShowsDatesOnlyInItsTexts() {
    TFixture F;
    F.C.Script("General", F.C.Row(GeneralRow(5, {{"is_all_day_task", int64_t(1)}})));
    TXmlDoc Doc;
    Doc.LoadFromString(F.TaskXml(5));
    TXmlNode G = Doc.Root().FirstChild("tasks").FirstChild("task").FirstChild("general");
    QCOMPARE(G.FirstChild("start").Text(), std::string("2024-03-05T09:00:00"));
    QCOMPARE(G.FirstChild("start_str").Text(), ShortDateText(45356.375));
    QCOMPARE(G.FirstChild("finish_str").Text(), ShortDateText(45357.75));
  }

  void rtfHasTheTitlesSectionsAndStoredRichText() {
    TFixture F;
    F.C.Script("General", Rows({GeneralRow(5), GeneralRow(6, {{"task_type", int64_t(1)}})}));
    F.C.Script("Notes",
               F.C.Row({{"id", int64_t(5)},
                        {"note", std::string("{\\rtf1\\ansi{\\fonttbl{\\f0\\froman "
                                             "Times;}}{\\colortbl;\\red255\\green0\\blue0;}"
                                             "\\f0\\cf1 Red note\\par}")}}));
    F.C.Script("Attachments", F.C.Row({{"id_task", int64_t(5)},
                                       {"name", std::string("x")},
                                       {"kind", int64_t(7)},
                                       {"note", std::string()}}));
    F.M.ReportFormatKind = trfRtf;
    F.M.BuildReport({0, 2, 3}, false, {5, 6});
    const QString Text = QString::fromStdString(F.Rich.PlainText());
    QVERIFY2(Text.contains("Task #123"), qPrintable(Text));
    QVERIFY(Text.contains("Task group"));
    QVERIFY(Text.contains("Name: Foo"));
    QVERIFY(Text.contains("Complete: 75 %"));
    QVERIFY(Text.contains("(7) x"));
    QVERIFY(Text.contains("Red note"));
    QCOMPARE(Text.count("Notes"), 2);
    // Our reader reopens the RTF with its style sheet and the merged tables.
    const rtf::TRtfReadResult R = rtf::TRtfReader().Read(F.Rich.SaveRtf());
    QVERIFY(R.IsRtf && !R.Damaged);
    QStringList Styles;
    for (const rtf::TRtfStyle &S : R.Document.Styles)
      Styles << QString::fromStdString(S.Name);
    for (const char *Name : {"Normal", "Bold", "H1", "H2", "Intalic", "Left", "Centered",
                             "Left with indent", "prH2", "prH1"})
      QVERIFY2(Styles.contains(Name), Name);
    bool Times = false;
    for (const rtf::TRtfFont &Font : R.Document.Fonts)
      Times = Times || Font.Name == "Times";
    QVERIFY(Times);
    bool Red = false;
    for (const rtf::TRtfColor &C : R.Document.Colors)
      Red = Red || (!C.Auto && C.Red == 255 && C.Green == 0);
    QVERIFY(Red);
  }

  void indexOutOfRange() {
    TFixture F;
    QCOMPARE(F.M.GetItemCount(), 7);
    QCOMPARE(F.M.GetItem(6).Key, 6);
    QVERIFY(F.M.FindItem(-1) == nullptr);
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, F.M.GetItem(7));
  }
};

QTEST_MAIN(TReportManagerTest)
#include "ReportManagerQtTest.moc"
