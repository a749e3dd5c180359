// The connection module's batches, waits and fan-out, against a slow
// scripted service and against a real LinkService.
#include "client/connection/BridgeClientModule.h"
#include "client/core/Settings.h"
#include "testing/client/BatchRecorder.h"
#include "testing/client/ModuleFixture.h"
#include "testing/protocol/BridgeTestService.h"
#include "testing/service/TestLinkService.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <thread>

using namespace zel;
using namespace zel::client;
using namespace zel::protocol;
using zel::testing::TBatchRecorder;

namespace {

// The module over a temporary per-user folder with a recording UI.
struct TFixture : testing::TModuleFixture {
  // Connects to a scripted service and logs in.
  void ConnectToScripted(int Port) { ConnectTo(Port, testing::TBridgeTestService::DatabaseA); }
  // One batch with one query through ExecutePacket.
  void SendOne(const std::string &SQL = "select 1 from rdb$database") {
    Module.BeginPacket();
    Module.GetCurrentCommand().AddSQL(SQL);
    try {
      Module.ExecutePacket();
    } catch (...) {
      Module.EndPacket();
      throw;
    }
    Module.EndPacket();
  }
};

// A window that counts what reaches it.
class TCountingWidget : public QWidget {
public:
  int Presses = 0, Keys = 0, Paints = 0;

protected:
  void mousePressEvent(QMouseEvent *) override { ++Presses; }
  void keyPressEvent(QKeyEvent *) override { ++Keys; }
  void paintEvent(QPaintEvent *) override {
    ++Paints;
    QPainter(this).fillRect(rect(), Qt::white);
  }
};

// A controller stand-in that records its calls and may destroy another.
struct TListener : TBatchListener {
  std::string Name;
  std::vector<std::string> *Log;
  std::function<void()> OnAfter;
  TListener(std::string N, std::vector<std::string> *L) : Name(std::move(N)), Log(L) {}
  void AfterReadResult() override {
    Log->push_back(Name + " after");
    if (OnAfter)
      OnAfter();
  }
  void PacketExecuteError() override { Log->push_back(Name + " error"); }
};

// A registry of live listeners as the controllers' global list keeps them.
struct TListenerList {
  std::vector<std::unique_ptr<TListener>> Items;
  void Bind(Tdm_bridge_client &M) {
    M.Hooks.Controllers = [this] {
      std::vector<TBatchListener *> Out;
      for (auto &I : Items)
        Out.push_back(I.get());
      return Out;
    };
    M.Hooks.IsLive = [this](TBatchListener *L) {
      for (auto &I : Items)
        if (I.get() == L)
          return true;
      return false;
    };
  }
  void Destroy(const std::string &Name) {
    std::erase_if(Items, [&](const auto &I) { return I->Name == Name; });
  }
};

testing::TTestLinkServiceOptions FullSchema() {
  testing::TTestLinkServiceOptions O;
  O.FullSchema = true;
  return O;
}

} // namespace

class TBridgeClientModuleTest : public QObject {
  Q_OBJECT

private slots:
  void theWaitPopupShowsOnlyAfter1500msAndRemovesOnlyItsLevel_data() {
    QTest::addColumn<int>("DelayMs");
    QTest::addColumn<bool>("Shown");
    QTest::newRow("1200 ms") << 1200 << false;
    QTest::newRow("2000 ms") << 2000 << true;
  }
  void theWaitPopupShowsOnlyAfter1500msAndRemovesOnlyItsLevel() {
    QFETCH(int, DelayMs);
    QFETCH(bool, Shown);
    testing::TBridgeTestService Service;
    Service.SetBatchDelayMs(DelayMs);
    TFixture F;
    F.ConnectToScripted(Service.Port());
    // A level of somebody else's stays.
    F.UI.ShowWaitMessage("Loading...");
    QElapsedTimer T;
    qint64 ShownAt = -1;
    F.UI.OnCall = [&](const std::string &Line) {
      if (Line == "wait+ Please wait...")
        ShownAt = T.elapsed();
    };
    T.start();
    F.SendOne();
    QCOMPARE(ShownAt >= 0, Shown);
    if (Shown)
      QVERIFY2(ShownAt >= 1500, qPrintable(QString::number(ShownAt)));
    QCOMPARE(F.UI.WaitLevels, std::vector<std::string>{"Loading..."});
    QVERIFY(!F.Module.WaitPopupShown());
    QCOMPARE(int(F.UI.With("wait-").size()), Shown ? 1 : 0);
  }

