// The e-mail wizard offscreen over the recording fake: the recipients and
// subjects of each message it queues, the page checks, the boxes it shows
// and the keys it keeps.
#include "client/core/EventListener.h"
#include "client/core/Settings.h"
#include "client/manage/SendTaskEmailOptions.h"
#include "protocol/MemData.h"
#include "testing/TempDir.h"
#include "testing/client/RecordingConnection.h"
#include "testing/qt/GrabWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

#include <filesystem>

using namespace zel;
using namespace zel::client;
using zel::testing::TRecordedQuery;
using zel::testing::TRecordingConnection;
using zel::testing::TTempDir;

namespace {

class TViewTexts : public TTaskViewTexts {
public:
  std::string GetRecordDisplayText(int32_t TaskID, const std::string &Column) const override {
    if (Column == "TASK_NUMBER")
      return TaskID == 5 ? "123" : "124";
    if (Column == "NAME")
      return TaskID == 5 ? "Foo" : "Bar\nbaz";
    return {};
  }
};

struct TFixture {
  TRecordingConnection C;
  TTempDir Dsk, Xslt;
  TOVEventManager Events;
  TOVEventListener Listener;
  std::vector<std::pair<int, int32_t>> Heard;
  TReportContext Ctx;
  TViewTexts View;
  TFixture() {
    TFrmBase::SetPlacementFolder(Dsk.Path());
    C.Module.Hooks.CurrentUserID = [] { return int64_t(7); };
    Ctx.Module = &C.Module;
    Ctx.UI = &C.UI;
    Ctx.Events = &Events;
    Ctx.XSLTFolder = Xslt.Path();
    Ctx.IsConnected = [] { return true; };
    Listener.SetManager(&Events);
    Listener.OnEventAdded = [this](const TOVEvent &E) {
      Heard.emplace_back(int(E.Kind), RecordIdOf(E.Data).value_or(-1));
    };
    C.Script("Resources", [](protocol::TMemData &D) {
      D.AddField("id", protocol::ftInteger);
      D.AddField("name", protocol::ftString, 40);
      D.AddField("email", protocol::ftString, 40);
      D.Open();
      for (auto [ID, Name, Mail] :
           {std::tuple{2, "Ann", "ann@x"}, std::tuple{3, "Bob", " bob@y "}}) {
        D.Append();
        D.FieldByName("id").SetAsInteger(ID);
        D.FieldByName("name").SetAsString(Name);
        D.FieldByName("email").SetAsString(Mail);
        D.Post();
      }
    });
    C.Script("PrepaireIDs", C.Row({{"ID", int64_t(3200)}}));
    C.Script("General", [](protocol::TMemData &D) {
      D.AddField("id", protocol::ftInteger);
      D.AddField("name", protocol::ftBlob);
      D.AddField("task_type", protocol::ftInteger);
      D.AddField("task_number", protocol::ftInteger);
      D.Open();
      for (int ID : {5, 6}) {
        D.Append();
        D.FieldByName("id").SetAsInteger(ID);
        D.FieldByName("name").SetAsString(ID == 5 ? "Foo" : "Bar");
        D.FieldByName("task_type").SetAsInteger(2);
        D.FieldByName("task_number").SetAsInteger(118 + ID);
        D.Post();
      }
    });
    for (const char *Name : {"Assignment", "Attachments", "Notes", "Comments", "History", "CFLIST"})
      C.Script(Name, C.Row({{"id", int64_t(0)}, {"id_task", int64_t(0)}}));
  }
  ~TFixture() { TFrmBase::SetPlacementFolder({}); }

  // The messages of the last batch that called the procedure.
  const TRecordedQuery *Messages() const {
    for (auto B = C.Batches.rbegin(); B != C.Batches.rend(); ++B)
      for (const TRecordedQuery &Q : *B)
        if (Q.SQL == SendTaskEmailSQL)
          return &Q;
    return nullptr;
  }
  std::vector<std::string> Param(const std::string &Name) const {
    std::vector<std::string> Out;
    if (const TRecordedQuery *Q = Messages())
      for (const auto &List : Q->Params)
        for (const std::string &Item : List)
          if (Item.rfind(Name + "=", 0) == 0)
            Out.push_back(Item.substr(Name.size() + 1));
    return Out;
  }
};

void ToLastPage(TFrmSendTaskEmailOptions &W) {
  W.bNextFinishClick();
  W.bNextFinishClick();
  QCOMPARE(W.Page(), 2);
}

} // namespace

