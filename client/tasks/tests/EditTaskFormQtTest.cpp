// The task editor's form over the recording fake: a new task's name and Ok
// send the save batch; each validation failure shows its message on its
// page and sends nothing; Enter in the note makes a line instead of
// pressing Ok; Esc cancels; the recurrence button's result reaches the
// values and the text; a task group hides the task-only pages.
#include "client/core/EventListener.h"
#include "client/tasks/EditTaskForm.h"
#include "protocol/MemData.h"
#include "testing/client/RecordingConnection.h"
#include "testing/qt/GrabWidget.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QtTest>

using namespace zel;
using namespace zel::client;
using zel::testing::TRecordingConnection;

namespace {

constexpr int64_t UserID = 7;

class TTestTaskForm : public TFrmEditTask {
  Q_OBJECT
public:
  QStringList Shown;

protected:
  bool BridgeConnected() const override { return BridgeClient != nullptr; }
  void ShowValidationMessage(const QString &M) override { Shown << M; }
  void ShowError(const QString &M) override { Shown << M; }
};

struct TFixture {
  TRecordingConnection C;
  TOVEventManager Bus;
  TTestTaskForm F;
  TFixture() {
    C.Module.Hooks.CurrentUserID = [] { return UserID; };
    C.Script("PrepaireIDs", [](protocol::TMemData &M) {
      M.AddField("ID", protocol::ftInteger);
      M.Open();
      for (int ID : {501, 502}) {
        M.Append();
        M.FieldByName("ID").SetAsInteger(ID);
        M.Post();
      }
    });
    F.BridgeClient = &C.Module;
    F.EventManager = &Bus;
    F.Data.CurrentUserID = UserID;
    F.Data.OwnerID = UserID;
    F.DefaultParent = 5;
    F.LoadRecord(0);
  }
  int Find(size_t Batch, const std::string &Prefix) const {
    const auto &B = C.Batches.at(Batch);
    for (size_t i = 0; i < B.size(); ++i)
      if (B[i].SQL.rfind(Prefix, 0) == 0)
        return static_cast<int>(i);
    return -1;
  }
};

} // namespace

class EditTaskFormQtTest : public QObject {
  Q_OBJECT

private slots:
  void NewTaskOkSendsTheSaveBatch() {
    TFixture X;
    QCOMPARE(X.C.Batches.size(), size_t(1)); // the load
    X.F.show();
    QTest::keyClicks(X.F.edName, "Write the report");
    X.F.bOk->click();
    QVERIFY2(X.F.Shown.isEmpty(), qPrintable(X.F.Shown.join("; ")));
    QCOMPARE(X.F.result(), int(QDialog::Accepted));
    QCOMPARE(X.C.Batches.size(), size_t(2));
    const int Insert = X.Find(1, "insert into tasks");
    QVERIFY(Insert >= 0);
    QVERIFY(X.C.Batches[1][Insert].SQL.find("'Write the report'") != std::string::npos);
    QCOMPARE(X.F.Data.ParentID, int64_t(5));
    // the group goes with the new row (without it the server sees a second root)
    const std::string &Sql = X.C.Batches[1][Insert].SQL;
    QVERIFY2(Sql.find("id_parent") != std::string::npos, Sql.c_str());
  }

