// The custom-field options of a task group over the recording fake of the
// connection module: the two load queries, browsing and Ok writing nothing,
// "Inherited" writing the parent's values, and the choices a Date field
// offers.
#include "client/filters/CustomField.h"
#include "client/filters/gui/CFOptionsDialog.h"
#include "protocol/MemData.h"
#include "testing/client/RecordingConnection.h"
#include "testing/qt/GrabWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QTreeWidget>
#include <QtTest>

using namespace zel;
using namespace zel::client;
using zel::testing::TRecordingConnection;

namespace {

constexpr int64_t GroupID = 50;

class TTestDialog : public TFrmEditCustomFieldsEVOptions {
public:
  using TFrmEditCustomFieldsEVOptions::TFrmEditCustomFieldsEVOptions;

protected:
  bool BridgeConnected() const override { return true; }
};

struct TOption {
  int CF, Self, Enable, View, Edit, Ag;
  std::optional<int> Src;
};

struct TFixture {
  TRecordingConnection C;
  TCFManager CF;
  TTestDialog D;
  TFixture() {
    auto Add = [this](TCFFieldKind K, const char *ID, const char *Title, int Follow) {
      TCFField &F = CF.AddField(K, ID);
      F.SetTitle(Title);
      F.SetFollow(Follow);
      F.SetActive(true);
    };
    Add(TCFFieldKind::cfkInteger, "21", "Points", 1);
    Add(TCFFieldKind::cfkDate, "22", "Due", 2);
    Add(TCFFieldKind::cfkDate, "23", "Start", 3);
    C.Script("qr", [](protocol::TMemData &M) {
      for (const char *F : {"id_cf", "is_self", "id_task_src", "is_enable", "is_view", "edit_kind",
                            "ag_kind", "id_cf_src"})
        M.AddField(F, protocol::ftInteger);
      M.AddField("name", protocol::ftString, 50);
      M.Open();
      const std::vector<TOption> Rows = {
          {21, 0, 1, 1, 1, 2, GroupID}, {21, 1, 1, 1, 1, 2, GroupID},      {21, 2, 1, 0, 2, 3, 3},
          {22, 0, 0, 1, 2, 4, GroupID}, {22, 1, 0, 1, 2, 4, std::nullopt}, {22, 2, 1, 1, 2, 5, 3}};
      for (const TOption &O : Rows) {
        M.Append();
        M.FieldByName("id_cf").SetAsInteger(O.CF);
        M.FieldByName("name").SetAsString(O.CF == 21 ? "Points" : "Due");
        M.FieldByName("is_self").SetAsInteger(O.Self);
        if (O.Src)
          M.FieldByName("id_task_src").SetAsInteger(*O.Src);
        M.FieldByName("is_enable").SetAsInteger(O.Enable);
        M.FieldByName("is_view").SetAsInteger(O.View);
        M.FieldByName("edit_kind").SetAsInteger(O.Edit);
        M.FieldByName("ag_kind").SetAsInteger(O.Ag);
        M.FieldByName("id_cf_src").SetAsInteger(O.CF);
        M.Post();
      }
    });
    C.Script("q_task_type", TRecordingConnection::Row(
                                {{"task_type", int64_t{1}}, {"name", std::string("Sales")}}));
    D.BridgeClient = &C.Module;
    D.CFManager = &CF;
    D.CurrentUserID = 7;
    D.LoadRecord(GroupID);
  }
};

} // namespace

class TCFOptionsDialogTest : public QObject {
  Q_OBJECT

private slots:
  void loadsWithTwoQueriesAndBrowsingWritesNothing() {
    TFixture F;
    QCOMPARE(F.C.Batches.size(), size_t(1));
    QCOMPARE(F.C.Names(0), (std::vector<std::string>{"qr", "q_task_type"}));
    QCOMPARE(F.C.Batches[0][0].SQL,
             std::string("select * from sp_calc_cf_options_for_task(:id_task)"));
    QCOMPARE(F.C.Batches[0][0].ParamText(), std::string("id_task=50"));
    QCOMPARE(F.D.windowTitle(), QString("Edit custom fields options for  'Sales'"));
    QCOMPARE(F.D.lFields->topLevelItemCount(), 2);
    // Browsing both sides and both fields, then Ok, sends nothing.
    F.D.FocusField(22);
    F.D.FocusField(21);
    F.D.ChangeSide(1);
    F.D.FocusField(22);
    F.D.ChangeSide(0);
    F.C.Batches.clear();
    F.D.DoOk();
    QCOMPARE(F.C.Batches.size(), size_t(0));
  }

  void inheritedWritesTheParentsValues() {
    TFixture F;
    F.D.FocusField(21);
    QCOMPARE(F.D.eEnable->currentData().toInt(), 4); // set on this group
    F.D.eEnable->setCurrentIndex(F.D.eEnable->findData(0));
    F.D.show();
    zel::testing::GrabToPng(F.D, "CustomFieldOptionsDialog");
    F.C.Batches.clear();
    F.D.DoOk();
    QCOMPARE(F.C.Batches.size(), size_t(1));
    const auto Names = F.C.Names(0);
    QVERIFY(std::find(Names.begin(), Names.end(), "WriteCFOptions") != Names.end());
    for (const auto &Q : F.C.Batches[0]) {
      if (Q.Name != "WriteCFOptions")
        continue;
      QCOMPARE(Q.Params.size(), size_t(1)); // only the row that was changed
      const std::string P = Q.ParamText();
      QVERIFY2(P.find("id_cf=21") != std::string::npos, P.c_str());
      QVERIFY2(P.find("is_self=0") != std::string::npos, P.c_str());
      QVERIFY2(P.find("id_task_src=3") != std::string::npos, P.c_str());
      QVERIFY2(P.find("is_enable=1") != std::string::npos, P.c_str());
    }
    QVERIFY(Names.front().find("SP_CHECK_EDITABLE") != std::string::npos ||
            F.C.Batches[0].front().SQL.find("SP_CHECK_EDITABLE_E") != std::string::npos);
  }

  void aDateFieldOffersMinMaxAndDateFields() {
    TFixture F;
    F.D.FocusField(22);
    QCOMPARE(F.D.eFunction->count(), 2);
    QCOMPARE(F.D.eFunction->itemData(0).toInt(), 4);
    QCOMPARE(F.D.eFunction->itemData(1).toInt(), 5);
    QCOMPARE(F.D.eSource->count(), 2);
    QCOMPARE(F.D.eSource->itemText(1), QString("Start"));
    // Disabled here: only the enable choice is open.
    QVERIFY(!F.D.chView->isEnabled());
    QCOMPARE(F.D.eEnable->itemText(0), QString("Enable by parent"));
  }
};

QTEST_MAIN(TCFOptionsDialogTest)
#include "CFOptionsDialogQtTest.moc"
