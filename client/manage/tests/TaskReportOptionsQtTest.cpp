// The "Report options" dialog offscreen over the recording fake: its first
// use and stored state, the enabled states, the files an HTML build writes
// and the RTF preview's page.
#include "client/core/Settings.h"
#include "client/manage/TaskReportOptions.h"
#include "protocol/MemData.h"
#include "testing/TempDir.h"
#include "testing/client/RecordingConnection.h"
#include "testing/qt/GrabWidget.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPageLayout>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <filesystem>

using namespace zel;
using namespace zel::client;
using zel::testing::TRecordingConnection;
using zel::testing::TTempDir;

namespace {

struct TFixture {
  TRecordingConnection C;
  TTempDir Dsk, Xslt, Out;
  TReportContext Ctx;
  TFixture() {
    TFrmBase::SetPlacementFolder(Dsk.Path());
    std::filesystem::create_directories(Xslt.File("html"));
    std::filesystem::copy_file(ZEL_TEST_DATA_DIR "../XSLT/TaskReport.xslt",
                               Xslt.File("html/TaskReport.xslt"));
    Ctx.Module = &C.Module;
    Ctx.UI = &C.UI;
    Ctx.XSLTFolder = Xslt.Path();
    Ctx.OutputFolder = Out.File("reports/");
    Ctx.IsConnected = [] { return true; };
    C.Script("General", C.Row({{"id", int64_t(5)},
                               {"name", std::string("Foo")},
                               {"task_type", int64_t(2)},
                               {"task_number", int64_t(123)},
                               {"priority", int64_t(500)},
                               {"complete", int64_t(10)}}));
    for (const char *Name : {"Assignment", "Attachments", "Notes", "Comments", "History", "CFLIST"})
      C.Script(Name, C.Row({{"id", int64_t(0)}, {"id_task", int64_t(0)}}));
  }
  ~TFixture() { TFrmBase::SetPlacementFolder({}); }
  std::vector<std::string> OutFiles() const {
    std::vector<std::string> Names;
    if (std::filesystem::exists(Out.File("reports")))
      for (const auto &E : std::filesystem::directory_iterator(Out.File("reports")))
        Names.push_back(E.path().filename().string());
    std::sort(Names.begin(), Names.end());
    return Names;
  }
};

QList<bool> Checks(const TFrmTaskReportOptions &D) {
  QList<bool> Out;
  for (int I = 0; I < D.lSections->count(); ++I)
    Out << (D.lSections->item(I)->checkState() == Qt::Checked);
  return Out;
}

} // namespace

class TTaskReportOptionsTest : public QObject {
  Q_OBJECT

private slots:
  void firstUseChecksEverythingAndSelectsHtml() {
    TFixture F;
    TFrmTaskReportOptions D(F.Ctx);
    D.show();
    QCOMPARE(Checks(D), QList<bool>(7, true));
    QVERIFY(D.rHTML->isChecked());
    QVERIFY(D.eHtmlTmpl->isEnabled());
    QCOMPARE(D.eHtmlTmpl->count(), 2);
    QCOMPARE(D.eHtmlTmpl->itemText(0), QStringLiteral("XML data"));
    QVERIFY(D.eHtmlTmpl->itemData(0).isNull());
    QCOMPARE(D.eHtmlTmpl->itemText(1), QStringLiteral("TaskReport.xslt"));
    QCOMPARE(D.eHtmlTmpl->itemData(1).toString().toStdString(),
             F.Xslt.File("html/TaskReport.xslt"));
    QCOMPARE(D.eHtmlTmpl->currentIndex(), 0);
    QCOMPARE(D.lSections->item(6)->text(), QStringLiteral("Custom fields"));
    QVERIFY(!zel::testing::GrabToPng(D, "TaskReportOptions").isEmpty());
  }

  void storedStateIsRestoredAndSaved() {
    TFixture F;
    {
      TFrmTaskReportOptions D(F.Ctx);
      TSettings S(D.PlacementFile());
      S.Write("Default", "ListState", TVariant("10"));
      S.Write("Default", "rRTF", TVariant(true));
      S.UpdateFile();
    }
    TFrmTaskReportOptions D(F.Ctx);
    D.show();
    QCOMPARE(Checks(D), (QList<bool>{true, false, true, true, true, true, true}));
    QVERIFY(D.rRTF->isChecked());
    QVERIFY(!D.eHtmlTmpl->isEnabled());
    D.lSections->item(6)->setCheckState(Qt::Unchecked);
    D.rHTML->setChecked(true);
    D.reject();
    TSettings S(D.PlacementFile());
    QCOMPARE(S.ReadString("Default", "ListState", ""), std::string("1011110"));
    QCOMPARE(S.ReadBool("Default", "rRTF", true), false);
  }

