// The whole client against a real LinkService: the journey a new user
// makes (read back through SQL), the hand-over between starts of the
// built program, and a start whose login is cancelled.
#include "client/app/OvdeskProgram.h"
#include "client/app/tests/RunningClient.h"
#include "client/connection/RunGuarded.h"
#include "client/filters/gui/NFilterCtrl.h"
#include "client/manage/EditResource.h"
#include "client/manage/ReportContext.h"
#include "client/manage/WorkflowEditor.h"
#include "client/ui/DmService.h"
#include "client/ui/FrmInputText.h"
#include "client/ui/LoginDialog.h"
#include "client/views/CalendarViewCtrl.h"
#include "client/views/ChartCtrl.h"
#include "client/views/TaskGridViewCtrl.h"
#include "client/views/TaskTreeViewCtrl.h"
#include "client/views/TreeViewCtrl.h"
#include "platform/IniFile.h"
#include "protocol/PasswordDigest.h"
#include "testing/TempDir.h"
#include "testing/client/ModuleFixture.h"
#include "testing/qt/GrabWidget.h"
#include "testing/service/TestLinkService.h"
#include "widgets/DataSetTableModel.h"
#include "widgets/GridView.h"
#include "widgets/RichTextEdit.h"
#include "widgets/Scheduler.h"
#include "widgets/TreeList.h"
#include "widgets/VerticalGrid.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include <cstring>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace zel;
using namespace zel::client;
using namespace zel::client::apptests;

namespace {

// The column V of the first row of Sql, as text, through the client's own
// connection.
std::string QueryText(Tdm_bridge_client &M, const std::string &Sql) {
  std::string Value;
  M.BeginPacket();
  const std::string Error = GuardedError([&] {
    M.GetCurrentCommand().AddSQL(Sql, nullptr, "Probe");
    M.ExecutePacket();
    protocol::TMemData &D = M.ResultByName("Probe");
    D.First();
    if (!D.Eof())
      Value = D.FieldByName("V").AsString();
  });
  M.EndPacket();
  if (!Error.empty())
    throw std::runtime_error(Error);
  return Value;
}

// Runs Sql, which reads nothing, through the client's own connection.
void ExecSql(Tdm_bridge_client &M, const std::string &Sql) {
  M.BeginPacket();
  const std::string Error = GuardedError([&] {
    M.GetCurrentCommand().AddSQL(Sql, nullptr, "Exec");
    M.ExecutePacket();
  });
  M.EndPacket();
  if (!Error.empty())
    throw std::runtime_error(Error);
}

// A per-user folder whose settings (those of the built program) name the
// service and remember the Administrator.
void RememberAdministrator(const std::string &UserDir, testing::TTestLinkService &S) {
  TOVAppPropertiesMng P(ZEL_OVDESK_PROGRAM, UserDir);
  P.SetServerHost("127.0.0.1");
  P.SetServerPort(S.Port());
  P.SetDatabaseID(S.DatabaseID());
  P.SetRemember(true);
  P.SetLastUserID(2);
  P.SetReconnectTimes(0);
  P.Save();
}

// The display texts of every cell of M, nested rows included.
QStringList ModelTexts(const QAbstractItemModel &M, const QModelIndex &Parent = {}) {
  QStringList Out;
  for (int R = 0; R < M.rowCount(Parent); ++R)
    for (int C = 0; C < M.columnCount(Parent); ++C) {
      const QModelIndex I = M.index(R, C, Parent);
      Out << M.data(I).toString();
      if (C == 0)
        Out << ModelTexts(M, I);
    }
  return Out;
}
// The texts a person sees in W (labels and item views' display texts).
QStringList VisibleTexts(QWidget &W) {
  QStringList Out;
  for (QLabel *L : W.findChildren<QLabel *>())
    Out << L->text();
  for (QAbstractItemView *V : W.findChildren<QAbstractItemView *>())
    if (V->model())
      Out << ModelTexts(*V->model());
  if (auto *V = qobject_cast<QAbstractItemView *>(&W); V && V->model())
    Out << ModelTexts(*V->model());
  return Out;
}

void WriteFile(const std::string &Path, const std::string &Text) {
  QFile F(QString::fromStdString(Path));
  QVERIFY(F.open(QIODevice::WriteOnly | QIODevice::Truncate));
  F.write(Text.data(), qint64(Text.size()));
}

void SendRaw(const std::string &Folder, const std::string &Bytes) {
  sockaddr_un A{};
  A.sun_family = AF_UNIX;
  const std::string Path = Folder + InstanceSocketName;
  std::memcpy(A.sun_path, Path.c_str(), Path.size() + 1);
  const int Fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (::connect(Fd, reinterpret_cast<sockaddr *>(&A), sizeof A) == 0)
    (void)!send(Fd, Bytes.data(), Bytes.size(), MSG_NOSIGNAL);
  close(Fd);
}

} // namespace

class TOvdeskProgramTest : public QObject {
  Q_OBJECT

  std::unique_ptr<testing::TTestLinkService> FService;
  std::unique_ptr<testing::TTempDir> FRuntime;

  std::vector<std::string> Args(const std::string &UserDir, std::vector<std::string> More = {}) {
    std::vector<std::string> A{"ovdesk", "--user-dir", UserDir};
    A.insert(A.end(), More.begin(), More.end());
    return A;
  }

