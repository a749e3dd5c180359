// The record dialog over the recording fake of the connection module: the
// exact batches of load and save, the events of a save, validation, failed
// saves and loads, keys, copies and the shared placement file.
#include "client/core/EventListener.h"
#include "client/ui/FrmBaseEdit.h"
#include "testing/client/RecordingConnection.h"
#include "testing/qt/GrabWidget.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

#include <filesystem>

using namespace zel;
using namespace zel::client;
using zel::testing::TRecordingConnection;

namespace {

// A task editor with one field, as the real ones are built.
class TTaskDialog : public TFrmBaseEdit {
  Q_OBJECT

public:
  TTaskDialog() {
    TableName = "tasks";
    ViewName = "mv_tasks";
    ExistsCheckProc = "yes";
    InsertEventKind = ekTaskInserted;
    EditEventKind = ekTaskEdited;
    EditCaption = QStringLiteral("Edit Task");
    NewCaption = QStringLiteral("New Task");
    eName = new QLineEdit(pMain);
    eName->setAccessibleName(QStringLiteral("Name"));
    auto *L = new QVBoxLayout(pMain);
    L->addWidget(eName);
    connect(eName, &QLineEdit::textEdited, this, [this] { SetModified(true); });
  }
  QLineEdit *eName;
  bool Connected = true;
  bool RefuseEnter = false;
  QString Invalid; // not empty: Validate fails with it
  QStringList Shown;
  int CopiedFrom = 0;

protected:
  bool BridgeConnected() const override { return Connected && BridgeClient; }
  void ShowValidationMessage(const QString &M) override { Shown << QStringLiteral("info ") + M; }
  void ShowError(const QString &M) override { Shown << QStringLiteral("error ") + M; }
  void ClearControls() override { eName->clear(); }
  void LoadControls() override {
    if (qr.Active() && qr.RecordCount() > 0) {
      qr.First();
      eName->setText(QString::fromStdString(qr.FieldByName("name").AsString()));
    }
  }
  void StoreControls() override { SQLBuilder.AddString("name", eName->text().toStdString()); }
  void Validate(bool &OK, QString &Message, bool) override {
    if (!Invalid.isEmpty()) {
      OK = false;
      Message = Invalid;
    }
  }
  void CanOkByEnter(bool &Allow) override { Allow = !RefuseEnter; }
  void AfterCopy(int32_t Source) override { CopiedFrom = Source; }
};

// A view listening on the bus: it refreshes the task it hears of inside the
// saving batch, and the first round adds the recalculation.
struct TTaskView {
  explicit TTaskView(TOVEventManager &Bus, Tdm_bridge_client &Module) {
    Listener.SetManager(&Bus);
    const auto Heard = [this, &Module](TBusEventKind Kind, const TOVEventData &Data,
                                       const std::string &) {
      const int32_t ID = RecordIdOf(Data).value_or(0);
      Posted.emplace_back(int(Kind), ID);
      Module.GetCurrentCommand().AddSQL("select * from mv_tasks where id=" + std::to_string(ID),
                                        nullptr, "RefreshTask");
    };
    Listener.RegisterHandler(ekTaskInserted, Heard);
    Listener.RegisterHandler(ekTaskEdited, Heard);
    Listener.OnEventsEnd = [&Module] { Module.AddRecalcTask(false); };
  }
  TOVEventListener Listener;
  std::vector<std::pair<int, int32_t>> Posted;
};

struct TFixture {
  TFixture() {
    TFrmBase::SetPlacementFolder(C.UserDir.File(""));
    D.BridgeClient = &C.Module;
    D.EventManager = &Bus;
    C.Script("PrepaireIDs", TRecordingConnection::Row({{"ID", int64_t(501)}}));
  }
  TRecordingConnection C;
  TOVEventManager Bus;
  TTaskView View{Bus, C.Module};
  TTaskDialog D;

  std::vector<std::string> SQL(size_t Batch) const {
    std::vector<std::string> Out;
    for (const auto &Q : C.Batches.at(Batch))
      Out.push_back(Q.SQL);
    return Out;
  }
};

using Strings = std::vector<std::string>;

} // namespace

class TFrmBaseEditTest : public QObject {
  Q_OBJECT

private slots:
  void newTaskSavesOneBatchWithTheEventsRefreshAndOneRecalc() {
    TFixture F;
    F.D.LoadRecord(0);
    QCOMPARE(F.C.Batches.size(), size_t(1));
    QCOMPARE(F.C.Names(0), Strings{"PrepaireIDs"});
    QCOMPARE(F.D.NewID, 501);
    QVERIFY(F.D.IsNewRecord());
    QVERIFY(F.D.Modified);
    QCOMPARE(F.D.windowTitle(), QStringLiteral("New Task"));

    F.D.eName->setText(QStringLiteral("A"));
    F.D.Save();
    QCOMPARE(F.C.Batches.size(), size_t(2));
    const Strings Sent = F.SQL(1);
    QCOMPARE(Sent.front(), std::string("insert into tasks (name,id) values ('A',501)"));
    QCOMPARE(std::count(Sent.begin(), Sent.end(), "select * from mv_tasks where id=501"), 1);
    QCOMPARE(std::count(Sent.begin(), Sent.end(), "execute procedure sp_recalc_task_by_tr"), 1);
    QCOMPARE(F.View.Posted, (std::vector<std::pair<int, int32_t>>{{7, 501}}));
    QCOMPARE(F.D.RecordID, 501);
    QVERIFY(!F.D.Modified);
    zel::testing::GrabToPng(F.D, QStringLiteral("FrmBaseEdit_new"));
  }

