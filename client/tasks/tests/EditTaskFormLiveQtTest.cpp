// The task editor's form against a real service: what a user types into
// the form and saves with Ok is read back by SQL.
#include "client/core/EventListener.h"
#include "client/filters/CustomField.h"
#include "client/filters/gui/CFValueEditors.h"
#include "client/tasks/EditTaskForm.h"
#include "client/ui/SmallControls.h"
#include "protocol/MemData.h"
#include "testing/client/ModuleFixture.h"
#include "testing/qt/GrabWidget.h"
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

void Exec(Tdm_bridge_client &M, const std::string &SQL) {
  M.BeginPacket();
  M.GetCurrentCommand().AddSQL(SQL, nullptr, "x");
  M.SetRecalcTaskEnabled(false);
  try {
    M.ExecutePacket();
  } catch (...) {
    M.SetRecalcTaskEnabled(true);
    M.EndPacket();
    throw;
  }
  M.SetRecalcTaskEnabled(true);
  M.EndPacket();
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

  // One field of every kind, typed into a new task, read back by SQL and
  // loaded into a second form; the change log names them in id order.
  void EveryCustomFieldKindSavesAndLoadsBack() {
    try {
      EveryCustomFieldKind();
    } catch (const std::exception &E) {
      QFAIL(E.what());
    }
  }

private:
  void EveryCustomFieldKind() {
    TLive L;
    Tdm_bridge_client &M = L.M.Module;
    const std::string Root = std::to_string(M.GetRootTaskID());
    TCFManager CF;
    struct TKind {
      TCFFieldKind Kind;
      const char *ID, *Title, *Table;
      TVariant Value;
      const char *Stored;
    };
    const std::vector<TKind> Kinds{
        {TCFFieldKind::cfkInteger, "9", "Points", "CF_INTEGER", TVariant(42LL), "42"},
        {TCFFieldKind::cfkString, "10", "Remark", "CF_STRING", TVariant(std::string("it's")),
         "it's"},
        {TCFFieldKind::cfkDate, "11", "Due", "CF_DATE", TVariant::Date(45356), "2024-03-05"},
        {TCFFieldKind::cfkTime, "12", "At", "CF_TIME", TVariant::Date(0.375), "09:00:00"},
        {TCFFieldKind::cfkDateTime, "13", "Meeting", "CF_DATETIME", TVariant::Date(45356.4375),
         "2024-03-05 10:30:00"},
        {TCFFieldKind::cfkList, "14", "Colour", "CF_ARRAY", TVariant(std::string("2")), "2"},
        {TCFFieldKind::cfkCurrency, "15", "Price", "CF_CURRENCY", TVariant(12.5), "12.5"},
        {TCFFieldKind::cfkFloat, "16", "Ratio", "CF_CURRENCY", TVariant(2.25), "2.25"},
        {TCFFieldKind::cfkDuration, "17", "Effort", "CF_CURRENCY", TVariant(0.5), "0.5"},
    };
    int Follow = 0;
    TCFValues Typed;
    for (const TKind &K : Kinds) {
      TCFField &F = CF.AddField(K.Kind, K.ID);
      F.SetTitle(K.Title);
      F.SetFollow(++Follow);
      F.SetActive(true);
      if (K.Kind == TCFFieldKind::cfkList) {
        F.AddItem("1", "Red");
        F.AddItem("2", "Green");
      }
      Exec(M, std::string("insert into custom_fields (id, data, name, kind) values (") + K.ID +
                  ", '-', '" + K.Title + "', " + std::to_string(static_cast<int>(K.Kind)) + ")");
      // editable on tasks from the root group down
      Exec(M, "insert into cf_task_options (id_task, is_self, id_cf, is_enable, is_view, "
              "edit_kind) values (" +
                  Root + ", 0, " + K.ID + ", 1, 0, 2)");
      Typed[K.ID] = K.Value;
    }
    auto F = L.Form();
    F->CFManager = &CF;
    F->LoadRecord(0);
    for (const TKind &K : Kinds)
      QVERIFY2(std::find(F->Data.EditableFieldIDs.begin(), F->Data.EditableFieldIDs.end(), K.ID) !=
                   F->Data.EditableFieldIDs.end(),
               K.ID);
    F->show();
    QTest::keyClicks(F->edName, "Measure the room");
    WriteCFEditorValues(&CF, F->lcCF, Typed, F->Data.EditableFieldIDs);
    F->pcPages->setCurrentWidget(F->Page(epCustomFields));
    testing::GrabToPng(*F, "EditTaskFormLive_CustomFields");
    F->bOk->click();
    QVERIFY2(F->Shown.isEmpty(), qPrintable(F->Shown.join("\n")));
    const std::string Id = std::to_string(F->RecordID);
    for (const TKind &K : Kinds) {
      const std::string Read = Text(M, std::string("select val from ") + K.Table +
                                           " where id_task=" + Id + " and id_cf=" + K.ID);
      QVERIFY2(Read.rfind(K.Stored, 0) == 0, (std::string(K.ID) + ": " + Read).c_str());
    }

    // A second form shows the stored values; clearing two writes NULL and
    // logs "10" before "9" (the values' key order).
    auto E = L.Form();
    E->CFManager = &CF;
    E->LoadRecord(F->RecordID);
    TCFValues Loaded;
    ReadCFEditorValues(&CF, E->lcCF, Loaded, E->Data.EditableFieldIDs);
    auto Shown = [](const TVariant &V) {
      switch (V.Type()) {
      case TVariantType::vtInteger: return std::to_string(V.AsInteger());
      case TVariantType::vtString: return V.AsString();
      case TVariantType::vtEmpty:
      case TVariantType::vtNull: return std::string("(none)");
      default: return QString::number(V.AsFloat(), 'g', 12).toStdString();
      }
    };
    for (const TKind &K : Kinds)
      QCOMPARE(std::string(K.ID) + ": " + Shown(Loaded[K.ID]),
               std::string(K.ID) + ": " + Shown(Typed[K.ID]));
    E->show();
    TCFValues Cleared = Loaded;
    Cleared["9"] = TVariant();
    Cleared["10"] = TVariant();
    WriteCFEditorValues(&CF, E->lcCF, Cleared, E->Data.EditableFieldIDs);
    QVERIFY(E->Modified);
    E->bOk->click();
    QVERIFY2(E->Shown.isEmpty(), qPrintable(E->Shown.join("\n")));
    QCOMPARE(Text(M, "select count(*) from CF_INTEGER where val is not null and id_task=" + Id),
             std::string("0"));
    QCOMPARE(Text(M, "select count(*) from CF_STRING where val is not null and id_task=" + Id),
             std::string("0"));
    QCOMPARE(Text(M, "select count(*) from CF_CURRENCY where val is not null and id_task=" + Id),
             std::string("3"));
    QCOMPARE(Text(M, "select list(field_name) from (select s.field_name from task_log_s s "
                     "join task_log l on l.id = s.id_task_log where s.field_name starting with "
                     "'CF' and l.id_task=" +
                         Id + " order by s.id)"),
             std::string("CF10,CF9"));
  }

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
