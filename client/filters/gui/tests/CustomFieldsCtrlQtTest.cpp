// The custom-field definitions on the server over the recording fake of the
// connection module: an accepted edit's four batches in order, a Cancel that
// sends and posts nothing, and the command that only administrators get.
#include "client/core/EventManager.h"
#include "client/filters/gui/CustomFieldsCtrl.h"
#include "protocol/MemData.h"
#include "testing/client/ConnectedViewCtrl.h"
#include "testing/client/RecordingConnection.h"
#include "testing/service/TestLinkService.h"

#include <QtTest>

using namespace zel;
using namespace zel::client;
using zel::testing::TRecordingConnection;

namespace {

constexpr int32_t UserID = 7;

using TTestCustomFieldsCtrl = zel::testing::TConnectedViewCtrl<TOVCustomFiledsCtrl>;

struct TFixture {
  TRecordingConnection C;
  TBaseSimpleViewCtrlManager Views;
  TOVEventManager Events;
  TOVEventListener View;
  std::vector<int> Heard;
  TTestCustomFieldsCtrl Ctrl{C.Module, Views};
  TCommandAction Edit;

  explicit TFixture(bool Admin = true) {
    protocol::TMemData &R = C.Module.DataSets.qResourceList.Data();
    for (const char *Name : {"ID", "IS_ADMIN", "id_ag"})
      if (!R.FindField(Name))
        R.AddField(Name, protocol::ftInteger);
    if (!R.FindField("NAME"))
      R.AddField("NAME", protocol::ftString, 50);
    R.Open();
    R.Append();
    R.FieldByName("ID").SetAsInteger(UserID);
    R.FieldByName("NAME").SetAsString("Ann");
    R.FieldByName("IS_ADMIN").SetAsInteger(Admin ? 1 : 0);
    R.FieldByName("id_ag").SetAsInteger(3);
    R.Post();
    // A view answers every custom-field event with a refresh in the batch.
    for (TBusEventKind K : {ekCustomFieldInserted, ekCustomFieldEdited, ekCustomFieldDeleted})
      View.RegisterHandler(K, [this](TBusEventKind Kind, const TOVEventData &,
                                     const std::string &) {
        Heard.push_back(Kind);
        if (C.Module.dbc.PacketBuilder().InPacket())
          C.Module.GetCurrentCommand().AddSQL("select 1 from rdb$database", nullptr, "ViewRefresh");
      });
    View.SetManager(&Events);
    Ctrl.Listener().SetManager(&Events);
    Ctrl.SetCurrentUserID(UserID);
    // The server holds the two definitions.
    protocol::TMemData &D = C.Module.DataSets.qCustomFields.Data();
    if (!D.FindField("id"))
      D.AddField("id", protocol::ftString, 20);
    if (!D.FindField("data"))
      D.AddField("data", protocol::ftBlob);
    D.Open();
    for (const char *ID : {"11", "12"}) {
      D.Append();
      D.FieldByName("id").SetAsString(ID);
      D.Post();
    }
    Ctrl.SetMemData(&D);
    Ctrl.CFManager().SetXMLDocument(&C.Module.xml);
    Ctrl.Commands().SetAction(1, &Edit);
    TCFManager &M = Ctrl.CFManager();
    M.BeginUpdate();
    TCFField &A = M.AddField(TCFFieldKind::cfkInteger, "11");
    A.SetTitle("Points");
    A.SetMCode("points");
    TCFField &B = M.AddField(TCFFieldKind::cfkFloat, "12");
    B.SetTitle("Double");
    B.SetMCode("dbl");
    B.SetFormula("$points * 2");
    M.EndUpdate();
    C.Batches.clear();
    Heard.clear();
  }
};

std::string Find(const zel::testing::TRecordedBatch &B, const std::string &Name) {
  for (const auto &Q : B)
    if (Q.Name == Name)
      return Q.SQL;
  return {};
}

} // namespace

class TCustomFieldsCtrlTest : public QObject {
  Q_OBJECT

private slots:
  void anAcceptedEditSendsFourBatchesInOrder() {
    TFixture F;
    F.Ctrl.EditCtrl().ShowEditor = [](TCustomFieldsDataObject &Copy) {
      Copy.Item(1)->Formula.clear();
      Copy.Delete(0);
      return true;
    };
    F.Edit.Update();
    QVERIFY(F.Edit.Enabled);
    F.Edit.Execute();
    QCOMPARE(F.C.Batches.size(), size_t(4));
    // 1: the procedure alone, without the automatic recalculation call.
    QCOMPARE(F.C.Names(0), std::vector<std::string>{"QueryTaskCalcProc"});
    QVERIFY(
        Find(F.C.Batches[0], "QueryTaskCalcProc").rfind("ALTER PROCEDURE SP_RECALC_TASK_CF (", 0) ==
        0);
    // 2: the documents; the deletion puts the procedure before "DeleteCF".
    const auto Docs = F.C.Names(1);
    QCOMPARE(Docs, (std::vector<std::string>{"SaveCF", "QueryTaskCalcProc", "DeleteCF"}));
    QCOMPARE(F.C.Batches[1][0].Params.size(), size_t(1));
    QVERIFY(F.C.Batches[1][0].ParamText().find("id=12") != std::string::npos);
    QCOMPARE(F.C.Batches[1][2].ParamText(), std::string("id=11"));
    // 3: the procedure again and the definitions re-read.
    const auto Third = F.C.Names(2);
    QCOMPARE(Third[0], std::string("QueryTaskCalcProc"));
    QCOMPARE(Third[1], std::string("QueryCF"));
    QVERIFY(std::find(Third.begin(), Third.end(), "ViewRefresh") == Third.end());
    // 4: the recalculation of every task, then the views' refreshes.
    const auto Fourth = F.C.Names(3);
    QCOMPARE(Fourth[0], std::string("RecalcAllTasks"));
    QCOMPARE(F.C.Batches[3][0].SQL, std::string("execute procedure sp_recalc_all_tasks"));
    QVERIFY(std::find(Fourth.begin() + 1, Fourth.end(), "ViewRefresh") != Fourth.end());
    QVERIFY(std::find(F.Heard.begin(), F.Heard.end(), int(ekCustomFieldDeleted)) != F.Heard.end());
    QVERIFY(!F.Ctrl.RecalcPending());
    QCOMPARE(F.Ctrl.CFManager().GetFieldCount(), 1);
  }