  void editingLoadsWithTheExistsCheckAndSavesAnUpdate() {
    TFixture F;
    F.D.LoadRecord(12);
    QCOMPARE(F.SQL(0), (Strings{"execute procedure SP_TASKS_EXISTS_CHECK(12)",
                                "select * from mv_tasks where id=12"}));
    QVERIFY(F.D.IsEditRecord());
    QVERIFY(!F.D.Modified);
    QVERIFY(!F.D.bOk->isEnabled());
    QCOMPARE(F.D.windowTitle(), QStringLiteral("Edit Task"));

    F.D.eName->setText(QStringLiteral("B"));
    F.D.SetModified(true);
    F.D.Save();
    const Strings Sent = F.SQL(1);
    QCOMPARE(Sent.at(0), std::string("execute procedure SP_TASKS_EXISTS_CHECK(12)"));
    QCOMPARE(Sent.at(1), std::string("update tasks set name='B'  where id=12"));
    QCOMPARE(F.View.Posted, (std::vector<std::pair<int, int32_t>>{{9, 12}}));
  }

  void theLoadedRowFillsTheEditors() {
    TFixture F;
    F.C.Script("qr",
               TRecordingConnection::Row({{"id", int64_t(12)}, {"name", std::string("Old")}}));
    F.D.LoadRecord(12);
    QCOMPARE(F.D.eName->text(), QStringLiteral("Old"));
    QCOMPARE(F.C.Batches.at(0).at(1).Name, std::string("qr"));
  }

  void aFailedValidationShowsTheMessageAndSendsNothing() {
    TFixture F;
    F.D.LoadRecord(0);
    F.D.Invalid = QStringLiteral("Name is empty");
    F.D.DoOk();
    QCOMPARE(F.C.Batches.size(), size_t(1));
    QCOMPARE(F.D.Shown, QStringList{QStringLiteral("info Name is empty")});
    QVERIFY(F.D.Modified);
  }

  void aFailedInsertKeepsTheDialogNewWithTheSameNewID() {
    TFixture F;
    F.D.LoadRecord(0);
    F.D.eName->setText(QStringLiteral("A"));
    F.C.FailNext(1, "lock conflict");
    F.D.show();
    F.D.DoOk();
    QCOMPARE(F.C.Batches.size(), size_t(2));
    QCOMPARE(F.D.RecordID, 0);
    QVERIFY(F.D.Modified);
    QVERIFY(F.D.bOk->isEnabled());
    QCOMPARE(F.D.NewID, 501);
    QVERIFY(F.D.isVisible());
    QCOMPARE(F.D.Shown.size(), 1);
    QVERIFY(F.D.Shown.front().startsWith(QStringLiteral("error ")));
    // The next attempt inserts the same id.
    F.D.DoOk();
    QCOMPARE(F.SQL(2).front(), std::string("insert into tasks (name,id) values ('A',501)"));
    QVERIFY(!F.D.isVisible());
    QCOMPARE(F.D.result(), int(QDialog::Accepted));
  }

  void aFailedLoadLeavesANewRecord() {
    TFixture F;
    F.C.FailNext(1, "Record not found");
    QVERIFY_THROWS_EXCEPTION(std::exception, F.D.LoadRecord(12));
    QCOMPARE(F.D.RecordID, 0);
    QVERIFY(F.D.IsNewRecord());
  }

  void withoutAConnectionLoadDoesNothing() {
    TFixture F;
    F.D.Connected = false;
    F.D.LoadRecord(12);
    QVERIFY(F.C.Batches.empty());
    QCOMPARE(F.D.RecordID, 0);
  }

  void anUnchangedDialogClosesWithOkAndSendsNothing() {
    TFixture F;
    F.D.LoadRecord(12);
    F.D.show();
    F.D.SetModified(false);
    F.D.bOk->setEnabled(true); // DoOk is reachable from code too
    F.D.DoOk();
    QCOMPARE(F.C.Batches.size(), size_t(1));
    QVERIFY(!F.D.isVisible());
    QCOMPARE(F.D.result(), int(QDialog::Accepted));
  }