  void ValidationFailureShowsItsMessageOnItsPage_data() {
    QTest::addColumn<int>("Case");
    QTest::addColumn<int>("Page");
    QTest::addColumn<QString>("Message");
    QTest::newRow("no name") << 0 << int(epGeneral) << "Name";
    QTest::newRow("period ends before it starts") << 1 << int(epGeneral) << "Invalid Time period.";
    QTest::newRow("reminder without resources") << 2 << int(epReminder) << "resources";
  }
  void ValidationFailureShowsItsMessageOnItsPage() {
    QFETCH(int, Case);
    QFETCH(int, Page);
    QFETCH(QString, Message);
    TFixture X;
    X.F.show();
    if (Case != 0)
      QTest::keyClicks(X.F.edName, "Task");
    if (Case == 1) {
      X.F.cbIsHaveTime->setChecked(true);
      X.F.teStart->setTime(QTime(15, 0));
      X.F.teFinish->setTime(QTime(9, 0));
    }
    if (Case == 2) {
      X.F.cbReminder->setChecked(true);
      X.F.rbAt->setChecked(true);
    }
    X.F.pcPages->setCurrentWidget(X.F.Page(epNote));
    X.F.bOk->click();
    QCOMPARE(X.C.Batches.size(), size_t(1)); // nothing sent
    QVERIFY(X.F.isVisible());
    QCOMPARE(X.F.Shown.size(), 1);
    QVERIFY2(X.F.Shown[0].contains(Message), qPrintable(X.F.Shown[0]));
    QCOMPARE(X.F.pcPages->currentWidget(), X.F.Page(static_cast<TEditItemPage>(Page)));
    QLabel *Label = X.F.lPageError[Page];
    QVERIFY(Label->isVisible());
    QCOMPARE(Label->text(), X.F.Shown[0]);
    // Fixed, the message goes away with the next try.
    if (Case == 0) {
      QTest::keyClicks(X.F.edName, "Task");
      X.F.bOk->click();
      QVERIFY(!Label->isVisible());
      QCOMPARE(X.C.Batches.size(), size_t(2));
    }
  }

  void EditLoadShowsTheRecordAndOkUpdatesIt() {
    TFixture X;
    X.C.Script("qr", TRecordingConnection::Row({{"id", int64_t(42)},
                                                {"name", std::string("Stored task")},
                                                {"id_parent", int64_t(5)},
                                                {"priority", int64_t(300)},
                                                {"complete", int64_t(40)},
                                                {"note", std::string("plain note")}}));
    X.F.LoadRecord(42);
    QCOMPARE(X.F.RecordID, 42);
    QCOMPARE(X.F.windowTitle(), QString("Task"));
    QCOMPARE(X.F.edName->text(), QString("Stored task"));
    QCOMPARE(X.F.sePriority->value(), 300);
    QCOMPARE(X.F.seComplete->value(), 40);
    QCOMPARE(X.F.meNote->PlainText(), QString("plain note"));
    X.F.show();
    QTest::keyClicks(X.F.edName, " renamed");
    const size_t Sent = X.C.Batches.size();
    X.F.bOk->click();
    QVERIFY2(X.F.Shown.isEmpty(), qPrintable(X.F.Shown.join("; ")));
    QCOMPARE(X.C.Batches.size(), Sent + 1);
    const int Update = X.Find(Sent, "update tasks");
    QVERIFY(Update >= 0);
    QVERIFY(X.C.Batches[Sent][Update].SQL.find("'Stored task renamed'") != std::string::npos);
  }

  void EnterInTheNoteMakesALineEnterElsewherePressesOk() {
    TFixture X;
    X.F.show();
    QTest::keyClicks(X.F.edName, "Task");
    X.F.pcPages->setCurrentWidget(X.F.Page(epNote));
    X.F.meNote->setFocus();
    QTest::keyClicks(X.F.meNote, "one");
    QTest::keyClick(X.F.meNote, Qt::Key_Return);
    QTest::keyClicks(X.F.meNote, "two");
    QCOMPARE(X.F.meNote->PlainText(), QString("one\r\ntwo"));
    QCOMPARE(X.C.Batches.size(), size_t(1));
    QVERIFY(X.F.isVisible());
    X.F.pcPages->setCurrentWidget(X.F.Page(epGeneral));
    X.F.edName->setFocus();
    QTest::keyClick(X.F.edName, Qt::Key_Return);
    QCOMPARE(X.C.Batches.size(), size_t(2));
    QCOMPARE(X.F.result(), int(QDialog::Accepted));
    bool NoteSent = false;
    for (const auto &Q : X.C.Batches[1])
      NoteSent = NoteSent || Q.ParamText().find("note_plain=blob[8]") != std::string::npos;
    QVERIFY(NoteSent);
  }

