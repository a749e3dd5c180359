// Connecting with the settings and the command line, the initial load and
// the end of the program when the service closes, against a real
// LinkService on loopback.
#include "client/connection/BridgeClientModule.h"
#include "client/core/Settings.h"
#include "testing/client/BatchRecorder.h"
#include "testing/client/ModuleFixture.h"
#include "testing/service/TestLinkService.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace zel;
using namespace zel::client;
using namespace zel::protocol;
using zel::testing::TBatchRecorder;

namespace {

testing::TTestLinkServiceOptions FullSchema() {
  testing::TTestLinkServiceOptions O;
  O.FullSchema = true;
  return O;
}

constexpr const char *ParamBoxTail =
    "\r   <app_name> [[/port=<port>] /host=<computer name> /dbname=<database name>]";

// Three small pictures standing in for the built-in status pictures.
std::vector<std::string> ThreePictures() { return {"pic-1", "pic-2", "pic-3"}; }

struct TFixture : testing::TModuleFixture {
  explicit TFixture(int Port) {
    Props.SetServerPort(Port);
    Props.SetServerHost("127.0.0.1");
    Props.SetReconnectTimes(0);
    Module.Hooks.DefaultStatusImages = ThreePictures;
  }
  int64_t Count(const std::string &SQL) {
    Module.BeginPacket();
    Module.GetCurrentCommand().AddSQL(SQL, nullptr, "Count");
    Module.dbc.PacketBuilder().SendPacket();
    TMemData &D = Module.ResultByName("Count");
    D.First();
    const int64_t N = D.Field(1).AsLargeInt();
    Module.EndPacket();
    return N;
  }
};

} // namespace

class TConnectTest : public QObject {
  Q_OBJECT

  std::unique_ptr<testing::TTestLinkService> FService;

private slots:
  void init() { FService = std::make_unique<testing::TTestLinkService>(FullSchema()); }
  void cleanup() { FService.reset(); }

  void theConnectionSettingsAreCopiedBeforeEveryConnect() {
    TFixture F(FService->Port());
    F.Props.SetConnectTimeout(1234);
    F.Props.SetKeepAliveInterval(4321);
    F.Props.SetReconnectTimes(3);
    F.Props.SetReconnectInterval(700);
    F.Props.SetMaxPartSize(8192);
    F.Props.SetCompressionLevel(1);
    F.Props.SetExtendedStatus(true);
    F.Props.SetSSLKeyPath("/keys");
    QVERIFY(F.Module.ApplyConnectionSettings());
    QCOMPARE(F.Module.dbc.ConnectTimeout, 1234);
    QCOMPARE(F.Module.dbc.KeepAliveInterval, 4321);
    QCOMPARE(F.Module.dbc.ReconnectTimes, 3);
    QCOMPARE(F.Module.dbc.ReconnectInterval, 700);
    QCOMPARE(F.Module.dbc.MaxPartSize, 8192);
    QCOMPARE(F.Module.dbc.CompressionLevel, 1);
    QVERIFY(F.Module.dbc.ExtendedStatus);
    QCOMPARE(F.Module.dbc.SSLKeyPath, std::string("/keys"));
    QCOMPARE(F.Module.dbc.Version, 35);
    QCOMPARE(F.Module.dbc.SSLKeyPassword, std::string("7305"));
    QCOMPARE(F.Module.dbc.RootCertFile, std::string());
    QCOMPARE(F.Module.dbc.FingerprintFile.rfind(F.Props.BaseFolder(), 0), size_t(0));
    {
      TSettings Ini(F.Props.SettingsFile());
      Ini.Write("General", "SSLKeyPassword", "other");
      Ini.Write("General", "RootCertFile", "/etc/zelov/ca.pem");
      Ini.UpdateFile();
    }
    F.Module.ApplyConnectionSettings();
    QCOMPARE(F.Module.dbc.SSLKeyPassword, std::string("other"));
    QCOMPARE(F.Module.dbc.RootCertFile, std::string("/etc/zelov/ca.pem"));
  }