  // The built program with this test's runtime folder and a user folder.
  std::unique_ptr<QProcess> Launch(const std::string &UserDir, const QStringList &More) {
    auto P = std::make_unique<QProcess>();
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert("QT_QPA_PLATFORM", "offscreen");
    Env.insert("XDG_RUNTIME_DIR", QString::fromStdString(FRuntime->Path()));
    P->setProcessEnvironment(Env);
    P->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    P->start(ZEL_OVDESK_PROGRAM, QStringList{"--user-dir", QString::fromStdString(UserDir)} + More);
    return P;
  }

private slots:
  void initTestCase() {
    FService = std::make_unique<testing::TTestLinkService>(FullSchema());
    PrepareDatabase(*FService, "Journey");
  }
  void cleanupTestCase() { FService.reset(); }
  void init() {
    // Any modal box a start shows is named in the log (a hang says why).
    static QTimer *Watch = nullptr;
    if (!Watch) {
      Watch = new QTimer(qApp);
      QObject::connect(Watch, &QTimer::timeout, [] {
        if (QWidget *W = QApplication::activeModalWidget()) {
          QStringList Texts;
          for (QLabel *L : W->findChildren<QLabel *>())
            Texts << L->text();
          qWarning("modal %s: %s", W->metaObject()->className(), qPrintable(Texts.join(" | ")));
        }
      });
      Watch->start(2000);
    }
    // Each test its own hand-over folder.
    FRuntime = std::make_unique<testing::TTempDir>();
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(FRuntime->Path()));
    TFrmMain::ResetRestoredOnce();
  }

  void theJourneyOfANewUser() {
    testing::TTempDir UserDir;
    auto Program = std::make_unique<TOvdeskProgram>(
        Args(UserDir.Path(),
             {"/host=127.0.0.1", "/port=" + std::to_string(FService->Port()), "/dbname=Journey"}),
        nullptr);
    TOvdeskProgram &P = *Program;
    std::string SettingsFile, PlacementFile;
    int64_t Root = 0;
    // Each step as the user takes it; later views add theirs.
    const std::vector<std::pair<const char *, std::function<void()>>> Steps{
        {"log in as Administrator with the default password",
         [&] {
           AnswerDialog<TFrmLogin>([](TFrmLogin &L) {
             L.eUser->setCurrentIndex(L.eUser->findText("Administrator"));
             L.ePassword->setText("qorvi");
             testing::GrabToPng(L, "Journey_login");
             L.bOk->click();
           });
           QCOMPARE(P.Start(), TOvdeskProgram::stRunning);
           QCOMPARE(P.Session().CurrentUserID(), 2);
           // Everything of this user lies in the folder given.
           QCOMPARE(P.Props().SettingsFile().rfind(UserDir.Path(), 0), size_t(0));
           // The good login stored the password in the current form.
           const std::string Digest =
               QueryText(P.Module(), "select pswd as V from resources where id=2");
           QVERIFY2(Digest.rfind(protocol::Pbkdf2Prefix, 0) == 0, Digest.c_str());
         }},
        {"the window names the user and the database",
         [&] {
           QVERIFY(P.Window() && P.Window()->isVisible());
           QCOMPARE(P.Window()->windowTitle(),
                    QString("Orvane Professional [ User: Administrator ] [DataBase: Journey]"));
           QVERIFY(!testing::GrabToPng(*P.Window(), "Journey_main").isEmpty());
         }},
        {"the filter panel shows its rows and the custom fields can be edited",
         [&] {
           widgets::TVerticalGrid *G = P.Window()->vgFilterTaskList;
           QVERIFY(G->isVisible());
           const QStringList Texts = VisibleTexts(*G);
           for (const char *Row : {"Common", "Name", "Status", "By Date"})
             QVERIFY2(Texts.contains(Row), qPrintable(Texts.join(", ")));
           P.Window()->UpdateActions();
           QVERIFY(P.Window()->Action("ActionCutomFiledsEdit")->isEnabled());
         }},
        {"the task list shows the tasks of the root group",
         [&] {
           const std::string RootID = std::to_string(P.Module().GetRootTaskID());
           ExecSql(P.Module(), "insert into tasks (id_parent, name, task_type, id_owner) values (" +
                                   RootID + ", 'First journey task', 2, 2)");
           QCOMPARE(P.Window()->ActivePageIndex(), int(pgGrid));
           auto *Grid = P.Window()->pageGrid->findChild<widgets::TGridView *>("GridTasksTableView");
           QVERIFY(Grid && Grid->isVisible());
           P.Window()->UpdateActions();
           QAction *Refresh = P.Window()->Action("ActionCommonRefresh");
           QVERIFY(Refresh->isEnabled());
           Refresh->trigger();
           QTRY_VERIFY2(ModelTexts(*Grid->Controller()).contains("First journey task"),
                        qPrintable(ModelTexts(*Grid->Controller()).join(", ")));
           // The group panel beside it shows the root group.
           auto *Groups = P.Window()->findChild<widgets::TTreeList *>("TaskFolderTree");
           QVERIFY(Groups && Groups->isVisible());
           QTRY_VERIFY(!ModelTexts(*Groups->model()).isEmpty());
           QVERIFY(!testing::GrabToPng(*P.Window(), "Journey_task_list").isEmpty());
           // The task tree shows it under the root as well.
           P.Window()->SetActivePage(pgTreeView);
           auto *Tree = P.Window()->pageTreeView->findChild<widgets::TTreeList *>("TaskTreeView");
           QVERIFY(Tree && Tree->isVisible());
           QTRY_VERIFY2(ModelTexts(*Tree->model()).contains("First journey task"),
                        qPrintable(ModelTexts(*Tree->model()).join(", ")));
           QVERIFY(!testing::GrabToPng(*P.Window(), "Journey_task_tree").isEmpty());
           // A right click on a node offers the tree's commands, on the
           // header the column commands.
           auto *Nodes = P.Window()->findChild<QMenu *>("Popup_TaskTree");
           auto *Header = P.Window()->findChild<QMenu *>("PopupMenu_TaskTreeHeader");
           QVERIFY(Nodes && Header);
           emit Tree->ContextMenuRequested(widgets::TTreeHitInfo{},
                                           Tree->mapToGlobal(QPoint(20, 20)));
           QTRY_VERIFY(Nodes->isVisible());
           QVERIFY(Nodes->actions().contains(P.Window()->Action("ActionTaskTree_Edit")));
           QVERIFY(Nodes->actions().contains(P.Window()->Action("ActionTaskTree_NewTask")));
           QVERIFY(!testing::GrabToPng(*Nodes, "Journey_task_tree_menu").isEmpty());
           Nodes->close();
           QTRY_VERIFY(!QApplication::activePopupWidget());
           emit Tree->HeaderContextMenuRequested(0, Tree->mapToGlobal(QPoint(20, 5)));
           QTRY_VERIFY(Header->isVisible());
           QVERIFY(Header->actions().contains(P.Window()->Action("ActionBestFit")));
           Header->close();
           QTRY_VERIFY(!QApplication::activePopupWidget());
           P.Window()->SetActivePage(pgGrid);
         }},
        {"the Charts panel counts the task list's tasks",
         [&] {
           QDockWidget *Panel = P.Window()->dpChart;
           Panel->show();
           Panel->raise();
           auto *Chart = Panel->findChild<TOVChartView *>("gridChart_View");
           QVERIFY(Chart);
           // The chart follows the task list once its focus moves.
           auto *Grid = P.Window()->pageGrid->findChild<widgets::TGridView *>("GridTasksTableView");
           Grid->setFocus();
           Grid->Controller()->SetFocusedRecord(-1);
           Grid->Controller()->SetFocusedRecord(0);
           const auto Names = [Chart] {
             QStringList Out;
             for (const TChartCategory &C : Chart->Categories())
               Out << QString::fromStdString(Chart->CategoryText(C));
             return Out;
           };
           QTRY_VERIFY2(Names().contains("First journey task"), qPrintable(Names().join(", ")));
           QCOMPARE(Chart->Setup().Series.at(0).Caption, std::string("Record count"));
           for (const char *Combo : {"dxBar_ChartField1", "dxBar_ChartField2"})
             QCOMPARE(Panel->findChild<QComboBox *>(Combo)->itemText(3), QString("Complete"));
           QVERIFY(!testing::GrabToPng(*P.Window(), "Journey_chart").isEmpty());
         }},
        {"the panels below follow the focused task: note, comment, assignment, attachment",
         [&] {
           TFrmMain &W = *P.Window();
           const std::string Task =
               QueryText(P.Module(), "select id as V from tasks where name = 'First journey task'");
           ExecSql(P.Module(), "execute procedure sp_attachments_iu(" + Task +
                                   ", null, 'https://journey.example/plan', 1, null, null, "
                                   "'The plan', 2, 0)");
           auto *Grid = W.pageGrid->findChild<widgets::TGridView *>("GridTasksTableView");
           Grid->Controller()->SetFocusedRecord(Grid->Model()->RowOfKey(std::stoll(Task)));
           // Each panel shows the task's data, the caption names the task.
           W.dpRA->raise();
           auto *RA = W.dpRA->findChild<widgets::TGridView *>("GridRATableView");
           QVERIFY(RA);
           QTRY_VERIFY2(ModelTexts(*RA->Controller()).contains("Administrator"),
                        qPrintable(ModelTexts(*RA->Controller()).join(", ")));
           QTRY_VERIFY(
               W.dpRA->findChild<QLabel *>("eRACaption")->text().contains("First journey task"));
           QVERIFY(!testing::GrabToPng(W, "Journey_assignments").isEmpty());
           W.dp_Attachment->raise();
           auto *Att = W.dp_Attachment->findChild<widgets::TGridView *>("GridAttachmentsTableView");
           QTRY_VERIFY2(ModelTexts(*Att->Controller()).contains("The plan"),
                        qPrintable(ModelTexts(*Att->Controller()).join(", ")));
           QVERIFY(!testing::GrabToPng(W, "Journey_attachments").isEmpty());
           // The note typed into its panel is stored with Apply.
           W.dpNotes->raise();
           auto *Note = W.dpNotes->findChild<widgets::TRichTextEdit *>("reNote");
           QVERIFY(Note);
           // Typed once the panel has loaded the task's note.
           QTRY_VERIFY(W.ShownPanelCtrls().empty() && !P.Module().dbc.IsPacketProcessing());
           W.activateWindow();
           Note->setFocus();
           QTRY_VERIFY(Note->hasFocus());
           QTest::keyClicks(Note, "Journey note");
           W.UpdateActions();
           QTRY_VERIFY(W.Action("ActionNote_Apply")->isEnabled());
           W.Action("ActionNote_Apply")->trigger();
           const std::string Stored =
               QueryText(P.Module(), "select note_plain as V from tasks where id=" + Task);
           QVERIFY2(Stored == "Journey note", Stored.c_str());
           // A comment typed into its panel is added.
           W.dpComments->raise();
           auto *Comment = W.dpComments->findChild<widgets::TRichTextEdit *>("reCommentInput");
           QVERIFY(Comment);
           QTRY_VERIFY(Comment->isVisible());
           QTRY_VERIFY(W.ShownPanelCtrls().empty() && !P.Module().dbc.IsPacketProcessing());
           Comment->setFocus();
           QTest::keyClicks(Comment, "Journey comment");
           W.UpdateActions();
           QTRY_VERIFY(W.Action("ActionComments_AddComment")->isEnabled());
           W.Action("ActionComments_AddComment")->trigger();
           QCOMPARE(QueryText(P.Module(),
                              "select count(*) as V from mv_task_comments where id_task=" + Task),
                    std::string("1"));
           auto *Comments = W.dpComments->findChild<widgets::TGridView *>("GridCommentsTableView");
           QTRY_VERIFY(ModelTexts(*Comments->Controller()).join(" ").contains("Journey comment"));
           QVERIFY(!testing::GrabToPng(W, "Journey_comments").isEmpty());
           // The history lists the note's change.
           W.dpTaskHistory->raise();
           auto *History = W.dpTaskHistory->findChild<widgets::TGridView *>("gridTaskLogTableView");
           QTRY_VERIFY2(!ModelTexts(*History->Controller()).isEmpty(), "no history rows");
           QVERIFY(!testing::GrabToPng(W, "Journey_history").isEmpty());
         }},
        {"the preview-mode menu shows the note under each task; the status menu lists statuses",
         [&] {
           TFrmMain &W = *P.Window();
           auto *Grid = W.pageGrid->findChild<widgets::TGridView *>("GridTasksTableView");
           widgets::TDataSetTableModel &M = *Grid->Controller()->Model();
           auto Pick = [&W](const char *Menu, const QString &Text) {
             auto *Mn = W.findChild<QMenu *>(Menu);
             QVERIFY(Mn);
             emit Mn->aboutToShow();
             QAction *Found = nullptr;
             for (QAction *A : Mn->actions())
               if (A->text() == Text)
                 Found = A;
             QVERIFY2(Found, qPrintable(Text));
             Found->trigger();
           };
           const int Note = M.FindColumn("NOTE");
           QVERIFY(Note >= 0);
           QVERIFY(!Grid->PreviewVisible());
           Pick("dxBarTaskList_PreviewMode", "Note as plain");
           QCOMPARE(Grid->PreviewColumn(), Note);
           QVERIFY(Grid->PreviewVisible());
           // Every row came again, now with its note.
           QTRY_COMPARE(M.data(M.index(0, Note)).toString(), QString("Journey note"));
           QVERIFY(!testing::GrabToPng(W, "Journey_preview_note").isEmpty());
           Pick("dxBarTaskList_PreviewMode", "None");
           QVERIFY(!Grid->PreviewVisible());
           auto *Status = W.findChild<QMenu *>("dxTaskList_ChangeStatus");
           QVERIFY(Status);
           emit Status->aboutToShow();
           QVERIFY(!Status->actions().isEmpty());
         }},
        {"the task list's header drop-downs offer the filter's values and apply a pick",
         [&] {
           TFrmMain &W = *P.Window();
           auto *Grid = W.pageGrid->findChild<widgets::TGridView *>("GridTasksTableView");
           widgets::TGridDataController &G = *Grid->Controller();
           auto Texts = [&G](const char *Field) {
             QStringList T;
             for (const widgets::TFilterValue &V : G.FilterValues(G.Model()->FindColumn(Field)))
               T << V.Text;
             return T;
           };
           // Every priority, and every user as owner, not just the rows' values.
           QVERIFY2(Texts("PRIORITY").contains("Urgent"), qPrintable(Texts("PRIORITY").join(",")));
           QVERIFY2(Texts("DISP_OWNER").contains("Administrator"),
                    qPrintable(Texts("DISP_OWNER").join(",")));
           QVERIFY(!Texts("DISP_STATUS").isEmpty());
           // Picking "Urgent" filters the list at once; clearing brings the task back.
           for (const widgets::TFilterValue &V : G.FilterValues(G.Model()->FindColumn("PRIORITY")))
             if (V.Text == "Urgent")
               G.PickFilterValue(G.Model()->FindColumn("PRIORITY"), V);
           QTRY_VERIFY(!ModelTexts(G).contains("First journey task"));
           W.UpdateActions();
           QAction *Clear = W.Action("ActionTaskListFilter_Clear");
           QVERIFY(Clear->isEnabled());
           Clear->trigger();
           QTRY_VERIFY(ModelTexts(G).contains("First journey task"));
         }},
        {"the resource list lists the Administrator",
         [&] {
           P.Window()->SetActivePage(pgResource);
           QCOMPARE(P.Window()->ActivePageIndex(), int(pgResource));
           auto *Grid =
               P.Window()->pageResource->findChild<widgets::TGridView *>("GridContactsTableView");
           QVERIFY(Grid && Grid->isVisible());
           QTRY_VERIFY(ModelTexts(*Grid->Controller()).contains("Administrator"));
           // The page's commands are bound: the administrator may refresh,
           // and the maintenance commands are offered to user 2 on a
           // focused resource.
           Grid->Controller()->SetFocusedRecord(Grid->Model()->RowOfKey(2));
           P.Window()->UpdateActions();
           for (const char *Name :
                {"ActionResourceList_Refresh", "ActionResourceList_DeleteAllFilters"})
             QVERIFY2(P.Window()->Action(Name)->isVisible() &&
                          P.Window()->Action(Name)->isEnabled(),
                      Name);
           QVERIFY(!testing::GrabToPng(*P.Window(), "Journey_resources").isEmpty());
           P.Window()->SetActivePage(pgGrid);
         }},
        {"the calendar shows a dated task and Ctrl+3 turns to the month view",
         [&] {
           const std::string RootID = std::to_string(P.Module().GetRootTaskID());
           ExecSql(P.Module(),
                   "insert into tasks (id, id_parent, name, task_type, id_owner, begin_date, "
                   "end_date, is_have_datetime, is_all_day_task) values (90001, " +
                       RootID +
                       ", 'Journey meeting', 2, 2, current_date + 0.375, current_date + "
                       "0.4166, 1, 0)");
           ExecSql(P.Module(), "insert into calendar_events (e_type, \"START\", finish, options, "
                               "caption, id_ressource, id_task) values (0, current_date + 0.375, "
                               "current_date + 0.4166, 2, 'Journey meeting', '1', 90001)");
           P.Window()->SetActivePage(pgCalendar);
           auto *S = P.Window()->pageCalendar->findChild<widgets::TScheduler *>("Scheduler");
           QVERIFY(S && S->isVisible());
           P.Window()->UpdateActions();
           P.Window()->Action("ActionCommonRefresh")->trigger();
           QTRY_VERIFY(S->Storage()->FindEvent(90001));
           QVERIFY(S->ActiveView() == widgets::TSchedulerViewKind::vkWeek);
           QAction *Month = P.Window()->Action("ActionCalendarViewWeeks");
           QCOMPARE(Month->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_3));
           P.Window()->UpdateActions();
           QVERIFY(Month->isEnabled());
           Month->trigger();
           P.Window()->UpdateActions();
           QVERIFY(S->ActiveView() == widgets::TSchedulerViewKind::vkMonth);
           QVERIFY(Month->isChecked());
           QVERIFY(!P.Window()->Action("ActionCalendarViewWeek")->isChecked());
           QVERIFY(!testing::GrabToPng(*P.Window(), "Journey_calendar").isEmpty());
           P.Window()->SetActivePage(pgGrid);
         }},
        {"the calendar's group panel takes its events and names the group of a new task",
         [&] {
           TFrmMain &W = *P.Window();
           W.resize(1100, 760);
           W.SetActivePage(pgCalendar);
           W.dpCalendarView_TaskGroups->show();
           W.dpCalendarView_TaskGroups->raise();
           auto *Tree = W.findChild<widgets::TTreeList *>("CalendarView_TaskGroupsTree");
           QVERIFY(Tree);
           QTRY_VERIFY(Tree->isVisible());
           const std::string RootID = std::to_string(P.Module().GetRootTaskID());
           ExecSql(P.Module(), "insert into tasks (id, id_parent, name, task_type, id_owner) "
                               "values (90010, " +
                                   RootID + ", 'Journey meetings', 1, 2)");
           W.UpdateActions();
           QAction *Refresh = W.Action("ActionCalendarView_GroupRefresh");
           QVERIFY(Refresh->isEnabled());
           Refresh->trigger();
           QTRY_VERIFY2(ModelTexts(*Tree->model()).contains("Journey meetings"),
                        qPrintable(ModelTexts(*Tree->model()).join(", ")));
           TOVCalendarViewCtrl *Calendar = nullptr;
           TOVTaskGroupCtrl *Groups = nullptr;
           for (TBaseSimpleViewCtrl *C : P.Controllers().Snapshot()) {
             if (auto *V = dynamic_cast<TOVCalendarViewCtrl *>(C))
               Calendar = V;
             if (auto *G = dynamic_cast<TOVTaskGroupCtrl *>(C);
                 G && G->Name() == "TaskGroupCtrl_CV")
               Groups = G;
           }
           QVERIFY(Calendar && Groups);
           QCOMPARE(Groups->AcceptedDragSource, Calendar);
           // The calendar's event dropped on the group moves its task there.
           TOVBaseTGViewDragObject Drag({90001}, Calendar);
           QVERIFY(Groups->DropRowsOn(90010, Drag));
           QCOMPARE(QueryText(P.Module(), "select id_parent as V from tasks where id=90001"),
                    std::string("90010"));
           // The focused group is the one a new calendar task goes into; the
           // root is no answer.
           Groups->SetFocusedID(90010);
           QCOMPARE(Groups->GetFocusedID(), 90010);
           QCOMPARE(Calendar->GetNewTaskParent(), 90010);
           Groups->SetFocusedID(static_cast<int32_t>(P.Module().GetRootTaskID()));
           QCOMPARE(Calendar->GetNewTaskParent(), -1);
           // Its record menu carries the panel's commands.
           auto *Menu = W.findChild<QMenu *>("PopupMenu_CalendarView_TaskGroup");
           QVERIFY(Menu);
           QVERIFY(Menu->actions().contains(W.Action("ActionCalendarView_GroupNew")));
           QVERIFY(Menu->actions().contains(
               W.Action("ActionCalendarView_TaskGroup_RestoreFromArchive")));
           // The view commands say what they show, and at this width the
           // scale pickers and the resource edit are on screen, not behind an
           // extension arrow.
           QCOMPARE(W.Action("ActionCalendarViewDay")->text(), QString("Day View"));
           QCOMPARE(W.Action("ActionCalendarViewWeeks")->text(), QString("Month View"));
           for (const char *Name : {"cbCalendarTimeScale", "cbCalendarTimeGridScale"}) {
             auto *Combo = W.pageCalendar->findChild<QComboBox *>(Name);
             QVERIFY2(Combo && Combo->isVisible(), Name);
           }
           auto *Edit = Calendar->ResourceEdit();
           QVERIFY(Edit && Edit->isVisible());
           QVERIFY(!testing::GrabToPng(W, "Journey_calendar_groups").isEmpty());
           W.SetActivePage(pgGrid);
         }},
        {"the task list's group panel: a new group hangs under the root, its bar and menu",
         [&] {
           TFrmMain &W = *P.Window();
           W.resize(1100, 760);
           W.SetActivePage(pgGrid);
           auto *Tree = W.findChild<widgets::TTreeList *>("TaskFolderTree");
           QVERIFY(Tree);
           QTRY_VERIFY(Tree->isVisible());
           const int64_t Root = P.Module().GetRootTaskID();
           ExecSql(P.Module(), "insert into tasks (id, id_parent, name, task_type, id_owner) "
                               "values (90020, " +
                                   std::to_string(Root) + ", 'Journey projects', 1, 2)");
           W.UpdateActions();
           QAction *Refresh = W.Action("ActionTaskList_GroupRefresh");
           QVERIFY(Refresh->isEnabled());
           Refresh->trigger();
           QTRY_VERIFY2(ModelTexts(*Tree->model()).contains("Journey projects"),
                        qPrintable(ModelTexts(*Tree->model()).join(", ")));
           // Both group trees show the new group and the calendar's one
           // under the root, not beside it.
           auto ParentKey = [](widgets::TTreeList &T, int64_t ID) {
             const QModelIndex I = T.TreeModel()->IndexOfKey(ID);
             return I.isValid() ? T.TreeModel()->KeyOf(I.parent()) : int64_t(-2);
           };
           QCOMPARE(ParentKey(*Tree, 90020), Root);
           QCOMPARE(ParentKey(*Tree, 90010), Root);
           QCOMPARE(Tree->model()->rowCount(), 1);
           auto *CalendarTree = W.findChild<widgets::TTreeList *>("CalendarView_TaskGroupsTree");
           QVERIFY(CalendarTree);
           W.Action("ActionCalendarView_GroupRefresh")->trigger();
           QTRY_COMPARE(ParentKey(*CalendarTree, 90020), Root);
           QCOMPARE(CalendarTree->model()->rowCount(), 1);
           // Moved into another group, it hangs under that one.
           TOVTaskGroupCtrl *Groups = nullptr;
           for (TBaseSimpleViewCtrl *C : P.Controllers().Snapshot())
             if (auto *G = dynamic_cast<TOVTaskGroupCtrl *>(C); G && G->Name() == "TaskGroupCtrl")
               Groups = G;
           QVERIFY(Groups);
           QVERIFY(Groups->ChangeParent(90010, {90020}));
           QCOMPARE(QueryText(P.Module(), "select id_parent as V from tasks where id=90020"),
                    std::string("90010"));
           Refresh->trigger();
           QTRY_COMPARE(ParentKey(*Tree, 90020), int64_t(90010));
           QCOMPARE(ParentKey(*Tree, 90010), Root);
           // The panel keeps its tool bar, and its commands say what they do.
           auto *Body = qobject_cast<QMainWindow *>(W.dpTaskPhase->widget());
           QVERIFY(Body);
           QCOMPARE(Body->centralWidget(), Tree);
           auto *Bar = Body->findChild<QToolBar *>();
           QVERIFY(Bar && Bar->isVisible());
           QVERIFY(Bar->actions().contains(W.Action("ActionTaskList_GroupNew")));
           const std::pair<const char *, const char *> Texts[] = {
               {"ActionTaskList_GroupNew", "New"},
               {"ActionTaskList_GroupEdit", "Edit"},
               {"ActionTaskList_GroupSetFilter", "Set Filter"},
               {"ActionTaskList_GroupClearFilterAll", "Reset Filter"},
               {"ActionTaskList_TaskGroup_SetFollowByAnsi", "Sort alphabetically"},
               {"ActionTaskList_TaskGroup_InsertDuplicateGroup", "Insert copy of task group..."}};
           for (const auto &[Name, Text] : Texts)
             QCOMPARE(W.Action(Name)->text(), QString(Text));
           // A right click on a group opens the record menu with the group
           // commands.
           auto *Menu = W.findChild<QMenu *>("PopupMenu_TaskListGroup");
           QVERIFY(Menu);
           for (const char *Name : {"ActionTaskList_GroupNew", "ActionTaskList_GroupDelete",
                                    "ActionTaskList_TaskGroup_RestoreFromArchive"})
             QVERIFY2(Menu->actions().contains(W.Action(Name)), Name);
           QVERIFY(!testing::GrabToPng(W, "Journey_task_list_groups").isEmpty());
           widgets::TTreeHitInfo Hit;
           Hit.Kind = widgets::TTreeHitKind::htNode;
           Hit.ID = 90010;
           W.UpdateActions();
           emit Tree->ContextMenuRequested(Hit, Tree->mapToGlobal(QPoint(40, 30)));
           QTRY_VERIFY(Menu->isVisible());
           QVERIFY(!testing::GrabToPng(*Menu, "Journey_task_list_groups_menu").isEmpty());
           Menu->close();
           QTRY_VERIFY(!QApplication::activePopupWidget());
         }},
        {"edit the user profile: the e-mail is stored",
         [&] {
           P.Window()->UpdateActions();
           QAction *A = P.Window()->Action("ActionEditCurrentUser");
           QVERIFY(A->isEnabled());
           AnswerDialog<TFrmEditResource>([](TFrmEditResource &D) {
             QCOMPARE(D.eName->text(), QString("Administrator"));
             D.eEmail->setText("admin@journey.example");
             testing::GrabToPng(D, "Journey_user_profile");
             D.bOk->click();
           });
           A->trigger();
           QCOMPARE(QueryText(P.Module(), "select email as V from resources where id=2"),
                    std::string("admin@journey.example"));
         }},
        {"import a task list export; a broken one ends in the error box",
         [&] {
           const std::string File = UserDir.Path() + "/journey.tlxml";
           WriteFile(
               File,
               "<?xml version=\"1.0\" encoding=\"utf-8\"?><TLXML><Body>"
               "<CategoryManager><CategoryRoot><id>root</id><name>All</name>"
               "<SubCategories><Category><id>c-j</id><name>Journey group</name>"
               "</Category></SubCategories></CategoryRoot></CategoryManager>"
               "<TaskManager><Tasks><Task><Id>t-j</Id><Name>Journey task</Name>"
               "<CategoryId>c-j</CategoryId><Complete>0</Complete></Task></Tasks></TaskManager>"
               "</Body></TLXML>");
           std::vector<std::string> Errors;
           TErrorSink Old = SetErrorSink([&](const std::string &M) { Errors.push_back(M); });
           P.Window()->Hooks.ImportTLXML(File);
           const std::string Imported = QueryText(
               P.Module(), "select count(*) as V from tasks t join tasks g on g.id = t.id_parent "
                           "where t.name = 'Journey task' and g.name = 'Journey group'");
           WriteFile(File, "<TLXML><Body></TLXML>");
           P.Window()->Hooks.ImportTLXML(File);
           SetErrorSink(Old);
           QCOMPARE(Imported, std::string("1"));
           QCOMPARE(Errors.size(), size_t(1));
           P.Window()->UpdateActions();
           QVERIFY(P.Window()->Action("ActionImportTLXML")->isEnabled());
           QVERIFY(P.Window()->Action("ActionImportOutlook")->isEnabled());
           // The reports know this client.
           QCOMPARE(ReportContext().Module, &P.Module());
         }},
        {"rename the root task group",
         [&] {
           Root = P.Module().GetRootTaskID();
           QVERIFY(Root > 0);
           P.Window()->UpdateActions();
           QAction *A = P.Window()->Action("ActionEditNameOfRootTask");
           QVERIFY(A->isVisible() && A->isEnabled());
           AnswerDialog<TFrmInputText>([](TFrmInputText &D) {
             QCOMPARE(D.windowTitle(), QString("Enter the name of root task"));
             D.eText->setText("All our work");
             testing::GrabToPng(D, "Journey_rename_root");
             D.bOk->click();
           });
           A->trigger();
           QCOMPARE(QueryText(P.Module(),
                              "select name as V from tasks where id=" + std::to_string(Root)),
                    std::string("All our work"));
         }},
        {"the roles panel lists the focused resource's roles, personal ones left out",
         [&] {
           TFrmMain &W = *P.Window();
           W.SetActivePage(pgResource);
           W.dpRoles->show();
           auto *Resources =
               W.pageResource->findChild<widgets::TGridView *>("GridContactsTableView");
           auto *Roles = W.dpRoles->findChild<widgets::TGridView *>("GridRolesTableView");
           QVERIFY(Resources && Roles);
           Resources->Controller()->SetFocusedRecord(Resources->Model()->RowOfKey(2));
           QTRY_VERIFY2(ModelTexts(*Roles->Controller()).contains("Unlimited"),
                        qPrintable(ModelTexts(*Roles->Controller()).join(", ")));
           QVERIFY(!ModelTexts(*Roles->Controller()).contains("Administrator"));
           W.UpdateActions();
           QVERIFY(W.Action("ActionResourceList_NewRole")->isEnabled());
           Roles->Controller()->SetFocusedRecord(Roles->Model()->RowOfKey(3));
           W.UpdateActions();
           QVERIFY(!W.Action("ActionResourceList_DeleteRole")->isEnabled());
           QVERIFY(!testing::GrabToPng(W, "Journey_roles").isEmpty());
           W.SetActivePage(pgGrid);
         }},
        {"the permissions panel shows every role's rights on the focused task",
         [&] {
           TFrmMain &W = *P.Window();
           W.DPTaskGrants->show();
           W.DPTaskGrants->raise();
           auto *Tasks = W.pageGrid->findChild<widgets::TGridView *>("GridTasksTableView");
           auto *Grants = W.DPTaskGrants->findChild<widgets::TGridView *>("gridGrantsTableView");
           QVERIFY(Tasks && Grants);
           const int Row = Tasks->Model()->RowOfKey(std::stoll(QueryText(
               P.Module(), "select id as V from tasks where name = 'First journey task'")));
           QVERIFY(Row >= 0);
           Tasks->Controller()->SetFocusedRecord(Row);
           QTRY_VERIFY2(ModelTexts(*Grants->Controller()).contains("Unlimited"),
                        qPrintable(ModelTexts(*Grants->Controller()).join(", ")));
           QVERIFY2(ModelTexts(*Grants->Controller()).contains("Allow(By Parent)"),
                    qPrintable(ModelTexts(*Grants->Controller()).join(", ")));
           // A task has no create right.
           QVERIFY(!Grants->Model()->Column(Grants->Model()->FindColumn("G_CREATE")).Visible);
           auto *Caption = W.DPTaskGrants->findChild<QLabel *>("ePermissionsCaption");
           QVERIFY(Caption);
           QTRY_VERIFY2(Caption->text().contains("First journey task"),
                        qPrintable(Caption->text()));
           QVERIFY(!testing::GrabToPng(W, "Journey_permissions").isEmpty());
         }},
        {"after the workflow editor the status lists and the new-task menu are current",
         [&] {
           TFrmMain &W = *P.Window();
           auto MenuTexts = [&W] {
             QStringList T;
             for (QAction *A : W.PopupMenu_WorkflowNewTask->actions())
               T << A->text();
             return T;
           };
           QVERIFY(!MenuTexts().isEmpty()); // the database's own workflows
           QVERIFY(!MenuTexts().contains("Journey flow"));
           // Another user adds a workflow; this window shows it after the editor.
           ExecSql(P.Module(), "insert into status_groups (name, follow, is_active) "
                               "values ('Journey flow', 99, 1)");
           ExecSql(P.Module(),
                   "insert into statuses (name, follow, is_complete_related, is_active, "
                   "id_status_group) select 'Journey status', 99, 0, 1, max(id) "
                   "from status_groups");
           W.UpdateActions();
           QAction *A = W.Action("ActionEditWorkflow");
           QVERIFY(A->isEnabled());
           bool Shown = false;
           AnswerDialog<TFrmEditWorkflow>([&](TFrmEditWorkflow &D) {
             Shown = true;
             testing::GrabToPng(D, "Journey_workflow");
             D.reject();
           });
           A->trigger();
           QVERIFY(Shown);
           QVERIFY2(MenuTexts().contains("Journey flow"), qPrintable(MenuTexts().join(", ")));
           QStringList Statuses;
           for (const widgets::TImageItem &I : dm_service()->EditItem("reStatus")->Items)
             Statuses << I.Text;
           QVERIFY2(Statuses.join(" ").contains("Journey status"), qPrintable(Statuses.join(", ")));
         }},
        {"the task pages take the session's statuses and filter; New Task drops down workflows",
         [&] {
           TFrmMain &W = *P.Window();
           TMainComposition &C = *P.Composition();
           W.SetActivePage(pgGrid);
           // A status with a font colour, picked up when the editor closes.
           ExecSql(P.Module(), "update statuses set color=255 where name='Journey status'");
           ExecSql(P.Module(), "update tasks set id_status=(select max(id) from statuses where "
                               "name='Journey status') where name='First journey task'");
           AnswerDialog<TFrmEditWorkflow>([](TFrmEditWorkflow &D) { D.reject(); });
           W.Action("ActionEditWorkflow")->trigger();
           W.UpdateActions();
           W.Action("ActionCommonRefresh")->trigger();
           auto *List = dynamic_cast<TOVTaskGridViewCtrl *>(C.Find(TaskGridCtrlName)->Ctrl);
           auto *Grid = W.pageGrid->findChild<widgets::TGridView *>("GridTasksTableView");
           QVERIFY(List && Grid);
           const int64_t Task = std::stoll(QueryText(
               P.Module(), "select id as V from tasks where name = 'First journey task'"));
           QTRY_VERIFY(Grid->Model()->RowOfKey(Task) >= 0);
           const int Record = Grid->Model()->RowOfKey(Task);
           QTRY_COMPARE(
               List->CellTextColor(Record, Grid->Model()->FindColumn("NAME"), false, false),
               QColor(255, 0, 0));
           // Both trees colour by the same statuses and clear deleted
           // groups from the session's filter.
           for (const char *Name : {TreeViewCtrlName, "TaskGroupCtrl"}) {
             auto *Tree = dynamic_cast<TOVBaseTaskTreeViewCtrl *>(C.Find(Name)->Ctrl);
             QVERIFY2(Tree, Name);
             QVERIFY2(Tree->StatusManager() == &C.StatusManager(), Name);
             QVERIFY2(Tree->TaskFilterCtrl() && static_cast<TBaseSimpleViewCtrl *>(
                                                    Tree->TaskFilterCtrl()) == C.Filter.Ctrl,
                      Name);
           }
           // The preview mode: its commands are bound and on, one button each bar.
           for (const auto &[Bar, Action, Menu] :
                {std::tuple{"Task List", "ActionTaskList_PreviewMode", "dxBarTaskList_PreviewMode"},
                 std::tuple{"Task Tree", "ActionTaskTree_PreviewMode",
                            "dxBarSubItem_TaskTree_PreviewMode"}}) {
             W.SetActivePage(std::string(Bar) == "Task List" ? pgGrid : pgTreeView);
             W.UpdateActions();
             QVERIFY2(W.Action(Action)->isVisible() && W.Action(Action)->isEnabled(), Action);
             QStringList Buttons;
             for (QToolButton *B : W.ToolBar(Bar)->findChildren<QToolButton *>())
               if (B->isVisibleTo(&W) && B->text().contains("Preview"))
                 Buttons << B->text();
             QCOMPARE(Buttons, QStringList{"Preview Mode"});
             auto *B =
                 qobject_cast<QToolButton *>(W.ToolBar(Bar)->widgetForAction(W.Action(Action)));
             // A click on Change Status drops its statuses down.
             auto *S = qobject_cast<QToolButton *>(W.ToolBar(Bar)->widgetForAction(
                 W.Action(std::string(Bar) == "Task List" ? "ActionTaskList_ChangeStatus"
                                                          : "ActionTaskTree_ChangeStatus")));
             QVERIFY(S && S->popupMode() == QToolButton::InstantPopup);
             QVERIFY2(B && B->popupMode() == QToolButton::InstantPopup &&
                          B->defaultAction()->menu() &&
                          B->defaultAction()->menu()->objectName() == Menu,
                      Menu);
           }
           W.SetActivePage(pgGrid);
           // Each page bar's New Task: a click opens a task, its arrow the workflows.
           auto NewTaskButton = [&W](const char *Bar, const char *Action) {
             return qobject_cast<QToolButton *>(W.ToolBar(Bar)->widgetForAction(W.Action(Action)));
           };
           for (const auto &[Bar, Action] : {std::pair{"Task List", "ActionTaskList_NewTask"},
                                             {"Task Tree", "ActionTaskTree_NewTask"},
                                             {"Calendar", "ActionCalendarView_NewTask"}}) {
             QToolButton *B = NewTaskButton(Bar, Action);
             QVERIFY2(B, Bar);
             QCOMPARE(B->popupMode(), QToolButton::MenuButtonPopup);
             QCOMPARE(B->menu(), W.PopupMenu_WorkflowNewTask);
           }
           QToolButton *B = NewTaskButton("Task List", "ActionTaskList_NewTask");
           W.UpdateActions();
           QVERIFY(B->isEnabled());
           int Editors = 0;
           auto CountEditor = [&Editors](QDialog &D) {
             ++Editors;
             D.reject();
           };
           AnswerDialog<QDialog>(CountEditor);
           B->click();
           QTRY_COMPARE(Editors, 1);
           // The arrow drops the workflows down; choosing one opens a task.
           QAction *Chosen = nullptr;
           QTimer::singleShot(100, [&] {
             QMenu *M = W.PopupMenu_WorkflowNewTask;
             testing::GrabToPng(*M, "Journey_new_task_menu");
             testing::GrabToPng(W, "Journey_new_task_menu_window");
             for (QAction *A : M->actions())
               if (A->text() == "Journey flow")
                 Chosen = A;
             M->close();
           });
           B->showMenu();
           QVERIFY(Chosen);
           AnswerDialog<QDialog>(CountEditor);
           Chosen->trigger();
           QTRY_COMPARE(Editors, 2);
         }},
        {"switch archive mode on",
         [&] {
           QVERIFY(!P.Props().ArchiveMode());
           P.Window()->Action("ActionArchiveMode")->trigger();
           QVERIFY(P.Props().ArchiveMode());
           QVERIFY(P.Window()->Action("ActionArchiveMode")->isChecked());
           SettingsFile = P.Props().SettingsFile();
           PlacementFile = P.Props().DskFolder() + "FrmMain.dsk";
         }},
    };
    for (const auto &[Name, Step] : Steps) {
      qInfo("step: %s", Name);
      Step();
      if (QTest::currentTestFailed())
        return;
    }
    // Ending the program writes the settings.
    P.Window()->close();
    Program.reset();
    QCOMPARE(platform::TIniFile(SettingsFile).ReadString("General", "ArchiveMode", ""),
             std::string("Y"));
    // The calendar's settings went with the window's placement.
    const platform::TIniFile Placement(PlacementFile);
    QCOMPARE(Placement.ReadString("Section_TOVCalendarViewCtrl", "ViewWeeks.Active", ""),
             std::string("Y"));
    QCOMPARE(Placement.ReadString("Section_TOVCalendarViewCtrl", "OptionsView.GroupingKind", ""),
             std::string("3"));
  }

  void aCancelledLoginEndsWithoutAWindowAndFreesTheEndpoint() {
    testing::TTempDir UserDir;
    auto Endpoint = std::make_unique<TInstanceEndpoint>();
    QVERIFY(Endpoint->TryOwn());
    {
      TOvdeskProgram P(
          Args(UserDir.Path(),
               {"/host=127.0.0.1", "/port=" + std::to_string(FService->Port()), "/dbname=Journey"}),
          std::move(Endpoint));
      AnswerDialog<TFrmLogin>([](TFrmLogin &L) { L.bCancel->click(); });
      QCOMPARE(P.Start(), TOvdeskProgram::stNoSession);
      QCOMPARE(P.Window(), nullptr);
    }
    TInstanceEndpoint Next;
    QVERIFY2(Next.TryOwn(), Next.Error().c_str());
  }

  void aSecondStartHandsItsTaskToTheFirst() {
    testing::TTempDir UserDir;
    RememberAdministrator(UserDir.Path(), *FService);
    auto Endpoint = std::make_unique<TInstanceEndpoint>();
    QVERIFY(Endpoint->TryOwn());
    const std::string Folder = Endpoint->Folder();
    TOvdeskProgram A(
        Args(UserDir.Path(),
             {"/host=127.0.0.1", "/port=" + std::to_string(FService->Port()), "/dbname=Journey"}),
        std::move(Endpoint));
    A.BeforeSession = [](TOvdeskProgram &Pr) {
      Pr.Session().Hooks.LoginDialog = [](bool &, TSharedDataSet &) { return 2; };
    };
    std::vector<int64_t> Opened;
    A.ExtraRegistrations.push_back([&](TOvdeskProgram &Pr, TMainComposition &) {
      Pr.Window()->Hooks.LocateTask = [&](int64_t ID) { Opened.push_back(ID); };
    });
    QCOMPARE(A.Start(), TOvdeskProgram::stRunning);

    // A start with a task number hands it over and ends at once.
    testing::TTempDir OtherDir;
    RememberAdministrator(OtherDir.Path(), *FService);
    auto B = Launch(OtherDir.Path(), {"/zelov:tid=1234"});
    QVERIFY(testing::SpinUntil([&] { return B->state() == QProcess::NotRunning; }, 10000));
    QCOMPARE(B->exitStatus(), QProcess::NormalExit);
    QCOMPARE(B->exitCode(), 0);
    QVERIFY(testing::SpinUntil([&] { return !Opened.empty(); }, 5000));
    QCOMPARE(Opened, std::vector<int64_t>{1234});
    // The main window's page for it: the task list, not the resources.
    QCOMPARE(A.Window()->ActivePageIndex(), int(pgGrid));

    // Messages that name no task open nothing.
    SendRaw(Folder, "t12x");
    SendRaw(Folder, "t" + std::string(MaxMessageBytes, '1'));
    SendRaw(Folder, "");
    QTest::qWait(300);
    QCOMPARE(Opened, std::vector<int64_t>{1234});

    // An empty task number, and a plain start: each a second full client,
    // which keeps running until it is closed.
    for (const QStringList &More : {QStringList{"/zelov:tid="}, QStringList{}}) {
      auto C = Launch(OtherDir.Path(), More);
      QVERIFY(C->waitForStarted());
      QTest::qWait(2500);
      QCOMPARE(C->state(), QProcess::Running);
      C->terminate();
      QVERIFY(C->waitForFinished(10000));
    }
    QCOMPARE(Opened, std::vector<int64_t>{1234});
  }

  void afterTheFirstIsKilledTheNextStartOwnsTheEndpoint() {
    testing::TTempDir UserDir;
    RememberAdministrator(UserDir.Path(), *FService);
    auto A = Launch(UserDir.Path(), {});
    const std::string Socket = DefaultInstanceFolder() + InstanceSocketName;
    QVERIFY(testing::SpinUntil([&] { return access(Socket.c_str(), F_OK) == 0; }, 20000));
    TInstanceEndpoint Early;
    QVERIFY(!Early.TryOwn());
    QVERIFY(Early.HeldElsewhere());
    kill(static_cast<pid_t>(A->processId()), SIGKILL);
    QVERIFY(A->waitForFinished(10000));
    TInstanceEndpoint Next;
    QVERIFY2(Next.TryOwn(), Next.Error().c_str());
    QVERIFY(HandOverTask(Next.Folder(), "7"));
    QCOMPARE(Next.ReceiveOne(), std::optional<std::string>("t7"));
  }
};

QTEST_MAIN(TOvdeskProgramTest)
#include "OvdeskProgramQtTest.moc"