  void clicksAndKeysAreDroppedWhileAWaitPaintsAndRunsTimers() {
    testing::TBridgeTestService Service;
    Service.SetBatchDelayMs(700);
    TFixture F;
    F.ConnectToScripted(Service.Port());
    TCountingWidget W;
    W.setAccessibleName("counting window");
    W.resize(240, 120);
    W.show();
    QVERIFY(QTest::qWaitForWindowExposed(&W));
    int Ticks = 0;
    QTimer Tick;
    connect(&Tick, &QTimer::timeout, [&] { ++Ticks; });
    Tick.start(100);
    int PaintsDuring = -1;
    bool GrabReleased = false;
    QTimer::singleShot(200, [&] {
      const int Before = W.Paints;
      W.grabMouse();
      QTest::mouseClick(&W, Qt::LeftButton);
      QTest::mouseDClick(&W, Qt::RightButton);
      QTest::keyClick(&W, Qt::Key_Return);
      GrabReleased = QWidget::mouseGrabber() == nullptr;
      W.repaint();
      PaintsDuring = W.Paints - Before;
    });
    F.SendOne();
    Tick.stop();
    QCOMPARE(W.Presses, 0);
    QCOMPARE(W.Keys, 0);
    QVERIFY(GrabReleased);
    QVERIFY(PaintsDuring > 0);
    QVERIFY2(Ticks >= 3, qPrintable(QString::number(Ticks)));
    // After the wait input reaches the window again.
    QTest::mouseClick(&W, Qt::LeftButton);
    QCOMPARE(W.Presses, 1);
  }

  void aHandlerWaitingOnABatchSeesLaterPostsRunAfterIt() {
    testing::TBridgeTestService Service;
    Service.SetBatchDelayMs(300);
    TFixture F;
    F.ConnectToScripted(Service.Port());
    std::vector<std::string> Log;
    F.Main.Post([&] {
      Log.push_back("handler begins");
      std::thread([&] { F.Main.Post([&] { Log.push_back("posted during the wait"); }); }).join();
      F.SendOne();
      Log.push_back("handler ends");
    });
    QVERIFY(testing::SpinUntil([&] { return Log.size() == 3; }));
    const std::vector<std::string> Want{"handler begins", "handler ends", "posted during the wait"};
    QCOMPARE(Log, Want);
  }

  void anEmptyBatchIsNotSentAndGetsNoRecalculation() {
    testing::TBridgeTestService Service;
    TFixture F;
    F.ConnectToScripted(Service.Port());
    TBatchRecorder R(F.Module.dbc.PacketBuilder());
    F.Module.BeginPacket();
    F.Module.ExecutePacket();
    QCOMPARE(F.Module.GetCurrentCommand().QueryCount(), 0);
    F.Module.EndPacket();
    QVERIFY(R.Batches.empty());
    QVERIFY(F.Module.dbc.PacketBuilder().InPacket() == false);
  }

  void theRecalculationRidesAlongUnlessSwitchedOff() {
    testing::TBridgeTestService Service;
    TFixture F;
    F.ConnectToScripted(Service.Port());
    TBatchRecorder R(F.Module.dbc.PacketBuilder());
    F.Module.BeginPacket();
    F.Module.GetCurrentCommand().AddSQL("select 1 from rdb$database", nullptr, "One");
    F.Module.AddRecalcTask(false);
    F.Module.AddRecalcTask(false); // not forced: one is enough
    F.Module.ExecutePacket();      // forced: a second one
    F.Module.EndPacket();
    F.Module.SetRecalcTaskEnabled(false);
    F.SendOne();
    F.Module.SetRecalcTaskEnabled(true);
    QCOMPARE(int(R.Batches.size()), 2);
    QCOMPARE(R.Batches[0].size(), size_t(3));
    QCOMPARE(R.Batches[0][1].Name, std::string(RecalcTaskQueryName));
    QCOMPARE(R.Batches[0][2].SQL, std::string(RecalcTaskSQL));
    QVERIFY(R.Batches[0][2].Name != RecalcTaskQueryName); // keeps its default name
    QCOMPARE(R.Batches[1].size(), size_t(1));
  }