  void hostAndDbnameConnectWithoutTheWizardAndTheSettingsRememberIt() {
    TFixture F(FService->Port());
    F.Props.SetServerHost("elsewhere");
    QVERIFY(F.Module.Connect({"/host=127.0.0.1", "/DBNAME=TestDB"}));
    QVERIFY(!F.UI.Has("wizard"));
    QVERIFY(F.Module.InitialLoadDone());
    QCOMPARE(F.Module.dbc.GetCurrentDatabaseID(), FService->DatabaseID());
    QCOMPARE(F.Module.GetDatabaseName(), std::string("TestDB"));
    F.Props.Save();
    const TSettings Ini(F.Props.SettingsFile());
    QCOMPARE(Ini.ReadString("Database", "server_host", ""), std::string("127.0.0.1"));
    QCOMPARE(Ini.ReadString("Database", "database_id", ""), FService->DatabaseID());
    QCOMPARE(Ini.ReadString("Database", "remember2", ""), std::string("Y"));
    QCOMPARE(Ini.ReadInteger("Database", "server_port", 0), (long long)FService->Port());
  }

  void theInitialLoadIsOneBatchOfEightQueriesAndStatusesGetTheirPictures() {
    TFixture F(FService->Port());
    TBatchRecorder R(F.Module.dbc.PacketBuilder());
    F.Props.SetRemember(true);
    F.Props.SetDatabaseID(FService->DatabaseID());
    QVERIFY(F.Module.Connect({}));
    QVERIFY(R.Batches.size() >= 2);
    const auto &Load = R.Batches[0];
    QCOMPARE(Load.size(), size_t(8));
    const std::vector<std::string> Names = R.Names(0);
    const std::vector<std::string> Named(Names.begin() + 2, Names.end());
    const std::vector<std::string> Want{"GET_ADMIN_AG",    "GET_ROOTTASK_ID",
                                        "status_groups",   "statuses",
                                        "statuses_imgcnt", "statuses_id_first_group"};
    QCOMPARE(Named, Want);
    for (const auto &Q : Load)
      QVERIFY(Q.SQL != RecalcTaskSQL);
    QVERIFY(Load[0].SQL.find("pswd") == std::string::npos);
    QVERIFY(Load[0].SQL.find("from mv_resources where is_delete=0 order by name") !=
            std::string::npos);
    QCOMPARE(Load[1].SQL, std::string("select id,data from custom_fields"));

    // The kept results.
    QVERIFY(F.Module.GetRootTaskID() > 0);
    QVERIFY(F.Module.GetAdminRoleID() > 0);
    QVERIFY(F.Module.DataSets.qResourceList.Data().RecordCount() > 0);
    QVERIFY(F.Module.DataSets.qStatusGroups.Data().RecordCount() > 0);
    QVERIFY(F.Module.StatusesWithoutPictures());
    QVERIFY(F.Module.IsLoginUser(
        F.Module.DataSets.qResourceList.Data().FieldByName("ID").AsLargeInt()));

    // The database had no pictures: one batch gives them and reloads.
    QCOMPARE(int(R.Batches.size()), 2);
    const auto &Pictures = R.Batches[1];
    QCOMPARE(Pictures.size(), size_t(3));
    QCOMPARE(Pictures[0].SQL, std::string("update statuses set bitmap = :bm where id=:id_status"));
    QCOMPARE(Pictures[0].Params.size(), size_t(3));
    QCOMPARE(Pictures[1].Name, std::string("statuses"));
    QCOMPARE(Pictures[2].SQL, std::string(RecalcTaskSQL));
    QCOMPARE(F.Count("select count(*) from statuses where bitmap is not null"), int64_t(3));
    int WithPicture = 0;
    TMemData &W = F.Module.DataSets.qWorkflow.Data();
    for (W.First(); !W.Eof(); W.Next())
      WithPicture += W.FieldByName("BITMAP").IsNull() ? 0 : 1;
    QCOMPARE(WithPicture, 3);
  }

