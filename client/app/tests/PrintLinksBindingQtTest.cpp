// Printing in the running client, against a real LinkService: after the
// login every printable panel has its print link, so its Print and Print
// Preview commands are enabled; the task list's preview opens over its
// rows.
#include "client/app/OvdeskProgram.h"
#include "client/app/tests/RunningClient.h"
#include "testing/TempDir.h"
#include "testing/qt/GrabWidget.h"

#include <QPrintPreviewDialog>
#include <QtTest>

using namespace zel;
using namespace zel::client;
using namespace zel::client::apptests;

namespace {

const char *const Fixture = R"(
insert into tasks (id, id_parent, name, task_type, id_owner)
values (7401, (select id_root from get_roottask_id), 'Print the agenda', 2, 2);
update or insert into task_access_resource (id_task, id_resource, access_type, is_data)
values (7401, 2, 5, 1) matching (id_task, id_resource, access_type);
commit;
)";

} // namespace

class PrintLinksBindingQtTest : public QObject {
  Q_OBJECT

private slots:
  void everyPrintablePanelPrints() {
    testing::TTestLinkService Service(FullSchema());
    PrepareDatabase(Service, "Printing");
    Service.RunScript(Fixture);
    testing::TTempDir UserDir, Runtime;
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(Runtime.Path()));
    TOvdeskProgram P({"ovdesk", "--user-dir", UserDir.Path(), "/host=127.0.0.1",
                      "/port=" + std::to_string(Service.Port()), "/dbname=Printing"},
                     nullptr);
    LogInAsAdministrator();
    QCOMPARE(P.Start(), TOvdeskProgram::stRunning);
    TFrmMain &W = *P.Window();
    TMainComposition &C = *P.Composition();

    for (const char *Name :
         {ResourceListCtrlName, TaskGridCtrlName, "TaskHistoryCtrl", TreeViewCtrlName,
          CalendarCtrlName, "NoteCtrl", "CommentsCtrl", "ChartCtrl"}) {
      TComposedCtrl *X = C.Find(Name);
      QVERIFY2(X && X->Ctrl, Name);
      QVERIFY2(X->Ctrl->PrintLink(), Name);
    }
    // The page's shared commands follow its controller.
    for (int Page : {pgGrid, pgTreeView, pgCalendar, pgResource}) {
      W.SetActivePage(Page);
      W.UpdateActions();
      QVERIFY2(W.Action("ActionPrint")->isEnabled(), qPrintable(QString::number(Page)));
      QVERIFY2(W.Action("ActionPrintPreview")->isEnabled(), qPrintable(QString::number(Page)));
    }

    // The task list's preview, with its title and its task.
    W.SetActivePage(pgGrid);
    W.UpdateActions();
    QString Title, Picture;
    AnswerDialog<QPrintPreviewDialog>([&Title, &Picture](QPrintPreviewDialog &D) {
      D.resize(900, 700);
      QTest::qWait(200);
      Title = D.windowTitle();
      Picture = testing::GrabToPng(D, "PrintBinding_taskListPreview");
      D.reject();
    });
    W.Action("ActionPrintPreview")->trigger();
    QVERIFY(!Picture.isEmpty());
    QVERIFY2(Title.endsWith("Task List"), qPrintable(Title));
  }
};

QTEST_MAIN(PrintLinksBindingQtTest)
#include "PrintLinksBindingQtTest.moc"