  void aDuplicateRecalculationRunsTwiceAndTheBatchSucceeds() {
    testing::TTestLinkService Service(FullSchema());
    TFixture F;
    F.ConnectTo(Service.Port(), Service.DatabaseID());
    F.Module.BeginPacket();
    F.Module.GetCurrentCommand().AddSQL("select 1 as one from rdb$database", nullptr, "One");
    F.Module.AddRecalcTask(false);
    F.Module.ExecutePacket();
    TFBResultContainer &Results = F.Module.dbc.PacketBuilder().GetCurrentResults();
    int Recalcs = 0;
    for (int I = 0; I < Results.ItemCount(); ++I)
      if (Results.GetItem(I).Success() &&
          Results.Packet()->FindQuery(Results.GetItem(I).QueryID())->SQL() == RecalcTaskSQL)
        ++Recalcs;
    QCOMPARE(Recalcs, 2);
    QCOMPARE(F.Module.ResultByName("One").FieldByName("one").AsInteger(), 1);
    bool Raised = false;
    try {
      F.Module.ResultByName("Missing");
    } catch (const std::runtime_error &E) {
      Raised = std::string(E.what()) == InvalidResultNameText;
    }
    QVERIFY(Raised);
    F.Module.EndPacket();
  }

  void everyLiveControllerHearsOfEveryBatchAndDestroyedOnesAreSkipped() {
    testing::TTestLinkService Service(FullSchema());
    TFixture F;
    F.ConnectTo(Service.Port(), Service.DatabaseID());
    std::vector<std::string> Log;
    TListenerList List;
    for (const char *N : {"a", "b", "c"})
      List.Items.push_back(std::make_unique<TListener>(N, &Log));
    List.Bind(F.Module);
    // The first destroys the second in the middle of the fan-out.
    List.Items[0]->OnAfter = [&] { List.Destroy("b"); };
    F.SendOne();
    QCOMPARE(Log, (std::vector<std::string>{"a after", "c after"}));
    Log.clear();
    bool Failed = false;
    try {
      F.SendOne("select * from no_such_table");
    } catch (const EFBException &) {
      Failed = true;
    }
    QVERIFY(Failed);
    QCOMPARE(Log, (std::vector<std::string>{"a error", "c error"}));
  }

  void aPeriodicCheckSendsItsOwnBatchWithoutRecalculation_data() {
    QTest::addColumn<QString>("Name");
    QTest::addColumn<QString>("Check");
    QTest::newRow("reminders, any case") << "PREMINDERCHECK"
                                         << "reminders";
    QTest::newRow("notifications") << "pNotificationsCheck"
                                   << "notifications";
    QTest::newRow("another name") << "pOther"
                                  << "";
  }
  void aPeriodicCheckSendsItsOwnBatchWithoutRecalculation() {
    QFETCH(QString, Name);
    QFETCH(QString, Check);
    testing::TBridgeTestService Service;
    TFixture F;
    F.ConnectToScripted(Service.Port());
    TBatchRecorder R(F.Module.dbc.PacketBuilder());
    F.Module.Hooks.ReminderCheck = [&] {
      F.Module.GetCurrentCommand().AddSQL("select * from reminders", nullptr, "reminders");
    };
    F.Module.Hooks.NotificationCheck = [&] {
      F.Module.GetCurrentCommand().AddSQL("select * from notifications", nullptr, "notifications");
    };
    // An open batch of somebody else's stays as it is.
    F.Module.BeginPacket();
    F.Module.GetCurrentCommand().AddSQL("select 2 from rdb$database", nullptr, "Outer");
    F.Module.dbcPeriodicQuery(Name.toStdString());
    QCOMPARE(F.Module.GetCurrentCommand().QueryCount(), 1);
    QVERIFY(!F.Module.dbc.PacketBuilder().GetCurrentPacket()->Sent());
    F.Module.EndPacket();
    if (Check.isEmpty()) {
      QVERIFY(R.Batches.empty());
      return;
    }
    QCOMPARE(int(R.Batches.size()), 1);
    QCOMPARE(R.Names(0), std::vector<std::string>{Check.toStdString()});
  }

