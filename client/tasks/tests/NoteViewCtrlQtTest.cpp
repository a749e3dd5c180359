// The note panel over the recording fake: the load (once per batch), the
// edit right from the task view's row, saving as RTF and plain text or as
// NULLs when emptied, a failed save that keeps the changes, the save
// question, and a note save that leaves a comment being typed alone; a
// picture.
#include "client/core/AppPropertiesMng.h"
#include "client/tasks/CommentsViewCtrl.h"
#include "client/tasks/NoteViewCtrl.h"
#include "client/ui/RichEditController.h"
#include "client/views/BaseViewCtrl.h"
#include "testing/client/ConnectedViewCtrl.h"
#include "testing/client/RecordingConnection.h"
#include "testing/qt/GrabWidget.h"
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

const std::string StoredNote = "{\\rtf1\\ansi Call the \\b supplier\\b0  on Monday.\\par}";

// The active task view as the panel sees it: its focused task and that
// row's edit right.
class TFakeTaskView : public TOVBaseViewCtrl {
public:
  using TOVBaseViewCtrl::TOVBaseViewCtrl;
  TBusEventKind GetChangeEventKind() const override { return ekTaskEdited; }
  bool IsDataBound() const override { return true; }
  int32_t FocusedRecordID() const override { return Focused; }
  TFieldValue GetFocusedValue(const std::string &Name) override {
    return Name == "grant_edit" ? Grant : TFieldValue();
  }
  int32_t Focused = 42;
  TFieldValue Grant = int64_t(1);
};

using TTestNote = zel::testing::TConnectedViewCtrl<TNoteViewCtrl>;

struct TFixture {
  TRecordingConnection C;
  TBaseSimpleViewCtrlManager Views;
  TOVEventManager Bus;
  QWidget Window;
  widgets::TRichTextEdit *Edit = new widgets::TRichTextEdit(&Window);
  TRichEditController Rich;
  TFakeTaskView Tasks{C.Module, Views, C.UI};
  TTestNote View{C.Module, Views, C.UI, C.Props};

  TFixture() {
    C.Module.SetRecalcTaskEnabled(false);
    C.Module.Hooks.CurrentUserID = [] { return int64_t(5); };
    BindViewCtrlManager(C.Module, Views);
    View.SetCurrentUserID(5);
    auto *L = new QVBoxLayout(&Window);
    L->addWidget(Edit);
    Edit->setAccessibleName("Note");
    Window.resize(420, 220);
    Rich.SetRichEdit(Edit);
    View.SetRichEditController(&Rich);
    View.Listener().SetManager(&Bus);
    Note(StoredNote);
  }
  void Note(TFieldValue Value) {
    C.Script(NoteLoadName, TRecordingConnection::Row({{"note", Value}}));
  }
  void Focus(int32_t Task = 42) {
    Tasks.Focused = Task;
    View.SetMasterViewCtrl(&Tasks);
  }
  void Type(widgets::TRichTextEdit &E, const QString &Text) {
    Window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Window));
    Window.activateWindow();
    E.setFocus();
    QTRY_VERIFY(E.hasFocus());
    QTest::keyClicks(&E, Text);
  }
  const zel::testing::TRecordedQuery *Find(size_t Batch, const std::string &SQL) const {
    for (const auto &Q : C.Batches.at(Batch))
      if (Q.SQL == SQL)
        return &Q;
    return nullptr;
  }
};

} // namespace

class NoteViewCtrlQtTest : public QObject {
  Q_OBJECT
private slots:
  void aFocusedTaskShowsItsNote() {
    TFixture F;
    F.Focus();
    QCOMPARE(F.C.Batches.size(), size_t(1));
    QCOMPARE(F.C.Batches[0][0].SQL, std::string("select note from tasks where id=42"));
    QCOMPARE(F.C.Names(0), Strings{"LoadNotes"});
    QCOMPARE(F.Edit->PlainText(), QStringLiteral("Call the supplier on Monday."));
    QVERIFY(!F.View.Modified());
  }

  void theEditorFollowsTheRight_data() {
    QTest::addColumn<int>("Grant"); // -1 null
    QTest::addColumn<bool>("Archive");
    QTest::addColumn<bool>("Enabled");
    QTest::newRow("granted") << 1 << false << true;
    QTest::newRow("refused") << 0 << false << false;
    QTest::newRow("null") << -1 << false << false;
    QTest::newRow("archive") << 1 << true << false;
  }
  void theEditorFollowsTheRight() {
    QFETCH(int, Grant);
    QFETCH(bool, Archive);
    QFETCH(bool, Enabled);
    TFixture F;
    F.C.Props.SetArchiveMode(Archive);
    F.Tasks.Grant = TFieldValue();
    if (Grant >= 0)
      F.Tasks.Grant = int64_t(Grant);
    F.Focus();
    QCOMPARE(F.Edit->isEnabled(), Enabled);
    TCommandAction Save;
    F.View.SetAction(cmdNoteApply, &Save);
    Save.Update();
    QCOMPARE(Save.Visible, !Archive);
    QVERIFY(!Save.Enabled); // nothing typed yet
  }