  void wrongParametersShowTheirExactTextAndOpenTheWizard() {
    TFixture F(FService->Port());
    F.Props.SetRemember(true);
    F.Props.SetDatabaseID(FService->DatabaseID());
    QVERIFY(!F.Module.Connect({"/port=abc", "-x", "/zelov:tid=12"}));
    const std::string Box = std::string("info Some of the parameters are incorrect:\r/port=abc\r"
                                        "-x\r") +
                            ParamBoxTail;
    QCOMPARE(F.UI.With("info "), std::vector<std::string>{Box});
    QVERIFY(F.UI.Has("wizard"));
    QVERIFY(!F.Module.dbc.GetActive());
    QVERIFY(!F.Module.InitialLoadDone());
  }

  void theWizardOpensWhenTheAutomaticConnectionIsOffOrFails_data() {
    QTest::addColumn<QStringList>("Params");
    QTest::addColumn<bool>("Remember");
    QTest::addColumn<bool>("Ctrl");
    QTest::newRow("host alone") << QStringList{"/host=127.0.0.1"} << false << false;
    QTest::newRow("an unknown database name")
        << QStringList{"/host=127.0.0.1", "/dbname=Nowhere"} << true << false;
    QTest::newRow("Ctrl held") << QStringList{} << true << true;
  }
  void theWizardOpensWhenTheAutomaticConnectionIsOffOrFails() {
    QFETCH(QStringList, Params);
    QFETCH(bool, Remember);
    QFETCH(bool, Ctrl);
    TFixture F(FService->Port());
    F.Props.SetRemember(Remember);
    F.Props.SetDatabaseID(FService->DatabaseID());
    F.UI.CtrlDown = Ctrl;
    bool AskedRemember = true;
    F.UI.Wizard = [&](TFBBridgeClient &C, bool &Remember) {
      AskedRemember = Remember;
      C.Host = "127.0.0.1";
      C.Port = FService->Port();
      C.SetActive(true);
      C.Login(FService->DatabaseID(), true);
      Remember = false;
      return true;
    };
    F.Props.SetLastUserID(7);
    std::vector<std::string> P;
    for (const QString &S : Params)
      P.push_back(S.toStdString());
    QVERIFY(F.Module.Connect(P));
    QVERIFY(F.UI.Has("wizard"));
    QVERIFY(!AskedRemember);
    QCOMPARE(F.Props.LastUserID(), -1);
    QVERIFY(!F.Props.Remember());
    QVERIFY(F.Module.InitialLoadDone());
  }

  void aCancelledWizardLeavesNothingConnected() {
    TFixture F(FService->Port());
    F.UI.Wizard = [&](TFBBridgeClient &C, bool &) {
      C.Host = "127.0.0.1";
      C.Port = FService->Port();
      C.SetActive(true);
      return false;
    };
    QVERIFY(!F.Module.Connect({}));
    QVERIFY(!F.Module.dbc.GetActive());
    QVERIFY(!F.Module.InitialLoadDone());
  }

  void aClosedConnectionEndsTheProgramOnlyAfterTheLoad_data() {
    QTest::addColumn<bool>("Loaded");
    QTest::newRow("after the load") << true;
    QTest::newRow("before the load") << false;
  }
  void aClosedConnectionEndsTheProgramOnlyAfterTheLoad() {
    QFETCH(bool, Loaded);
    TFixture F(FService->Port());
    if (Loaded) {
      QVERIFY(F.Module.Connect({"/host=127.0.0.1", "/dbname=TestDB"}));
    } else {
      F.ConnectTo(FService->Port(), FService->DatabaseID());
    }
    FService->Server().SetActive(false);
    QVERIFY(testing::SpinUntil([&] { return !F.Module.dbc.GetActive(); }));
    testing::SpinUntil([&] { return F.UI.Has("quit"); }, 500);
    const std::string Lost = std::string("error ") + ConnectionLostText;
    if (Loaded) {
      QCOMPARE(F.UI.With("error "), std::vector<std::string>{Lost});
      QVERIFY(F.UI.Has("raise"));
      QVERIFY(F.UI.Has("quit"));
    } else {
      QVERIFY(F.UI.With("error ").empty());
      QVERIFY(!F.UI.Has("quit"));
    }
  }
};

QTEST_MAIN(TConnectTest)
#include "ConnectQtTest.moc"
