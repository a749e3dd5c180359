// The task editor's form against a real service: what a user types into
// the form and saves with Ok is read back by SQL.
#include "client/core/EventListener.h"
#include "client/tasks/EditTaskForm.h"
#include "protocol/MemData.h"
#include "testing/client/ModuleFixture.h"
#include "testing/service/TestLinkService.h"

#include <QLineEdit>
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
};

QTEST_MAIN(EditTaskFormLiveQtTest)
#include "EditTaskFormLiveQtTest.moc"
