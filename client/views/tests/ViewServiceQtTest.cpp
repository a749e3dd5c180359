// A view against a real LinkService on loopback: the full refresh with
// the server's stamp, then incremental refreshes that bring changed and
// deleted rows, with the filter check run by Firebird itself.
#include "client/views/BaseViewCtrl.h"
#include "testing/client/ModuleFixture.h"
#include "testing/service/TestBridgeClient.h"
#include "testing/service/TestLinkService.h"

#include <QtTest>

using namespace zel;
using namespace zel::client;

namespace {

const char *Table =
    "create table items (id integer not null primary key, name varchar(40),\n"
    "  prio integer, is_arch integer, is_delete integer, modified_stamp timestamp);\n"
    "insert into items values (1, 'a', 1, 0, 0, current_timestamp);\n"
    "insert into items values (2, 'b', 5, 0, 0, current_timestamp);\n"
    "insert into items values (3, 'c', 5, 0, 0, current_timestamp);\n"
    "commit;\n";

class TView : public TOVBaseViewCtrl {
public:
  using TOVBaseViewCtrl::TOVBaseViewCtrl;
  TBusEventKind GetChangeEventKind() const override { return ekTaskEdited; }
  std::string FilterWhereText() const override { return Filter; }
  std::string Filter;
};

} // namespace

class ViewServiceTest : public QObject {
  Q_OBJECT

private slots:
  void fullThenIncrementalRefreshes() {
    testing::TTestLinkServiceOptions O;
    O.Script = Table;
    testing::TTestLinkService Service(O);
    testing::TModuleFixture F;
    F.Module.SetRecalcTaskEnabled(false);
    F.ConnectTo(Service.Port(), Service.DatabaseID());
    TBaseSimpleViewCtrlManager Views;
    BindViewCtrlManager(F.Module, Views);
    protocol::TMemData Data;
    Data.AddField("ID", protocol::ftInteger);
    Data.AddField("NAME", protocol::ftString, 40);
    Data.AddField("PRIO", protocol::ftInteger);
    Data.Open();
    TView View(F.Module, Views, F.UI);
    View.SetName("qItems");
    View.SetMemData(&Data);
    View.SetRefreshLocked(false);
    TSQLQueryData &Q = View.SQLQueryData();
    Q.View = "items";
    Q.ClearSelectItems();
    for (const char *Item : {"ID", "NAME", "PRIO"})
      Q.SetSelectItem(Item, "1");
    Q.HardWhereItems.SetValue("is_arch", "items.is_arch=0");
    Q.HardWhereItems.SetValue("is_delete", "is_delete=0");
    View.Filter = "(items.prio>1)";
    Q.SetUpdateMode(ovuAllRecordsNextOnly);
    const auto Refresh = [&] {
      Q.HardWhereItems.SetValue("is_arch", "items.is_arch=0");
      Q.HardWhereItems.SetValue("is_delete", "is_delete=0");
      TCommandAction A;
      View.ActionRefreshExecute(A);
    };
    const auto Names = [&] {
      std::vector<std::string> Out;
      for (Data.First(); !Data.Eof(); Data.Next())
        Out.push_back(Data.FieldByName("NAME").AsString());
      return Out;
    };
    Refresh();
    QCOMPARE(Names(), (std::vector<std::string>{"b", "c"}));
    QCOMPARE(Q.UpdateMode(), ovuDiff);
    QVERIFY(Q.LastModifiedDate() > 0);

    testing::TTestBridgeClient Direct(Service.Port(), Service.DatabaseID());
    const auto Run = [&](const std::string &SQL) {
      protocol::TFBPacketBuilder &B = Direct.B();
      B.BeginPacket();
      B.GetCurrentCommand()->AddSQL(SQL);
      B.SendPacket();
      B.EndPacket();
    };
    Run("update items set name='B', modified_stamp=current_timestamp where id=2");
    Run("update items set prio=0, modified_stamp=current_timestamp where id=3"); // filtered out
    Run("insert into items values (4, 'd', 9, 0, 0, current_timestamp)");
    Run("update items set is_arch=1, modified_stamp=current_timestamp where id=1");
    Refresh();
    QCOMPARE(Names(), (std::vector<std::string>{"B", "d"}));
    Run("update items set is_delete=1, modified_stamp=current_timestamp where id=4");
    Refresh();
    QCOMPARE(Names(), (std::vector<std::string>{"B"}));
  }
};

QTEST_MAIN(ViewServiceTest)
#include "ViewServiceQtTest.moc"