  void aBatchLoadsTheNoteOnce() {
    TFixture F;
    F.Focus();
    F.View.BeginPacket();
    F.View.RefreshData();
    F.View.RefreshData();
    F.View.ExecutePacket();
    F.View.EndPacket();
    QCOMPARE(F.C.Names(1), Strings{"LoadNotes"});
  }

  void savingSendsBothFormsOrNulls_data() {
    QTest::addColumn<bool>("Empty");
    QTest::newRow("typed") << false;
    QTest::newRow("emptied") << true;
  }
  void savingSendsBothFormsOrNulls() {
    QFETCH(bool, Empty);
    TFixture F;
    F.Focus();
    F.Type(*F.Edit, " Again.");
    if (Empty) {
      QTest::keyClick(F.Edit, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClick(F.Edit, Qt::Key_Delete);
    }
    QVERIFY(F.View.Modified());
    F.View.SaveNote();
    QCOMPARE(F.C.Batches.size(), size_t(2));
    const auto *Save = F.Find(1, NoteSaveSQL);
    QVERIFY(Save);
    const std::string P = Save->ParamText();
    QVERIFY2(P.find("id_task=42") != std::string::npos && P.find("id_user=5") != std::string::npos,
             P.c_str());
    if (Empty) {
      QVERIFY2(P.find("note_rtf=null") != std::string::npos, P.c_str());
      QVERIFY2(P.find("note_plain=null") != std::string::npos, P.c_str());
    } else {
      QVERIFY2(P.find("note_rtf={\\rtf1") != std::string::npos, P.c_str());
      QVERIFY2(P.find("note_plain=blob[") != std::string::npos, P.c_str());
    }
    QVERIFY(!F.View.Modified());
  }

  // Regression: the changes counted as saved although the save failed.
  void aFailedSaveKeepsTheChanges() {
    TFixture F;
    F.Focus();
    F.Type(*F.Edit, " Urgent.");
    F.C.FailNext(1, "Lock conflict");
    QVERIFY_THROWS_EXCEPTION(std::exception, F.View.SaveNote());
    QVERIFY(F.View.Modified());
    QVERIFY(F.Edit->PlainText().contains(QStringLiteral("Urgent.")));
    F.View.SaveNote();
    QVERIFY(!F.View.Modified());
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
    F.Type(*F.Edit, " Later.");
    F.C.UI.ConfirmAnswer = Save;
    F.Note(TFieldValue());
    F.Focus(43);
    QVERIFY(F.C.UI.Has("confirm Note has been modified. Do you want to save it?"));
    bool Saved = false;
    for (size_t B = 0; B < F.C.Batches.size(); ++B)
      if (const auto *Q = F.Find(B, NoteSaveSQL))
        Saved = Q->ParamText().find("id_task=42") != std::string::npos;
    QCOMPARE(Saved, Save);
    QVERIFY(!F.View.Modified());
    QVERIFY(F.Edit->IsEmpty()); // task 43 has no note
  }

  void savingANoteKeepsACommentBeingTyped() {
    TFixture F;
    widgets::TRichTextEdit *CommentEdit = new widgets::TRichTextEdit(&F.Window);
    F.Window.layout()->addWidget(CommentEdit);
    TRichEditController CommentRich;
    CommentRich.SetRichEdit(CommentEdit);
    TMemData Comments;
    TCommentsViewCtrl CommentsView{F.C.Module, F.Views, F.C.UI, F.C.Props};
    CommentsView.SetRichEditController(&CommentRich);
    CommentsView.SetDataSet(&Comments);
    CommentsView.Listener().SetManager(&F.Bus);
    F.C.Script(CommentsGrantName, TRecordingConnection::Row({{"grantedit", int64_t(1)}}));
    CommentsView.SetMasterID(42);
    F.Focus();
    F.Type(*CommentEdit, "Half a thought");
    F.Type(*F.Edit, " More.");
    F.View.SaveNote();
    // The comments panel heard event 9 and reloaded the same task.
    QVERIFY(F.Find(F.C.Batches.size() - 1, NoteSaveSQL));
    const Strings Names = F.C.Names(F.C.Batches.size() - 1);
    QVERIFY(std::count(Names.begin(), Names.end(), CommentsLoadName) == 1);
    QCOMPARE(CommentEdit->PlainText(), QStringLiteral("Half a thought"));
    QVERIFY(CommentsView.Modified());
  }

  void picture() {
    TFixture F;
    F.Focus();
    F.Window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&F.Window));
    QVERIFY(!zel::testing::GrabToPng(F.Window, "NotePanel").isEmpty());
  }
};

QTEST_MAIN(NoteViewCtrlQtTest)
#include "NoteViewCtrlQtTest.moc"