class TSendTaskEmailOptionsTest : public QObject {
  Q_OBJECT

private slots:
  void customListWithTwoAddressesQueuesFourTrimmedMessages() {
    TFixture F;
    TFrmSendTaskEmailOptions W(F.Ctx);
    W.SetTasks({5, 6}, {"2", "3"});
    W.show();
    QCOMPARE(W.lResources->count(), 2);
    W.rToFromList->setChecked(true);
    W.eAdditionalEmails->setText("a@x; b@y");
    ToLastPage(W);
    QCOMPARE(W.bNextFinish->text(), QStringLiteral("Send"));
    W.bNextFinishClick();
    QCOMPARE(F.Param("bcc"), (std::vector<std::string>{"a@x", "b@y", "a@x", "b@y"}));
    QCOMPARE(F.Param("id_task"), (std::vector<std::string>{"5", "5", "6", "6"}));
    QCOMPARE(F.Param("id_task_log"), std::vector<std::string>(4, "3200"));
    QCOMPARE(F.Param("id_user"), std::vector<std::string>(4, "7"));
    QCOMPARE(F.Param("ATTACH_FILES"), std::vector<std::string>(4, "0"));
    QCOMPARE(F.Param("subject"), std::vector<std::string>(4, "null"));
    // Each body is its own task's report XML.
    const auto Bodies = F.Messages()->Params;
    QVERIFY(Bodies[0][1].find("Foo") != std::string::npos);
    QVERIFY(Bodies[0][1].find("Bar") == std::string::npos);
    QVERIFY(Bodies[2][1].find("Bar") != std::string::npos);
    QVERIFY(F.C.UI.Has("info 4 message(s) have been sent to queue."));
    QCOMPARE(
        F.Heard,
        (std::vector<std::pair<int, int32_t>>{
            {ekTaskEdited, 5}, {ekTaskGroupEdited, 5}, {ekTaskEdited, 6}, {ekTaskGroupEdited, 6}}));
    // The recalculation rides along with the messages' batch.
    QCOMPARE(F.C.Batches.back().back().Name, std::string("RecalcTask"));
  }

  void assignedResourcesGiveTheirTrimmedAddresses() {
    TFixture F;
    TFrmSendTaskEmailOptions W(F.Ctx);
    W.SetTasks({5, 6, 8}, {"2;3", "3", "4,9"});
    W.show();
    QCOMPARE(W.BuildRecipients(0), std::string("; ann@x; bob@y"));
    W.eAdditionalEmails->setText(" c@z ");
    QCOMPARE(W.BuildRecipients(1), std::string("c@z;; bob@y"));
    QVERIFY(!W.lResources->isEnabled());
    W.eAdditionalEmails->clear();
    ToLastPage(W);
    W.eAttachFiles->setChecked(true);
    W.bNextFinishClick();
    QCOMPARE(F.Param("bcc"), (std::vector<std::string>{"ann@x", "bob@y", "bob@y"}));
    QCOMPARE(F.Param("ATTACH_FILES"), std::vector<std::string>(3, "1"));
    // Task 8 has no address: no message and no events for it.
    for (const auto &E : F.Heard)
      QVERIFY(E.second != 8);
  }

  void customSubjectExpandsMacros() {
    TFixture F;
    TFrmSendTaskEmailOptions W(F.Ctx);
    W.SetTasks({5, 6}, {"2", "2"});
    W.SetTaskView(&F.View);
    W.show();
    QVERIFY(!W.eSubject->isEnabled());
    W.chSubject->setChecked(true);
    QVERIFY(W.eSubject->isEnabled());
    W.eSubject->setEditText("Task : ");
    W.eSubject->lineEdit()->setCursorPosition(5);
    W.InsertMacro(0);
    W.eSubject->lineEdit()->end(false);
    W.InsertMacro(1);
    QCOMPARE(W.eSubject->currentText(), QStringLiteral("Task %Number%: %Name%"));
    QCOMPARE(W.ExpandSubject(5), std::string("Task 123: Foo"));
    QCOMPARE(W.ExpandSubject(6), std::string("Task 124: Bar baz"));
    QCOMPARE(W.MacroMenu->actions().size(), 13);
    QCOMPARE(W.MacroMenu->actions()[12]->text(), QStringLiteral("%Resources%"));
    ToLastPage(W);
    W.bNextFinishClick();
    QCOMPARE(F.Param("subject"), (std::vector<std::string>{"Task 123: Foo", "Task 124: Bar baz"}));
    W.chSubject->setChecked(false);
    QCOMPARE(W.ExpandSubject(5), std::string());
    QVERIFY(!zel::testing::GrabToPng(W, "SendTaskEmailOptions_output").isEmpty());
  }

  void noAddressShowsTheErrorAndSendsNothing() {
    TFixture F;
    TFrmSendTaskEmailOptions W(F.Ctx);
    W.SetTasks({5}, {"4"});
    W.show();
    ToLastPage(W);
    const size_t Before = F.C.Batches.size();
    W.bNextFinishClick();
    QVERIFY(F.C.UI.Has("error There are no messages for sending.\rTask haven't any assigned "
                       "resource or resources have empty E-mail address field."));
    for (size_t I = Before; I < F.C.Batches.size(); ++I)
      for (const TRecordedQuery &Q : F.C.Batches[I])
        QVERIFY(Q.SQL != SendTaskEmailSQL);
    QVERIFY(!F.C.Module.dbc.PacketBuilder().InPacket());
    QCOMPARE(F.Events.UpdateCount(), 0);
  }

