// The task editor's form against a real service: what a user types into
// the form and saves with Ok is read back by SQL.
#include "client/core/EventListener.h"
#include "client/tasks/EditTaskForm.h"
#include "client/ui/SmallControls.h"
#include "protocol/MemData.h"
#include "testing/client/ModuleFixture.h"
#include "testing/service/TestLinkService.h"
#include "widgets/TableCheckController.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QToolButton>
#include <QtTest>

using namespace zel;
using namespace zel::client;

namespace {

class TLiveTaskForm : public TFrmEditTask {
  Q_OBJECT
public:
  QStringList Shown;

protected:
  void ShowValidationMessage(const QString &M) override { Shown << M; }
  void ShowError(const QString &M) override { Shown << M; }
};

TVariant Value(Tdm_bridge_client &M, const std::string &SQL) {
  M.BeginPacket();
  M.GetCurrentCommand().AddSQL(SQL, nullptr, "v");
  M.SetRecalcTaskEnabled(false);
  M.ExecutePacket();
  M.SetRecalcTaskEnabled(true);
  protocol::TMemData &R = M.ResultByName("v");
  TVariant Out = TVariant::Null();
  if (R.RecordCount() > 0 && !R.Field(R.FieldCount() - 1).IsNull())
    Out = TVariant(R.Field(R.FieldCount() - 1).AsString());
  M.EndPacket();
  return Out;
}

std::string Text(Tdm_bridge_client &M, const std::string &SQL) {
  const TVariant V = Value(M, SQL);
  return V.IsNull() ? std::string("(null)") : V.AsString();
}

struct TLive {
  testing::TTestLinkService Service{[] {
    testing::TTestLinkServiceOptions O;
    O.FullSchema = true;
    return O;
  }()};
  testing::TModuleFixture M;
  TOVEventManager Bus;
  TNotifyLogCtrl Log{M.Module};
  TLive() {
    M.ConnectTo(Service.Port(), Service.DatabaseID());
    M.Module.Hooks.CurrentUserID = [] { return int64_t(2); };
    // the root group, resources and workflows, as after a login
    M.Module.LoadInitialData();
  }
  std::unique_ptr<TLiveTaskForm> Form() {
    auto F = std::make_unique<TLiveTaskForm>();
    F->BridgeClient = &M.Module;
    F->EventManager = &Bus;
    F->NotifyLog = &Log;
    // as the task views open it: a new task goes into the root group
    F->DefaultParent = M.Module.GetRootTaskID();
    return F;
  }
};

} // namespace

class EditTaskFormLiveQtTest : public QObject {
  Q_OBJECT

private slots:
  // A new task typed into the form lost its group on the way to the server.
  void ANewTaskSavedThroughTheFormLandsInTheRootGroup() {
    try {
      TLive L;
      Tdm_bridge_client &M = L.M.Module;
      const std::string Root = std::to_string(M.GetRootTaskID());
      QVERIFY(M.GetRootTaskID() > 0);
      auto F = L.Form();
      F->LoadRecord(0);
      F->show();
      QTest::keyClicks(F->edName, "Call the plumber");
      F->bOk->click();
      QVERIFY2(F->Shown.isEmpty(), qPrintable(F->Shown.join("\n")));
      QCOMPARE(F->result(), int(QDialog::Accepted));
      const std::string Id = std::to_string(F->RecordID);
      QVERIFY(F->RecordID > 0);
      QCOMPARE(Text(M, "select name from tasks where id=" + Id), std::string("Call the plumber"));
      QCOMPARE(Text(M, "select id_parent from tasks where id=" + Id), Root);
      QCOMPARE(Text(M, "select task_type from tasks where id=" + Id), std::string("2"));
      QCOMPARE(Text(M, "select id_owner from tasks where id=" + Id), std::string("2"));
    } catch (const std::exception &E) {
      QFAIL(E.what());
    }
  }

  // Everything the pages hold, typed into the form, saved, read back by SQL
  // and loaded into a second form.
  void ATaskWithEveryPageSavesAndLoadsBack() {
    try {
      EveryPage();
    } catch (const std::exception &E) {
      QFAIL(E.what());
    }
  }

private:
  static int RowOf(const protocol::TTableCheckData &T, const std::string &ResourceID) {
    for (int i = 0; i < T.RowCount(); ++i)
      if (T.GetCell(i, 2) == ResourceID)
        return i;
    return -1;
  }

