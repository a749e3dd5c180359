// The comments and note panels against a real LinkService: a comment
// added through the panel is a row of mv_task_comments and a "comment"
// line of the task's change log; a note saved is stored in both forms,
// an emptied one as NULLs; the panels load back what was stored.
#include "client/core/AppPropertiesMng.h"
#include "client/tasks/CommentsViewCtrl.h"
#include "client/tasks/NoteViewCtrl.h"
#include "client/ui/RichEditController.h"
#include "client/views/BaseViewCtrl.h"
#include "dbschema/DbValue.h"
#include "testing/client/ModuleFixture.h"
#include "testing/service/TestLinkService.h"
#include "widgets/RichTextEdit.h"

#include <QVBoxLayout>
#include <QtTest>

using namespace zel;
using namespace zel::client;

namespace {

const char *const Fixture = R"(
insert into tasks (id, id_parent, name, task_type, id_owner)
values (7100, (select id_root from get_roottask_id), 'Launch', 1, 2);
insert into tasks (id, id_parent, name, task_type, id_owner)
values (7101, 7100, 'Book the hall', 2, 2);
commit;
)";

class TTaskView : public TOVBaseViewCtrl {
public:
  using TOVBaseViewCtrl::TOVBaseViewCtrl;
  TBusEventKind GetChangeEventKind() const override { return ekTaskEdited; }
  bool IsDataBound() const override { return true; }
  int32_t FocusedRecordID() const override { return 7101; }
  protocol::TFieldValue GetFocusedValue(const std::string &Name) override {
    return Name == "grant_edit" ? protocol::TFieldValue(int64_t(1)) : protocol::TFieldValue();
  }
};

void Type(QWidget &Window, widgets::TRichTextEdit &E, const QString &Text) {
  Window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&Window));
  Window.activateWindow();
  E.setFocus();
  QTRY_VERIFY(E.hasFocus());
  QTest::keyClicks(&E, Text);
}

} // namespace

class CollaborationServiceQtTest : public QObject {
  Q_OBJECT

  std::unique_ptr<zel::testing::TTestLinkService> Service;
  std::unique_ptr<zel::testing::TModuleFixture> Client;

private slots:
  void initTestCase() {
    zel::testing::TTestLinkServiceOptions O;
    O.FullSchema = true;
    Service = std::make_unique<zel::testing::TTestLinkService>(O);
    try {
      Service->RunScript(Fixture);
    } catch (const std::exception &E) {
      QFAIL(E.what());
    }
    Client = std::make_unique<zel::testing::TModuleFixture>();
    Client->ConnectTo(Service->Port(), Service->DatabaseID());
    Client->Module.SetRecalcTaskEnabled(false);
    Client->Module.Hooks.CurrentUserID = [] { return int64_t(2); };
  }
  void cleanupTestCase() {
    Client.reset();
    Service.reset();
  }

  void aCommentIsStoredAndLoggedAndLoadedBack() {
    TBaseSimpleViewCtrlManager Views;
    BindViewCtrlManager(Client->Module, Views);
    QWidget Window;
    auto *Edit = new widgets::TRichTextEdit(&Window);
    (new QVBoxLayout(&Window))->addWidget(Edit);
    TRichEditController Rich;
    Rich.SetRichEdit(Edit);
    protocol::TMemData Rows;
    TCommentsViewCtrl View(Client->Module, Views, Client->UI, Client->Props);
    View.SetCurrentUserID(2);
    View.SetRichEditController(&Rich);
    View.SetDataSet(&Rows);
    View.SetMasterID(7101);
    QVERIFY(View.GrantEdit());
    QVERIFY(Edit->isEnabled());
    QCOMPARE(Rows.RecordCount(), 0);

    Type(Window, *Edit, "Hall booked for Friday");
    View.AddComment();
    QCOMPARE(Service->Scalar("select count(*) from mv_task_comments where id_task=7101"),
             std::string("1"));
    QCOMPARE(
        Service->Scalar("select count(*) from task_log L join task_log_s S on S.id_task_log=L.id "
                        "where L.id_task=7101 and S.field_name='comment'"),
        std::string("1"));
    // The panel reloaded in the same batch: the new row is there, the
    // input empty.
    QCOMPARE(Rows.RecordCount(), 1);
    QVERIFY(Edit->IsEmpty());
    QVERIFY(!View.Modified());
  }

  void aNoteIsStoredInBothFormsAndEmptiedToNulls() {
    TBaseSimpleViewCtrlManager Views;
    BindViewCtrlManager(Client->Module, Views);
    QWidget Window;
    auto *Edit = new widgets::TRichTextEdit(&Window);
    (new QVBoxLayout(&Window))->addWidget(Edit);
    TRichEditController Rich;
    Rich.SetRichEdit(Edit);
    TTaskView Tasks(Client->Module, Views, Client->UI);
    TNoteViewCtrl View(Client->Module, Views, Client->UI, Client->Props);
    View.SetCurrentUserID(2);
    View.SetRichEditController(&Rich);
    View.SetMasterViewCtrl(&Tasks);
    QVERIFY(Edit->isEnabled());
    QVERIFY(Edit->IsEmpty());

    Type(Window, *Edit, "Ask for the key");
    View.SaveNote();
    QVERIFY(!View.Modified());
    QCOMPARE(
        Service->Scalar("select note_plain from tasks where id=7101").rfind("Ask for the key", 0),
        size_t(0));
    QCOMPARE(Service->Scalar("select note from tasks where id=7101").rfind("{\\rtf1", 0),
             size_t(0));

    // Loaded back as stored.
    View.ChangeMasterID(7101);
    QCOMPARE(Edit->PlainText(), QStringLiteral("Ask for the key"));

    Type(Window, *Edit, "");
    QTest::keyClick(Edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(Edit, Qt::Key_Delete);
    QVERIFY(View.Modified());
    View.SaveNote();
    QCOMPARE(Service->Scalar("select note from tasks where id=7101"), std::string("<null>"));
    QCOMPARE(Service->Scalar("select note_plain from tasks where id=7101"), std::string("<null>"));
  }
};

QTEST_MAIN(CollaborationServiceQtTest)
#include "CollaborationServiceQtTest.moc"