  void aLostConnectionMakesTheDialogAndStatusTextsPassOn() {
    TFixture F;
    std::vector<std::string> Texts;
    auto Listening =
        F.Module.OnStatusText.Subscribe([&](const std::string &T) { Texts.push_back(T); });
    F.Module.dbcStatus(fbsLostConnection, "lost");
    F.Module.dbcStatus(fbsLogin, "logged in");
    QCOMPARE(F.UI.With("lost dialog").size(), size_t(1));
    QCOMPARE(Texts, (std::vector<std::string>{"lost", "logged in"}));
  }

  void theSharedDatasetsCarryTheirFieldsCaptionsAndIndexes() {
    TSharedDataSets D;
    QCOMPARE(D.qTaskList.Data().FieldByName("ID").DataType(), ftLargeint);
    QCOMPARE(D.qTaskList.Data().FieldByName("TimeLeft").FieldKind(), fkCalculated);
    QCOMPARE(D.qTaskList.Data().FieldByName("BEGIN_DATE").DataType(), ftDateTime);
    QCOMPARE(D.qTaskList.Data().FieldByName("path").Size(), 8096);
    QCOMPARE(D.qTaskFolders_CV.Data().FieldCount(), D.qTaskFolders.Data().FieldCount());
    QCOMPARE(D.qTaskList.Caption("COMPLETE"), std::string("Complete"));
    QCOMPARE(D.qTaskList.DisplayFormat("COMPLETE"), std::string("#0 %"));
    QCOMPARE(D.qWorkflow.Caption("COMPLETE_MIN"), std::string("Complete 'Min',%"));
    QCOMPARE(D.qWorkflow.DisplayFormat("COMPLETE_MIN"), std::string("#0%"));
    QCOMPARE(D.qTaskList.Caption("ID"), std::string("ID")); // none: the field name
    QVERIFY(D.qTaskTree.HasKeyIndex("ID_PARENT") && D.qTaskTree.HasKeyIndex("ID"));
    QVERIFY(D.qCalendar.HasKeyIndex("ID_TASK"));
    QVERIFY(!D.qResourceList.HasKeyIndex("ID"));
    QCOMPARE(int(D.Names().size()), 20);
  }

  void theCalendarStorageNamesOnlyFieldsTheCalendarDatasetsHave() {
    TFixture F;
    const TCalendarStorage &S = F.Module.CalendarViewStorage;
    for (const auto &[Role, Field] : S.FieldNames)
      QVERIFY2(S.Events->Data().FindField(Field), Field.c_str());
    for (const std::string &Field : S.CustomFields)
      QVERIFY2(S.Events->Data().FindField(Field), Field.c_str());
    QVERIFY(S.Resources->Data().FindField(S.ResourceIDField));
    QVERIFY(S.Resources->Data().FindField(S.ResourceNameField));
    QVERIFY(!S.Reminders);
  }

  void theKeyIndexFollowsEveryChangeOfTheRows() {
    TSharedDataSet S("t", "ID num, ID_PARENT num, NAME str20", {"ID", "ID_PARENT"});
    TMemData &D = S.Data();
    D.Open();
    for (auto [Id, Parent] : std::vector<std::pair<int64_t, int64_t>>{{5, 1}, {7, 1}, {9, 5}}) {
      D.Append();
      D.FieldByName("ID").SetAsLargeInt(Id);
      D.FieldByName("ID_PARENT").SetAsLargeInt(Parent);
      D.Post();
    }
    QCOMPARE(S.RowOf("ID", 7), 1);
    QCOMPARE(S.RowsOf("ID_PARENT", 1), (std::vector<int>{0, 1}));
    D.First();
    D.Delete();
    QCOMPARE(S.RowOf("ID", 7), 0);
    QCOMPARE(S.RowOf("ID", 5), -1);
    D.Last();
    D.Edit();
    D.FieldByName("ID").SetAsLargeInt(4294967296LL);
    D.Post();
    QCOMPARE(S.RowOf("ID", 4294967296LL), 1);
    S.SetTextHook("NAME", [](const TField &) { return std::string("shown"); });
    QCOMPARE(S.DisplayText("NAME"), std::string("shown"));
    bool Refused = false;
    try {
      S.RowOf("NAME", 1);
    } catch (const std::invalid_argument &) {
      Refused = true;
    }
    QVERIFY(Refused);
  }
};

QTEST_MAIN(TBridgeClientModuleTest)
#include "BridgeClientModuleQtTest.moc"