  void EveryPage() {
    TLive L;
    Tdm_bridge_client &M = L.M.Module;
    QTemporaryDir Files;
    QVERIFY(Files.isValid());
    const QString Path = Files.filePath("plan.txt");
    {
      QFile F(Path);
      QVERIFY(F.open(QIODevice::WriteOnly));
      F.write("the plan");
    }

    auto F = L.Form();
    F->LoadRecord(0);
    F->show();
    QTest::keyClicks(F->edName, "Water the plants");
    QVERIFY(F->cbStatus->count() > 0);
    // Administrator assigned and watching.
    const int Admin = RowOf(F->Data.RAData, "2");
    QVERIFY(Admin >= 0);
    F->Data.RAData.SetChecked(Admin, true);
    emit F->RAController->OnDataChanged();
    const int Watch = RowOf(F->Data.WData, "2");
    QVERIFY(Watch >= 0);
    F->Data.WData.SetChecked(Watch, true);
    emit F->WController->OnDataChanged();
    // A period, recurring every third day.
    F->cbIsHaveTime->setChecked(true);
    F->teStart->setTime(QTime(9, 0));
    F->teFinish->setTime(QTime(10, 30));
    F->OnEditRecurrence = [](TRecurrenceManager &R, double &, double &, bool &Remove, QWidget *) {
      R.SetActiveRuleKind(trkDayly1);
      R.RuleDayly1().SetEveryNDay(3);
      Remove = false;
      return true;
    };
    F->bRecurrence->click();
    QVERIFY(F->Data.Recurring);
    // A reminder 15 minutes before the start, for the Administrator.
    F->cbReminder->setChecked(true);
    F->rbBefore->setChecked(true);
    F->seBeforeMinutes->setValue(15);
    F->OnPickReminderResources = [](TEditResourceCheckListDataObject &List, QWidget *) {
      List.SetChecked(2, true);
      return true;
    };
    F->bRemindeResources->click();
    QCOMPARE(F->edRemindeResources->text(), QString("Administrator"));
    // A file and a link.
    for (const QString &Url : {Path, QString("https://example.org/plants")}) {
      F->OnEditAttachment = [Url](int &Kind, std::string &U, std::string &Description, bool,
                                  QWidget *) {
        Kind = Url.startsWith('/') ? 1 : 0;
        U = Url.toStdString();
        Description = Kind ? "the plan" : "where to buy";
        return true;
      };
      F->ActionNewAttachment->trigger();
    }
    F->meNote->setFocus();
    QTest::keyClicks(F->meNote, "Twice a week");
    F->bOk->click();
    QVERIFY2(F->Shown.isEmpty(), qPrintable(F->Shown.join("\n")));
    QCOMPARE(F->result(), int(QDialog::Accepted));
    const int32_t Task = F->RecordID;
    const std::string Id = std::to_string(Task);

    QCOMPARE(Text(M, "select name from tasks where id=" + Id), std::string("Water the plants"));
    QCOMPARE(Text(M, "select count(*) from tasks where id_status is not null and id=" + Id),
             std::string("1"));
    QCOMPARE(Text(M, "select count(*) from assignments where id_resource=2 and id_task=" + Id),
             std::string("1"));
    QCOMPARE(Text(M, "select count(*) from task_watch where id_resource_watch=2 and id_task=" + Id),
             std::string("1"));
    QCOMPARE(Text(M, "select is_active from task_reminder_resource where id_resource=2 and "
                     "id_task=" +
                         Id),
             std::string("1"));
    QCOMPARE(Text(M, "select reminder_type from tasks where id=" + Id), std::string("2"));
    QCOMPARE(Text(M, "select count(*) from task_attachments where id_task=" + Id),
             std::string("2"));
    QCOMPARE(Text(M, "select a.note from task_attachments ta join attachments a on a.id = "
                     "ta.id_attachment where a.kind=2 and ta.id_task=" +
                         Id),
             std::string("the plan"));
    QCOMPARE(Text(M, "select note_plain from tasks where id=" + Id), std::string("Twice a week"));
    QCOMPARE(Text(M, "select count(*) from calendar_events where id_task=" + Id), std::string("1"));
    QCOMPARE(Text(M, "select count(*) from tasks where recurrence is not null and "
                     "is_recurrence=1 and id=" +
                         Id),
             std::string("1"));
    QCOMPARE(Text(M, "select count(*) from task_log_s s join task_log l on l.id = "
                     "s.id_task_log where s.field_name = '_global_' and l.id_task=" +
                         Id),
             std::string("1"));

    // A second form shows what was saved; a rename is logged and keeps the rest.
    auto E = L.Form();
    E->LoadRecord(Task);
    QCOMPARE(E->edName->text(), QString("Water the plants"));
    QCOMPARE(std::to_string(E->cbStatus->GetId().toInt()),
             Text(M, "select id_status from tasks where id=" + Id));
    QVERIFY(E->Data.RAData.IsChecked(RowOf(E->Data.RAData, "2")));
    QVERIFY(E->Data.WData.IsChecked(RowOf(E->Data.WData, "2")));
    QCOMPARE(E->edRemindeResources->text(), QString("Administrator"));
    QCOMPARE(E->Data.Attachments.VisibleCount(), 2);
    QVERIFY(E->Data.Recurring);
    QCOMPARE(E->Recurrence.RuleDayly1().EveryNDay(), 3);
    QCOMPARE(E->teStart->time(), QTime(9, 0));
    QCOMPARE(E->meNote->PlainText(), QString("Twice a week"));
    E->show();
    E->edName->setFocus();
    E->edName->selectAll();
    QTest::keyClicks(E->edName, "Water the garden");
    E->bOk->click();
    QVERIFY2(E->Shown.isEmpty(), qPrintable(E->Shown.join("\n")));
    QCOMPARE(Text(M, "select name from tasks where id=" + Id), std::string("Water the garden"));
    QCOMPARE(Text(M, "select count(*) from assignments where id_task=" + Id), std::string("1"));
    QCOMPARE(Text(M, "select count(*) from task_watch where id_task=" + Id), std::string("1"));
    QCOMPARE(Text(M, "select count(*) from task_attachments where id_task=" + Id),
             std::string("2"));
    QCOMPARE(Text(M, "select is_active from task_reminder_resource where id_resource=2 and "
                     "id_task=" +
                         Id),
             std::string("1"));
    QCOMPARE(Text(M, "select count(*) from task_log_s s join task_log l on l.id = "
                     "s.id_task_log where s.field_name = 'name' and l.id_task=" +
                         Id),
             std::string("1"));
    QCOMPARE(Text(M, "select s.description from task_log_s s join task_log l on l.id = "
                     "s.id_task_log where s.field_name = 'name' and l.id_task=" +
                         Id),
             std::string("Name: Water the plants -> Water the garden"));
    // nothing else changed, so the rename is all its entry holds
    QCOMPARE(Text(M, "select list(s.field_name) from task_log_s s where s.id_task_log = "
                     "(select max(id) from task_log where id_task=" +
                         Id + ")"),
             std::string("name"));

    // A third form shows both changes on the History page and adds a comment.
    auto C = L.Form();
    C->LoadRecord(Task);
    QVERIFY(C->tTaskLog.Active());
    QVERIFY(C->tTaskLog.RecordCount() >= 3);
    C->show();
    C->pcPages->setCurrentWidget(C->Page(epComments));
    C->meComment->setFocus();
    QTest::keyClicks(C->meComment, "Use rain water");
    C->bOk->click();
    QVERIFY2(C->Shown.isEmpty(), qPrintable(C->Shown.join("\n")));
    QCOMPARE(Text(M, "select count(*) from mv_task_comments where id_task=" + Id),
             std::string("1"));
    auto Shown = L.Form();
    Shown->LoadRecord(Task);
    QCOMPARE(Shown->tTaskComments.RecordCount(), 1);
  }
};

QTEST_MAIN(EditTaskFormLiveQtTest)
#include "EditTaskFormLiveQtTest.moc"