  void aFailedBuildQueuesNothingAndClosesEverything() {
    TFixture F;
    TFrmSendTaskEmailOptions W(F.Ctx);
    W.SetTasks({5}, {"2"});
    W.show();
    ToLastPage(W);
    F.C.FailNext(3, "Report query failed");
    W.bNextFinishClick();
    QVERIFY(F.C.UI.Has("error Report query failed"));
    QVERIFY(F.Messages() == nullptr);
    QVERIFY(!F.C.Module.dbc.PacketBuilder().InPacket());
    QCOMPARE(F.Events.UpdateCount(), 0);
    QVERIFY(F.Heard.empty());
    // The wizard stays usable: the next send goes through.
    W.bNextFinishClick();
    QCOMPARE(F.Param("bcc"), std::vector<std::string>{"ann@x"});
  }

  void pageChecksRefuseBothDirections() {
    TFixture F;
    TFrmSendTaskEmailOptions W(F.Ctx);
    W.SetTasks({5}, {"2"});
    W.show();
    QVERIFY(!W.bBack->isEnabled());
    QTest::mouseClick(W.bUncheckAll_Sections, Qt::LeftButton);
    W.bNextFinishClick();
    QCOMPARE(W.Page(), 0);
    QVERIFY(F.C.UI.Has("error You need to select at least one data section."));
    QTest::mouseClick(W.bCheckAll_Sections, Qt::LeftButton);
    W.bNextFinishClick();
    QCOMPARE(W.Page(), 1);
    QVERIFY(W.bBack->isEnabled());
    W.rToFromList->setChecked(true);
    QVERIFY(W.lResources->isEnabled());
    QVERIFY(!zel::testing::GrabToPng(W, "SendTaskEmailOptions_recipients").isEmpty());
    const std::string Empty = "error The e-mail list is empty.\rYou need to select some resources "
                              "or to fill field 'Additional e-mail list'.";
    W.bNextFinishClick();
    QCOMPARE(W.Page(), 1);
    W.bBackClick();
    QCOMPARE(W.Page(), 1);
    QCOMPARE(F.C.UI.With(Empty).size(), size_t(2));
    W.lResources->item(1)->setCheckState(Qt::Checked);
    W.bBackClick();
    QCOMPARE(W.Page(), 0);
    QVERIFY(!zel::testing::GrabToPng(W, "SendTaskEmailOptions_sections").isEmpty());
  }

  void withoutConnectionSendDoesNothing() {
    TFixture F;
    bool Connected = true;
    F.Ctx.IsConnected = [&Connected] { return Connected; };
    TFrmSendTaskEmailOptions W(F.Ctx);
    W.SetTasks({5}, {"2"});
    W.show();
    ToLastPage(W);
    Connected = false;
    const size_t Before = F.C.Batches.size();
    W.bNextFinishClick();
    QCOMPARE(F.C.Batches.size(), Before);
  }

  void theNineKeysPersist() {
    TFixture F;
    zel::testing::WriteTextFile(F.Xslt.File("a.xslt"), "<x/>");
    zel::testing::WriteTextFile(F.Xslt.File("b.xslt"), "<x/>");
    {
      TFrmSendTaskEmailOptions W(F.Ctx);
      W.show();
      QCOMPARE(W.eHtmlTmpl->count(), 2);
      W.lSections->item(2)->setCheckState(Qt::Unchecked);
      W.eAttachFiles->setChecked(true);
      W.eHeader->setPlainText("Hello, all\nsecond line");
      W.eFooter->setPlainText("Bye");
      W.eAdditionalEmails->setText("a@x; b@y");
      W.eHtmlTmpl->setCurrentIndex(1);
      W.chSubject->setChecked(true);
      W.eSubject->addItem("Old subject");
      W.eSubject->setEditText("Task %Number%");
      W.reject();
    }
    TFrmSendTaskEmailOptions W(F.Ctx);
    W.show();
    QCOMPARE(W.lSections->item(2)->checkState(), Qt::Unchecked);
    QCOMPARE(W.lSections->item(3)->checkState(), Qt::Checked);
    QVERIFY(W.eAttachFiles->isChecked());
    QCOMPARE(W.eHeader->toPlainText(), QStringLiteral("Hello, all\nsecond line"));
    QCOMPARE(W.eFooter->toPlainText(), QStringLiteral("Bye"));
    QCOMPARE(W.eAdditionalEmails->text(), QStringLiteral("a@x; b@y"));
    QCOMPARE(W.eHtmlTmpl->currentIndex(), 1);
    QVERIFY(W.chSubject->isChecked() && W.eSubject->isEnabled());
    QCOMPARE(W.eSubject->currentText(), QStringLiteral("Task %Number%"));
    QCOMPARE(W.eSubject->findText("Old subject"), 0);
    // The recipient mode and the checked resources start afresh.
    QVERIFY(W.rToByTasks->isChecked());
    TSettings S(W.PlacementFile());
    QCOMPARE(S.ReadString("Default", "eHeader", ""), std::string("\"Hello, all\",\"second line\""));
  }
};

QTEST_MAIN(TSendTaskEmailOptionsTest)
#include "SendTaskEmailOptionsQtTest.moc"
