// The comments panel over the recording fake: the exact load, the grant,
// adding (an empty line adds nothing but still announces and reloads),
// which events keep or empty what is being typed, the layout switch; a
// picture.
#include "client/core/AppPropertiesMng.h"
#include "client/tasks/CommentsViewCtrl.h"
#include "client/ui/RichEditController.h"
#include "testing/client/ConnectedViewCtrl.h"
#include "testing/client/RecordingConnection.h"
#include "testing/qt/GrabWidget.h"
#include "widgets/GridView.h"
#include "widgets/RichTextEdit.h"

#include <QVBoxLayout>
#include <QtTest>

using namespace zel;
using namespace zel::client;
using protocol::TFieldValue;
using protocol::TMemData;
using zel::testing::TRecordingConnection;

namespace {

using Strings = std::vector<std::string>;

const std::string LoadSQL = "select id,id_task,disp_resource,date_modified,comment_text from "
                            "mv_task_comments where id_task=42";
const std::string GrantSQL = "select result as grantedit from SP_CHECK_EDITABLE(42,5)";
const std::string AddSQL = "execute procedure sp_task_comment_add(:id_task, :id_task_log, "
                           ":field_name, :comment_text, :is_create_log,:id_user)";

using TTestComments = zel::testing::TConnectedViewCtrl<TCommentsViewCtrl>;

struct TFixture {
  TRecordingConnection C;
  TBaseSimpleViewCtrlManager Views;
  TOVEventManager Bus;
  TOVEventListener Others;
  std::vector<std::pair<int, int32_t>> Posted;
  TMemData Data;
  QWidget Window;
  QSplitter *Splitter = new QSplitter(Qt::Vertical, &Window);
  QWidget *Input = new QWidget(Splitter);
  widgets::TRichTextEdit *Edit = new widgets::TRichTextEdit(Input);
  widgets::TDataSetTableModel Model;
  widgets::TGridDataController Grid{&Model};
  widgets::TGridView *GridView = new widgets::TGridView(&Grid, Splitter);
  TRichEditController Rich;
  TTestComments View{C.Module, Views, C.UI, C.Props};

  TFixture() {
    C.Module.SetRecalcTaskEnabled(false);
    C.Module.Hooks.CurrentUserID = [] { return int64_t(5); };
    BindViewCtrlManager(C.Module, Views);
    View.SetCurrentUserID(5);
    Data.AddField("ID", protocol::ftLargeint);
    Data.AddField("ID_TASK", protocol::ftLargeint);
    Data.AddField("DISP_RESOURCE", protocol::ftString, 40);
    Data.AddField("DATE_MODIFIED", protocol::ftDateTime);
    Data.AddField("COMMENT_TEXT", protocol::ftBlob);
    Data.Open();
    Model.SetDataSet(&Data);
    Model.SetKeyFieldName("ID");
    Model.AddColumn("DISP_RESOURCE", "User").Width = 80;
    Model.AddColumn("DATE_MODIFIED", "Date Modified").Width = 170;
    widgets::TDataColumn &Text = Model.AddColumn("COMMENT_TEXT", "Comment");
    Text.EditorKind = widgets::TEditorKind::ekRichText;
    Text.Width = 240;
    auto *L = new QVBoxLayout(Input);
    L->setContentsMargins(0, 0, 0, 0);
    L->addWidget(Edit);
    Edit->setAccessibleName("New comment");
    GridView->setAccessibleName("Comments");
    auto *W = new QVBoxLayout(&Window);
    W->addWidget(Splitter);
    Window.resize(520, 360);
    Rich.SetRichEdit(Edit);
    View.SetRichEditController(&Rich);
    View.SetGridView(GridView);
    View.SetDataSet(&Data);
    View.SetSplitter(Splitter, Input, GridView);
    View.Listener().SetManager(&Bus);
    Others.SetManager(&Bus);
    Others.RegisterHandler(ekTaskEdited,
                           [this](TBusEventKind Kind, const TOVEventData &D, const std::string &) {
                             Posted.emplace_back(int(Kind), RecordIdOf(D).value_or(0));
                           });
    Grant(TFieldValue(int64_t(1)));
  }
  void Grant(TFieldValue Value) {
    C.Script(CommentsGrantName, TRecordingConnection::Row({{"grantedit", Value}}));
  }
  void Focus(int32_t Task = 42) { View.SetMasterID(Task); }
  // Types as a user does: into the focused editor.
  void Type(const QString &Text) {
    Window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Window));
    Window.activateWindow();
    Edit->setFocus();
    QTRY_VERIFY(Edit->hasFocus());
    QTest::keyClicks(Edit, Text);
  }
  bool Sent(size_t Batch, const std::string &SQL) const {
    for (const auto &Q : C.Batches.at(Batch))
      if (Q.SQL == SQL)
        return true;
    return false;
  }
};

} // namespace