  void cancelSendsAndPostsNothing() {
    TFixture F;
    F.Ctrl.EditCtrl().ShowEditor = [](TCustomFieldsDataObject &Copy) {
      Copy.Delete(0);
      Copy.Item(0)->Title = "Changed";
      return false;
    };
    F.Edit.Execute();
    QCOMPARE(F.C.Batches.size(), size_t(0));
    QVERIFY(F.Heard.empty());
    QCOMPARE(F.Ctrl.CFManager().GetFieldCount(), 2);
    QCOMPARE(F.Ctrl.CFManager().FindField("12")->Title(), std::string("Double"));
  }

  void theServiceAcceptsTheGeneratedProcedure() {
    testing::TTestLinkServiceOptions O;
    O.FullSchema = true;
    testing::TTestLinkService Service(O);
    testing::TModuleFixture M;
    M.ConnectTo(Service.Port(), Service.DatabaseID());
    // A task whose priority the formula reads.
    Service.RunScript(
        "insert into tasks (id_parent, name, task_type, is_have_duedate, is_all_day_task,"
        " priority, is_havereminder) select id, 'Alpha', 2, 0, 0, 700, 0 from tasks where"
        " id_parent is null;");
    TBaseSimpleViewCtrlManager Views;
    TOVEventManager Events;
    TTestCustomFieldsCtrl Ctrl(M.Module, Views);
    TCommandAction Edit;
    AttachCustomFields(Ctrl, &Events, &Edit);
    QCOMPARE(Ctrl.CFManager().GetFieldCount(), 0);
    Ctrl.EditCtrl().ShowEditor = [](TCustomFieldsDataObject &Copy) {
      TCustomFieldsDataObjectItem &P = Copy.Add();
      P.Title = "Points";
      P.MCode = "pts";
      P.Kind = TCFFieldKind::cfkInteger;
      TCustomFieldsDataObjectItem &D = Copy.Add();
      D.Title = "Double priority";
      D.MCode = "dbl";
      D.Kind = TCFFieldKind::cfkFloat;
      D.Formula = "$priority * 2";
      return true;
    };
    TCommandAction A;
    Ctrl.EditCtrl().ActionExecute(A);
    QCOMPARE(Ctrl.CFManager().GetFieldCount(), 2);
    // The definitions were stored and read back, and the procedure holds
    // the new field's formula.
    QCOMPARE(M.Module.DataSets.qCustomFields.Data().RecordCount(), 2);
    M.Module.BeginPacket();
    M.Module.GetCurrentCommand().AddSQL("select rdb$procedure_source src from rdb$procedures where "
                                        "rdb$procedure_name = 'SP_RECALC_TASK_CF'",
                                        nullptr, "Source");
    const std::string DblID = Ctrl.CFManager().GetField(1)->ID();
    M.Module.GetCurrentCommand().AddSQL(
        "select val from cf_currency where id_cf = " + DblID +
            " and id_task = (select id from tasks where name = 'Alpha')",
        nullptr, "Value");
    M.Module.ExecutePacket();
    const std::string Source = M.Module.ResultByName("Source").FieldByName("src").AsString();
    protocol::TMemData &V = M.Module.ResultByName("Value");
    V.First();
    QVERIFY(!V.Eof());
    QCOMPARE(V.FieldByName("val").AsFloat(), 1400.0);
    M.Module.EndPacket();
    QVERIFY2(Source.find("dbl") != std::string::npos || Source.find("DBL") != std::string::npos,
             Source.c_str());
  }

  void eventsCarryTheFieldIdOnlyWhenItFits() {
    TFixture F;
    std::vector<TOVEventData> Data;
    F.View.RegisterHandler(
        ekCustomFieldInserted,
        [&Data](TBusEventKind, const TOVEventData &D, const std::string &) { Data.push_back(D); });
    TCFManager &M = F.Ctrl.CFManager();
    // One update each: the bus keeps one event of a kind per round.
    for (const char *ID : {"5000000001", "77"}) {
      M.BeginUpdate();
      M.AddField(TCFFieldKind::cfkString, ID).SetTitle(ID);
      M.EndUpdate();
    }
    QCOMPARE(Data.size(), size_t(2));
    // Never a truncated id: a 64-bit one goes without a target.
    QVERIFY(std::holds_alternative<TNoTarget>(Data[0]));
    QCOMPARE(RecordIdOf(Data[1]).value_or(0), 77);
  }

  void onlyAdministratorsMayEdit() {
    TFixture Admin(true), User(false);
    Admin.Edit.Update();
    User.Edit.Update();
    QVERIFY(Admin.Edit.Enabled);
    QVERIFY(!User.Edit.Enabled);
  }
};

QTEST_MAIN(TCustomFieldsCtrlTest)
#include "CustomFieldsCtrlQtTest.moc"