  void EscapeCancelsWithoutSaving() {
    TFixture X;
    X.F.show();
    QTest::keyClicks(X.F.edName, "Task");
    QTest::keyClick(X.F.edName, Qt::Key_Escape);
    QCOMPARE(X.F.result(), int(QDialog::Rejected));
    QCOMPARE(X.C.Batches.size(), size_t(1));
  }

  void RecurrenceButtonSetsTheRecurrenceAndItsText() {
    TFixture X;
    X.F.show();
    QVERIFY(!X.F.bRecurrence->isEnabled()); // no period yet
    X.F.cbIsHaveTime->setChecked(true);
    QVERIFY(X.F.bRecurrence->isEnabled());
    const QString Before = X.F.lRecurrence->text();
    bool RemoveOffered = true;
    X.F.OnEditRecurrence = [&](TRecurrenceManager &, double &Start, double &Duration, bool &Remove,
                               QWidget *) {
      RemoveOffered = Remove;
      Start = std::floor(Start) + 0.375; // 09:00
      Duration = 1.0 / 24;
      Remove = false;
      return true;
    };
    X.F.bRecurrence->click();
    QVERIFY(!RemoveOffered);
    QVERIFY(X.F.Data.Recurring);
    QCOMPARE(X.F.teStart->time(), QTime(9, 0));
    QCOMPARE(X.F.teFinish->time(), QTime(10, 0));
    QVERIFY(X.F.lRecurrence->text() != Before);
    // Asked again, the dialog offers the removal; removing ends the recurrence.
    X.F.OnEditRecurrence = [&](TRecurrenceManager &, double &, double &, bool &Remove, QWidget *) {
      RemoveOffered = Remove;
      return true;
    };
    X.F.bRecurrence->click();
    QVERIFY(RemoveOffered);
    QVERIFY(!X.F.Data.Recurring);
    QCOMPARE(X.F.lRecurrence->text(), Before);
  }

  void TaskGroupHasNoTaskOnlyPages() {
    TFrmEditFolder F;
    QCOMPARE(F.pcPages->indexOf(F.Page(epReminder)), -1);
    QCOMPARE(F.pcPages->indexOf(F.Page(epWatchList)), -1);
    QVERIFY(F.pcPages->indexOf(F.Page(epNote)) >= 0);
    F.show();
    QVERIFY(!F.seComplete->isVisible());
    QVERIFY(F.edName->isVisible());
  }

  void EveryControlHasAnAccessibleName() {
    TFrmEditTask F;
    for (QWidget *W : F.findChildren<QWidget *>()) {
      const bool Control =
          W->inherits("QAbstractButton") || W->inherits("QAbstractSpinBox") ||
          W->inherits("QComboBox") || W->inherits("QTextEdit") ||
          (W->inherits("QLineEdit") && !W->parent()->inherits("QAbstractSpinBox") &&
           !W->parent()->inherits("QComboBox"));
      if (Control && !W->parent()->inherits("QTabBar"))
        QVERIFY2(!W->accessibleName().isEmpty(), W->metaObject()->className());
    }
  }

  void Pictures() {
    TFixture X;
    X.F.show();
    QTest::keyClicks(X.F.edName, "Write the report");
    X.F.cbIsHaveTime->setChecked(true);
    X.F.teStart->setTime(QTime(9, 0));
    X.F.teFinish->setTime(QTime(10, 30));
    testing::GrabToPng(X.F, "EditTaskForm_General");
    X.F.cbReminder->setChecked(true);
    X.F.pcPages->setCurrentWidget(X.F.Page(epReminder));
    X.F.bOk->click();
    testing::GrabToPng(X.F, "EditTaskForm_ReminderError");
  }
};

QTEST_MAIN(EditTaskFormQtTest)
#include "EditTaskFormQtTest.moc"