  void enterRunsOkUnlessRefusedAndEscapeCancels() {
    TFixture F;
    F.D.LoadRecord(0);
    F.D.eName->setText(QStringLiteral("A"));
    F.D.show();
    F.D.RefuseEnter = true;
    QTest::keyClick(&F.D, Qt::Key_Return);
    QCOMPARE(F.C.Batches.size(), size_t(1));
    QVERIFY(F.D.isVisible());
    // Enter with Ctrl is not Ok either.
    F.D.RefuseEnter = false;
    QTest::keyClick(&F.D, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(F.C.Batches.size(), size_t(1));
    QTest::keyClick(&F.D, Qt::Key_Return);
    QCOMPARE(F.C.Batches.size(), size_t(2));
    QVERIFY(!F.D.isVisible());

    TTaskDialog Other;
    Other.show();
    QTest::keyClick(&Other, Qt::Key_Escape);
    QVERIFY(!Other.isVisible());
    QCOMPARE(Other.result(), int(QDialog::Rejected));
  }

  void loadAsCopyMakesANewRecordThatInserts() {
    TFixture F;
    F.D.LoadAsCopy(12);
    QCOMPARE(F.SQL(0),
             (Strings{"execute procedure SP_TASKS_EXISTS_CHECK(12)",
                      "select * from mv_tasks where id=12", F.C.Batches.at(0).at(2).SQL}));
    QCOMPARE(F.C.Batches.at(0).at(2).Name, std::string("PrepaireIDs"));
    QCOMPARE(F.D.RecordID, 0);
    QVERIFY(F.D.IsNewRecord());
    QVERIFY(F.D.Modified);
    QVERIFY(!F.D.CopyMode);
    QCOMPARE(F.D.NewID, 501);
    QCOMPARE(F.D.CopiedFrom, 12);
    QCOMPARE(F.D.windowTitle(), QStringLiteral("New Task"));
    F.D.eName->setText(QStringLiteral("Copy"));
    F.D.Save();
    QCOMPARE(F.SQL(1).front(), std::string("insert into tasks (name,id) values ('Copy',501)"));
  }

  void anEmptyTableNameSavesOnlyTheHooksQueriesAndStillPosts() {
    TFixture F;
    F.D.TableName.clear();
    F.D.ExistsCheckProc.clear();
    F.D.LoadRecord(0);
    F.D.Save();
    // Without a table the new id is never taken: the event carries 0.
    QCOMPARE(F.SQL(1), (Strings{"select * from mv_tasks where id=0",
                                "execute procedure sp_recalc_task_by_tr"}));
    QCOMPARE(F.View.Posted, (std::vector<std::pair<int, int32_t>>{{7, 0}}));
  }

  void dataObjectModeStoresWithoutTheDatabase() {
    TFixture F;
    int Object = 0;
    F.D.SetDataObject(&Object);
    QVERIFY(F.D.IsEditRecord());
    QVERIFY(!F.D.Modified);
    F.D.eName->setText(QStringLiteral("X"));
    F.D.SetModified(true);
    F.D.Save();
    QVERIFY(F.C.Batches.empty());
    QVERIFY(!F.D.Modified);
  }

  void asAPopupOkAndCancelCloseTheDropDown() {
    TFixture F;
    widgets::TPopupEdit Edit;
    auto *D = new TTaskDialog;
    D->BridgeClient = &F.C.Module;
    D->setWindowFlags(Qt::Widget);
    Edit.SetPopupWidget(D);
    D->SetPopupEdit(&Edit);
    QVERIFY(D->IsPopup());
    QSignalSpy Closed(&Edit, &widgets::TPopupEdit::CloseUp);
    Edit.show();
    D->LoadRecord(0);
    D->eName->setText(QStringLiteral("A"));
    Edit.Popup();
    QVERIFY(Edit.PoppedUp());
    zel::testing::GrabToPng(*Edit.PopupFrame(), QStringLiteral("FrmBaseEdit_popup"));
    D->DoOk();
    QVERIFY(!Edit.PoppedUp());
    QCOMPARE(Closed.size(), 1);
    QCOMPARE(Closed.at(0).at(0).toBool(), true);
    QCOMPARE(F.C.Batches.size(), size_t(2));
    Edit.Popup();
    D->DoCancel();
    QCOMPARE(Closed.size(), 2);
    QCOMPARE(Closed.at(1).at(0).toBool(), false);
  }

  void twoInstancesShareOnePlacementFile() {
    TFixture F;
    TTaskDialog First;
    First.resize(420, 230);
    First.move(40, 50);
    First.show();
    First.reject();
    const std::string File = First.PlacementFile();
    QVERIFY(File.ends_with("TTaskDialog_pro.dsk"));
    QVERIFY(std::filesystem::exists(File));

    TTaskDialog Second;
    QStringList Hooks;
    Second.OnRestorePlacement = [&Hooks](TFrmBase &) { Hooks << QStringLiteral("restore"); };
    Second.OnSavePlacement = [&Hooks](TFrmBase &) { Hooks << QStringLiteral("save"); };
    QCOMPARE(Second.PlacementFile(), File);
    Second.show();
    QCOMPARE(Second.size(), QSize(420, 230));
    Second.resize(500, 260);
    Second.close();
    QCOMPARE(Hooks, (QStringList{"restore", "save"}));
    // The last one closed wins.
    TTaskDialog Third;
    Third.show();
    QCOMPARE(Third.size(), QSize(500, 260));
    Third.reject();
  }
};

QTEST_MAIN(TFrmBaseEditTest)
#include "FrmBaseEditQtTest.moc"