  void enabledStatesFollowChecksAndFormat() {
    TFixture F;
    TFrmTaskReportOptions D(F.Ctx);
    D.show();
    D.ActionUncheckAllExecute();
    QVERIFY(!D.bBuild->isEnabled());
    D.lSections->item(3)->setCheckState(Qt::Checked);
    QVERIFY(D.bBuild->isEnabled());
    QTest::mouseClick(D.bUncheckAll, Qt::LeftButton);
    QVERIFY(!D.bBuild->isEnabled());
    QTest::mouseClick(D.bCheckAll, Qt::LeftButton);
    QVERIFY(D.bBuild->isEnabled());
    D.rRTF->setChecked(true);
    QVERIFY(!D.lTmpl->isEnabled());
    QVERIFY(!D.eHtmlTmpl->isEnabled());
    D.rHTML->setChecked(true);
    QVERIFY(D.lTmpl->isEnabled());
    QVERIFY(D.eHtmlTmpl->isEnabled());
  }

  void htmlBuildsWriteXmlOrHtmlAndNothingElse() {
    TFixture F;
    TFrmTaskReportOptions D(F.Ctx);
    D.SetTasks({5});
    D.show();
    QTest::mouseClick(D.bBuild, Qt::LeftButton);
    QCOMPARE(F.C.Batches.size(), size_t(1));
    std::vector<std::string> Files = F.OutFiles();
    QCOMPARE(Files.size(), size_t(1));
    QVERIFY(Files[0].rfind("html_task_info", 0) == 0);
    QVERIFY(Files[0].size() > 4 && Files[0].substr(Files[0].size() - 4) == ".xml");
    QCOMPARE(std::filesystem::status(F.Out.File("reports")).permissions() &
                 std::filesystem::perms::all,
             std::filesystem::perms::owner_all);
    const std::string Xml = zel::testing::ReadTextFile(D.LastOutputFile());
    QVERIFY(Xml.find("<name><![CDATA[Foo]]></name>") != std::string::npos);
    QVERIFY(F.C.UI.Has("open file://" + D.LastOutputFile()));

    D.eHtmlTmpl->setCurrentIndex(1);
    QTest::mouseClick(D.bBuild, Qt::LeftButton);
    Files = F.OutFiles();
    QCOMPARE(Files.size(), size_t(2));
    const std::string Html = zel::testing::ReadTextFile(D.LastOutputFile());
    QVERIFY(D.LastOutputFile().substr(D.LastOutputFile().size() - 5) == ".html");
    QVERIFY(Html.find("<html") != std::string::npos);
    QVERIFY(Html.find("Task #123") != std::string::npos);
    QVERIFY(Html.find("zelov:tid=123") != std::string::npos);
    for (size_t I = Html.find('\n'); I != std::string::npos; I = Html.find('\n', I + 1))
      QVERIFY(I > 0 && Html[I - 1] == '\r');
    QVERIFY(!F.C.UI.Has("error"));
  }

  void withoutConnectionNothingIsBuilt() {
    TFixture F;
    F.Ctx.IsConnected = [] { return false; };
    TFrmTaskReportOptions D(F.Ctx);
    D.SetTasks({5});
    D.show();
    QTest::mouseClick(D.bBuild, Qt::LeftButton);
    QVERIFY(F.C.Batches.empty());
    QVERIFY(F.OutFiles().empty());
  }

  void aBadTemplateShowsTheErrorAndKeepsTheDialog() {
    TFixture F;
    zel::testing::WriteTextFile(F.Xslt.File("broken.xslt"), "<xsl:stylesheet");
    TFrmTaskReportOptions D(F.Ctx);
    D.SetTasks({5});
    D.show();
    const int Broken = D.eHtmlTmpl->findText("broken.xslt");
    QVERIFY(Broken > 0);
    D.eHtmlTmpl->setCurrentIndex(Broken);
    QTest::mouseClick(D.bBuild, Qt::LeftButton);
    QVERIFY(F.C.UI.Has("error The template"));
    QVERIFY(D.isVisible());
    QVERIFY(!F.C.Module.dbc.PacketBuilder().InPacket());
  }

  void rtfPreviewIsALetterPageWithHalfInchMargins() {
    TFixture F;
    TFrmTaskReportOptions D(F.Ctx);
    D.SetTasks({5});
    D.show();
    D.rRTF->setChecked(true);
    bool Shown = false;
    D.OnPreview = [&](QDialog &Preview, QPrinter &Printer) {
      Shown = true;
      const QPageLayout L = Printer.pageLayout();
      QCOMPARE(L.pageSize().id(), QPageSize::Letter);
      const QMarginsF M = L.margins(QPageLayout::Millimeter);
      QVERIFY(qAbs(M.left() - 12.7) < 0.01 && qAbs(M.top() - 12.7) < 0.01);
      QVERIFY(qAbs(M.right() - 12.7) < 0.01 && qAbs(M.bottom() - 12.7) < 0.01);
      QTimer::singleShot(0, &Preview, [&Preview] {
        Preview.resize(900, 700);
        zel::testing::GrabToPng(Preview, "TaskReportPreview");
        Preview.reject();
      });
    };
    QTest::mouseClick(D.bBuild, Qt::LeftButton);
    QVERIFY(Shown);
    QVERIFY(F.OutFiles().empty());
    QVERIFY(QString::fromStdString(D.RichDoc().PlainText()).contains("Name: Foo"));
  }
};

QTEST_MAIN(TTaskReportOptionsTest)
#include "TaskReportOptionsQtTest.moc"