class CommentsViewCtrlQtTest : public QObject {
  Q_OBJECT
private slots:
  void aFocusedTaskLoadsItsCommentsAndTheGrant() {
    TFixture F;
    F.Focus();
    QCOMPARE(F.C.Batches.size(), size_t(1));
    QCOMPARE(F.C.Batches[0].size(), size_t(2));
    QCOMPARE(F.C.Batches[0][0].SQL, LoadSQL);
    QCOMPARE(F.C.Batches[0][1].SQL, GrantSQL);
    QCOMPARE(F.C.Names(0), (Strings{"qTaskComments", "CommetsGrantEdit"}));
  }

  void theEditorIsEnabledOnlyWithTheGrant_data() {
    QTest::addColumn<int>("Grant"); // -1 null
    QTest::addColumn<bool>("Archive");
    QTest::addColumn<bool>("Enabled");
    QTest::newRow("granted") << 1 << false << true;
    QTest::newRow("refused") << 0 << false << false;
    QTest::newRow("null") << -1 << false << false;
    QTest::newRow("archive") << 1 << true << false;
  }
  void theEditorIsEnabledOnlyWithTheGrant() {
    QFETCH(int, Grant);
    QFETCH(bool, Archive);
    QFETCH(bool, Enabled);
    TFixture F;
    F.C.Props.SetArchiveMode(Archive);
    TFieldValue Value;
    if (Grant >= 0)
      Value = int64_t(Grant);
    F.Grant(Value);
    F.Focus();
    QCOMPARE(F.View.GrantEdit(), Grant == 1);
    QCOMPARE(F.Edit->isEnabled(), Enabled);
  }

  void aTypedCommentIsAddedAndTheInputEmptied() {
    TFixture F;
    F.Focus();
    F.Type("Looks good");
    QVERIFY(F.View.Modified());
    F.View.AddComment();
    QCOMPARE(F.C.Batches.size(), size_t(2));
    QVERIFY(F.Sent(1, AddSQL));
    QVERIFY(F.Sent(1, LoadSQL));
    const auto &Add = F.C.Batches[1][0];
    QVERIFY2(Add.ParamText().find("id_task=42") != std::string::npos, Add.ParamText().c_str());
    QVERIFY2(Add.ParamText().find("field_name=comment") != std::string::npos,
             Add.ParamText().c_str());
    QVERIFY2(Add.ParamText().find("is_create_log=1") != std::string::npos, Add.ParamText().c_str());
    QCOMPARE(F.Posted, (std::vector<std::pair<int, int32_t>>{{9, 42}}));
    QVERIFY(!F.View.Modified());
    QVERIFY(F.Edit->IsEmpty());
  }

  void anEmptyLineAddsNothingButAnnouncesAndReloads() {
    TFixture F;
    F.Focus();
    F.View.AddComment();
    QCOMPARE(F.C.Batches.size(), size_t(2));
    QVERIFY(!F.Sent(1, AddSQL));
    QVERIFY(F.Sent(1, LoadSQL));
    QCOMPARE(F.Posted, (std::vector<std::pair<int, int32_t>>{{9, 42}}));
  }

  // Regression: a refused add, or a reload of the same task, threw the
  // typed text away.
  void aRefusedAddOrAReloadKeepsTheTypedText() {
    TFixture F;
    F.Focus();
    F.Type("Keep me");
    F.C.FailNext(1, "No rights");
    QVERIFY_THROWS_EXCEPTION(std::exception, F.View.AddComment());
    QVERIFY(F.View.Modified());
    QCOMPARE(F.Edit->PlainText(), QStringLiteral("Keep me"));
    // The task edited elsewhere (a note saved, say): the same task reloads.
    {
      TOVEventBracket B(F.Bus);
      F.Bus.PostEvent(ekTaskEdited, int32_t(42));
    }
    QCOMPARE(F.C.Batches.size(), size_t(3));
    QVERIFY(F.Sent(2, LoadSQL));
    QVERIFY(F.View.Modified());
    QCOMPARE(F.Edit->PlainText(), QStringLiteral("Keep me"));
  }

  void anotherTaskAsksFirst_data() {
    QTest::addColumn<bool>("Save");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
  }
  void anotherTaskAsksFirst() {
    QFETCH(bool, Save);
    TFixture F;
    F.Focus();
    F.Type("Before I go");
    F.C.UI.ConfirmAnswer = Save;
    F.Focus(43);
    QVERIFY(F.C.UI.Has("confirm Comment has been modified. Do you want to save it?"));
    // Saved for the task it was typed for, before the other one loads.
    QCOMPARE(F.C.Batches.size(), size_t(Save ? 3 : 2));
    QCOMPARE(F.Sent(1, AddSQL), Save);
    if (Save)
      QVERIFY(F.C.Batches[1][0].ParamText().find("id_task=42") != std::string::npos);
    QVERIFY(!F.View.Modified());
    QVERIFY(F.Edit->IsEmpty());
  }

  // Add and cancel need typed text and are hidden in archive mode.
  void addAndCancelFollowTheTypedText_data() {
    QTest::addColumn<bool>("Archive");
    QTest::newRow("normal") << false;
    QTest::newRow("archive") << true;
  }
  void addAndCancelFollowTheTypedText() {
    QFETCH(bool, Archive);
    TFixture F;
    TCommandAction Add, Cancel;
    F.View.SetAction(cmdCommentsAdd, &Add);
    F.View.SetAction(cmdCommentsCancel, &Cancel);
    F.Focus();
    Add.Update();
    QVERIFY(!Add.Enabled);
    F.Type("Draft");
    F.C.Props.SetArchiveMode(Archive);
    for (TCommandAction *A : {&Add, &Cancel}) {
      A->Update();
      QCOMPARE(A->Visible, !Archive);
      QCOMPARE(A->Enabled, !Archive);
    }
    F.View.AddComment();
    QCOMPARE(F.C.Batches.size(), size_t(Archive ? 1 : 2));
  }

  void theLayoutSwitchHalvesTheNewDirection() {
    TFixture F;
    F.Focus();
    F.Window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&F.Window));
    QVERIFY(F.View.VerticalLayout());
    F.View.SetVerticalLayout(false);
    QCOMPARE(F.Splitter->orientation(), Qt::Horizontal);
    const QList<int> Sizes = F.Splitter->sizes();
    QVERIFY2(std::abs(Sizes[0] - Sizes[1]) <= F.Splitter->handleWidth() + 1,
             qPrintable(QString("%1 %2").arg(Sizes[0]).arg(Sizes[1])));
    F.View.SetVerticalLayout(true);
    QCOMPARE(F.Splitter->orientation(), Qt::Vertical);
  }

  void picture() {
    TFixture F;
    F.C.Script(CommentsLoadName, [](TMemData &D) {
      D.AddField("ID", protocol::ftLargeint);
      D.AddField("ID_TASK", protocol::ftLargeint);
      D.AddField("DISP_RESOURCE", protocol::ftString, 40);
      D.AddField("DATE_MODIFIED", protocol::ftDateTime);
      D.AddField("COMMENT_TEXT", protocol::ftBlob);
      D.Open();
      const std::pair<const char *, const char *> Rows[] = {
          {"Ann", "{\\rtf1 Please check the \\b figures\\b0  before Friday.}"},
          {"Bob", "{\\rtf1 Done, two fixed.}"}};
      int64_t Id = 1;
      for (const auto &[Who, Text] : Rows) {
        D.Append();
        D.FieldByName("ID").SetAsLargeInt(Id++);
        D.FieldByName("ID_TASK").SetAsLargeInt(42);
        D.FieldByName("DISP_RESOURCE").SetAsString(Who);
        D.FieldByName("DATE_MODIFIED").SetAsDateTime(46099.5 + double(Id) / 24);
        D.FieldByName("COMMENT_TEXT").SetAsString(Text);
        D.Post();
      }
    });
    F.Focus();
    F.Type("A new remark");
    QCOMPARE(F.Data.RecordCount(), 2);
    QVERIFY(!zel::testing::GrabToPng(F.Window, "CommentsPanel").isEmpty());
  }
};

QTEST_MAIN(CommentsViewCtrlQtTest)
#include "CommentsViewCtrlQtTest.moc"
