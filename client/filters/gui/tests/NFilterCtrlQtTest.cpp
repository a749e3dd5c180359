// The filter panel over the recording fake of the connection module: the
// user's stored filter, one batch per grid edit (or joining an open one),
// the editors and their drop-downs, the presets combo, the column lists and
// the value dialogs; every window goes to a PNG file.
#include "client/core/EventManager.h"
#include "client/core/StatusManager.h"
#include "client/filters/CustomField.h"
#include "client/filters/FilteredView.h"
#include "client/filters/gui/FilterValueDialogs.h"
#include "client/filters/gui/NFilterCtrl.h"
#include "client/ui/FrmBase.h"
#include "protocol/MemData.h"
#include "testing/TempDir.h"
#include "testing/client/ConnectedViewCtrl.h"
#include "testing/client/RecordingConnection.h"
#include "testing/qt/GrabWidget.h"
#include "widgets/DataSetTableModel.h"
#include "widgets/PopupEdit.h"
#include "widgets/VerticalGrid.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace zel;
using namespace zel::client;
using zel::testing::TRecordingConnection;
using zel::widgets::TPopupEdit;
using zel::widgets::TVerticalGrid;
using zel::widgets::TVerticalGridRow;

namespace {

constexpr int32_t UserID = 7;

// The task view as the filter panel sees it.
class TFakeView : public IOVFilteredView {
public:
  TOVFilterManager *Manager = nullptr;
  std::string Name = "mv_tasks";
  std::string GetViewSQLName() const override { return Name; }
  void SetFilterManager(TOVFilterManager *M) override { Manager = M; }
  TOVFilterManager *GetFilterManager() const override { return Manager; }
};

// Two workflows: "Dev" with Open (1) and Done (2), "Ops" with Waiting (5).
void FillStatuses(TOVStatusManager &M) {
  protocol::TMemData G, W;
  for (const char *F : {"ID", "FOLLOW", "IS_ACTIVE"})
    G.AddField(F, protocol::ftInteger);
  G.AddField("NAME", protocol::ftString, 50);
  G.Open();
  for (auto [ID, Name] : {std::pair{1, "Dev"}, std::pair{2, "Ops"}}) {
    G.Append();
    G.FieldByName("ID").SetAsInteger(ID);
    G.FieldByName("FOLLOW").SetAsInteger(ID);
    G.FieldByName("IS_ACTIVE").SetAsInteger(1);
    G.FieldByName("NAME").SetAsString(Name);
    G.Post();
  }
  for (const char *F : {"ID", "COMPLETE_MIN", "COMPLETE_MAX", "IS_COMPLETE_RELATED", "IS_ACTIVE",
                        "FOLLOW", "COLOR", "IS_DRAFT_MODE", "VAL", "ID_STATUS_GROUP"})
    W.AddField(F, protocol::ftInteger);
  W.AddField("NAME", protocol::ftString, 50);
  W.AddField("BITMAP", protocol::ftBlob);
  W.Open();
  struct TS {
    int ID, Group;
    const char *Name;
  };
  for (TS S : {TS{2, 1, "Done"}, TS{1, 1, "Open"}, TS{5, 2, "Waiting"}}) {
    W.Append();
    for (const char *F :
         {"COMPLETE_MIN", "COMPLETE_MAX", "IS_COMPLETE_RELATED", "COLOR", "IS_DRAFT_MODE", "VAL"})
      W.FieldByName(F).SetAsInteger(0);
    W.FieldByName("ID").SetAsInteger(S.ID);
    W.FieldByName("FOLLOW").SetAsInteger(S.ID);
    W.FieldByName("IS_ACTIVE").SetAsInteger(1);
    W.FieldByName("ID_STATUS_GROUP").SetAsInteger(S.Group);
    W.FieldByName("NAME").SetAsString(S.Name);
    W.Post();
  }
  M.Reload(G, W);
}

// The panel as the window makes it, with its commands open to the user.
using TTestFilterCtrl = zel::testing::TConnectedViewCtrl<TOVNFilterCtrl>;

struct TFixture {
  TRecordingConnection C;
  TBaseSimpleViewCtrlManager Views;
  TOVEventManager Events;
  // A task view's refresh: one query added to the open batch per change.
  TOVEventListener ViewListener;
  int Changes = 0, Applies = 0;
  TFakeView View;
  QWidget Window;
  TVerticalGrid *Grid = new TVerticalGrid(&Window);
  QLabel *Label = new QLabel(&Window);
  QComboBox *Combo = new QComboBox(&Window);
  std::unique_ptr<TOVNFilterCtrl> Ctrl;

  explicit TFixture(int32_t User = UserID) {
    ViewListener.RegisterHandler(ekTaskFilterChanged, [this](TBusEventKind, const TOVEventData &,
                                                             const std::string &) {
      ++Changes;
      if (C.Module.dbc.PacketBuilder().InPacket())
        C.Module.GetCurrentCommand().AddSQL("select 1 from rdb$database", nullptr, "TaskRefresh");
    });
    ViewListener.RegisterHandler(ekTaskFilterApplied, [this](TBusEventKind, const TOVEventData &,
                                                             const std::string &) { ++Applies; });
    ViewListener.SetManager(&Events);
    Ctrl = std::make_unique<TTestFilterCtrl>(C.Module, Views);
    Grid->setObjectName("vgFilter");
    Grid->setAccessibleName("Filter");
    AddTaskFilterGridRows(*Grid);
    Combo->setAccessibleName("Presets");
    auto *L = new QVBoxLayout(&Window);
    L->addWidget(Combo);
    L->addWidget(Grid, 1);
    L->addWidget(Label);
    Window.resize(320, 480);
    // No stored filter yet.
    C.Script("FilterData",
             TRecordingConnection::Row({{"id", protocol::TFieldValue()}, {"data", std::string()}}));
    TTaskFilterSetup S;
    S.EventManager = &Events;
    S.CurrentUserID = User;
    S.TaskView = &View;
    AttachTaskFilter(*Ctrl, S);
    Ctrl->SetFilterLabel(Label);
    Ctrl->SetVerticalGrid(Grid);
    Ctrl->SetPresetsCombo(Combo);
    C.Batches.clear();
  }
  ~TFixture() { Ctrl.reset(); }
  TOVFilterManager &M() { return Ctrl->FilterManager(); }
  TVerticalGridRow *RowOfTag(int Tag) {
    for (int I = 0; I < Grid->RowCount(); ++I)
      if (Grid->Row(I)->Tag() == Tag && Grid->Row(I)->Kind() == widgets::TVGRowKind::rkEditor)
        return Grid->Row(I);
    return nullptr;
  }
  void Show() {
    Window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Window));
  }
  // Opens the in-place editor of the row of Tag.
  QWidget *Edit(int Tag) {
    TVerticalGridRow *R = RowOfTag(Tag);
    Grid->SetFocusedRow(R);
    Grid->EditRow(R);
    return Grid->ActiveEditor();
  }
  TOVFilterCondition *Cond(const std::string &Name) {
    return M().GetCurrentItem()->FindCondition(Name);
  }
};

std::vector<std::string> ValuesOf(const TOVFilterCondition *C) {
  std::vector<std::string> V;
  if (auto *A = dynamic_cast<const TOVFilterCondition_Array *>(C))
    for (int I = 0; I < A->GetValueCount(); ++I)
      V.push_back(A->GetValue(I));
  return V;
}

bool Has(const std::vector<std::string> &Names, const std::string &Name) {
  return std::find(Names.begin(), Names.end(), Name) != Names.end();
}

class TDateProbe : public TFrmEditDateFilter {
public:
  using TFrmEditDateFilter::Validate;
  QString Shown;

protected:
  void ShowValidationMessage(const QString &Message) override { Shown = Message; }
};

} // namespace

class TNFilterCtrlTest : public QObject {
  Q_OBJECT

  zel::testing::TTempDir Dsk;
  TOVStatusManager Statuses;

private slots:
  void initTestCase() {
    TFrmBase::SetPlacementFolder(Dsk.Path() + "/");
    FillStatuses(Statuses);
    FilterDialogContext().StatusManager = &Statuses;
    FilterDialogContext().HideInactiveStatuses = true;
  }

  void theUserFilterIsLoadedAndStoredOnlyForAUser() {
    {
      TFixture F(UserID);
      F.M().LoadFromXML();
      QCOMPARE(F.C.Batches.size(), size_t(1));
      QCOMPARE(F.C.Batches[0].front().Name, std::string("FilterData"));
      QCOMPARE(F.C.Batches[0].front().SQL,
               std::string("select id,data from filters where id_resource = 7 and view_code=1000"));
      // A change stores the document in the same batch as the views' refresh.
      F.C.Batches.clear();
      {
        TOVFilterUpdate U(&F.M());
        F.M().GetCurrentItem()->AddCondition("TaskName", {});
        dynamic_cast<TOVFilterCondition_String *>(F.Cond("TaskName"))->SetStrValue("x");
      }
      QCOMPARE(F.C.Batches.size(), size_t(1));
      const auto Names = F.C.Names(0);
      QVERIFY(Has(Names, "FilterSave"));
      QVERIFY(Has(Names, "TaskRefresh"));
      for (const auto &Q : F.C.Batches[0])
        if (Q.Name == "FilterSave") {
          QCOMPARE(
              Q.SQL,
              std::string("execute procedure filters_iu_2(:id_resource, :name, :data,:view_code)"));
          const std::string P = Q.ParamText();
          QVERIFY2(P.find("view_code=1000") != std::string::npos, P.c_str());
          QVERIFY2(P.find("id_resource=7") != std::string::npos, P.c_str());
          QVERIFY2(P.find("name=Filters_7") != std::string::npos, P.c_str());
          QVERIFY2(P.find("data=blob[") != std::string::npos, P.c_str());
        }
    }
    {
      TFixture F(0);
      F.M().LoadFromXML();
      F.M().GetCurrentItem()->AddCondition("TaskName", {});
      dynamic_cast<TOVFilterCondition_String *>(F.Cond("TaskName"))->SetStrValue("x");
      for (const auto &B : F.C.Batches)
        for (const auto &Q : B)
          QVERIFY2(Q.Name != "FilterSave" && Q.Name != "FilterData", Q.Name.c_str());
    }
  }

  void typingANameIsOneChangeInOneBatch() {
    TFixture F;
    F.Show();
    QWidget *E = F.Edit(8);
    QVERIFY(qobject_cast<QLineEdit *>(E));
    QTest::keyClicks(E, "abc");
    F.Grid->PostEditor();
    QCOMPARE(F.Changes, 1);
    QCOMPARE(F.C.Batches.size(), size_t(1));
    QVERIFY(Has(F.C.Names(0), "FilterSave"));
    QVERIFY(Has(F.C.Names(0), "TaskRefresh"));
    const std::string Where = F.M().GetWhereText();
    QVERIFY2(Where.find("Upper(name) CONTAINING 'ABC' ") != std::string::npos, Where.c_str());
    // Cleared text empties the condition, which adds nothing to the where text.
    E = F.Edit(8);
    static_cast<QLineEdit *>(E)->clear();
    F.Grid->PostEditor();
    QVERIFY(F.Cond("TaskName")->IsEmpty());
    QCOMPARE(F.M().GetWhereText(), std::string());
    // An ID of 0 clears the task-number condition.
    E = F.Edit(2);
    QTest::keyClicks(E, "12");
    F.Grid->PostEditor();
    QVERIFY(!F.Cond("TaskNumber")->IsEmpty());
    E = F.Edit(2);
    static_cast<QLineEdit *>(E)->setText("0");
    F.Grid->PostEditor();
    QVERIFY(F.Cond("TaskNumber")->IsEmpty());
  }

  void aChangeJoinsAnOpenBatchWithoutItsOwn() {
    TFixture F;
    F.Show();
    F.C.Module.BeginPacket();
    F.C.Module.GetCurrentCommand().AddSQL("select 2 from rdb$database", nullptr, "TreeQuery");
    F.Ctrl->OwnPacketOnUpdate = false;
    QTest::keyClicks(F.Edit(8), "a");
    F.Grid->PostEditor();
    F.Ctrl->OwnPacketOnUpdate = true;
    QCOMPARE(F.C.Batches.size(), size_t(0));
    F.C.Module.ExecutePacket();
    F.C.Module.EndPacket();
    QCOMPARE(F.C.Batches.size(), size_t(1));
    QVERIFY(Has(F.C.Names(0), "TreeQuery"));
    QVERIFY(Has(F.C.Names(0), "FilterSave"));
  }

  void theStatusDropDownWritesOnOkOnly() {
    TFixture F;
    F.Show();
    auto *P = qobject_cast<TPopupEdit *>(F.Edit(7));
    QVERIFY(P);
    P->Popup();
    auto *Form = static_cast<TFrmEditFilterStatus *>(
        TOVFilterVGridPopupFormFactory::Instance().GetForm("TFrmEditFilterStatus"));
    QVERIFY(Form && Form->isVisible());
    QTreeWidget *T = Form->treeList;
    QCOMPARE(T->topLevelItemCount(), 2);
    // Checking a workflow checks its statuses; unchecking one greys it.
    T->topLevelItem(0)->setCheckState(0, Qt::Checked);
    QCOMPARE(T->topLevelItem(0)->child(1)->checkState(0), Qt::Checked);
    T->topLevelItem(0)->child(0)->setCheckState(0, Qt::Unchecked);
    QCOMPARE(T->topLevelItem(0)->checkState(0), Qt::PartiallyChecked);
    T->topLevelItem(0)->child(0)->setCheckState(0, Qt::Checked);
    T->topLevelItem(1)->child(0)->setCheckState(0, Qt::Checked);
    zel::testing::GrabToPng(*P->PopupFrame(), "FilterStatusDropDown");
    // Cancel writes nothing.
    P->ClosePopup(false);
    QVERIFY(!F.Cond("Status") || F.Cond("Status")->IsEmpty());
    QCOMPARE(F.Changes, 0);
    P = qobject_cast<TPopupEdit *>(F.Grid->ActiveEditor() ? F.Grid->ActiveEditor() : F.Edit(7));
    P->Popup();
    T->topLevelItem(0)->setCheckState(0, Qt::Checked);
    T->topLevelItem(1)->child(0)->setCheckState(0, Qt::Checked);
    Form->bOk->click();
    auto *S = dynamic_cast<TOVFilterCondition_Array *>(F.Cond("Status"));
    QVERIFY(S);
    QCOMPARE(ValuesOf(S), (std::vector<std::string>{"1", "2", "5"}));
    QVERIFY(S->GetShowNull());
    QCOMPARE(F.RowOfTag(7)->Value().toString(), QString("Open,Done,Waiting"));
  }

  void listDropDownsKeepTheirSizeNumberAndDateOnesDoNot() {
    TFixture F;
    F.Show();
    auto Reopen = [&F](int Tag, QSize Resize) {
      auto *P = qobject_cast<TPopupEdit *>(F.Edit(Tag));
      P->Popup();
      const QSize Opened = P->PopupSize();
      P->PopupFrame()->resize(Resize);
      P->ClosePopup(false);
      F.Grid->PostEditor();
      P = qobject_cast<TPopupEdit *>(F.Edit(Tag));
      P->Popup();
      const QSize Again = P->PopupSize();
      P->ClosePopup(false);
      F.Grid->PostEditor();
      return std::pair{Opened, Again};
    };
    const QSize Big(410, 333);
    QCOMPARE(Reopen(3, Big).second, Big); // priority list
    for (int Tag : {12, 10, 6}) {         // duration, date, date range
      const auto [Opened, Again] = Reopen(Tag, Big);
      QCOMPARE(Again, Opened);
      QVERIFY(Again != Big);
    }
  }

  void thePriorityListOffersTheSixPriorities() {
    TFixture F;
    F.Show();
    auto *P = qobject_cast<TPopupEdit *>(F.Edit(3));
    P->Popup();
    auto *Form = static_cast<TFrmEditFilterCheckList *>(
        TOVFilterVGridPopupFormFactory::Instance().GetForm("TFrmEditFilterCheckList"));
    QCOMPARE(Form->eList->topLevelItemCount(), 6);
    QVERIFY(Form->pShowNull->isHidden());
    Form->eList->topLevelItem(5)->setCheckState(0, Qt::Checked);
    Form->eList->topLevelItem(2)->setCheckState(0, Qt::Checked);
    zel::testing::GrabToPng(*P->PopupFrame(), "FilterPriorityDropDown");
    Form->bOk->click();
    QCOMPARE(ValuesOf(F.Cond("Priority")), (std::vector<std::string>{"500", "1000"}));
    zel::testing::GrabToPng(F.Window, "FilterPanel");
  }

  void resourceListsComeFromTheResourceDataset() {
    TFixture F;
    protocol::TMemData R;
    R.AddField("id", protocol::ftInteger);
    R.AddField("name", protocol::ftString, 50);
    R.AddField("department", protocol::ftString, 50);
    R.Open();
    struct TP {
      int ID;
      const char *Name, *Dep;
    };
    for (TP P :
         {TP{7, "Zoe", "Sales"}, TP{3, "Adam", ""}, TP{9, "Mia", "Dev"}, TP{4, "Bob", "Sales"}}) {
      R.Append();
      R.FieldByName("id").SetAsInteger(P.ID);
      R.FieldByName("name").SetAsString(P.Name);
      R.FieldByName("department").SetAsString(P.Dep);
      R.Post();
    }
    F.Ctrl->SetResourceMemData(&R);
    F.Show();
    auto Texts = [&F](int Tag) {
      auto *P = qobject_cast<TPopupEdit *>(F.Edit(Tag));
      P->Popup();
      auto *Form = static_cast<TFrmEditFilterCheckList *>(
          TOVFilterVGridPopupFormFactory::Instance().GetForm("TFrmEditFilterCheckList"));
      QStringList T;
      for (int I = 0; I < Form->eList->topLevelItemCount(); ++I)
        T << Form->eList->topLevelItem(I)->text(1);
      const bool EmptyChoice = !Form->pShowNull->isHidden();
      P->ClosePopup(false);
      F.Grid->PostEditor();
      return std::pair{T, EmptyChoice};
    };
    QCOMPARE(Texts(5).first, (QStringList{"Unassignment", "Adam", "Bob", "Mia", "Zoe"}));
    QCOMPARE(Texts(4).first, (QStringList{"Adam", "Bob", "Mia", "Zoe"}));
    const auto [Departments, EmptyChoice] = Texts(9);
    QCOMPARE(Departments, (QStringList{"Dev", "Sales"}));
    QVERIFY(EmptyChoice);
    F.Ctrl->SetResourceMemData(nullptr);
  }

  void theComboShowsTheMatchingPresetOrCurrent() {
    TFixture F;
    auto SetName = [&F](const std::string &V) {
      TOVFilterUpdate U(&F.M());
      if (!F.Cond("TaskName"))
        F.M().GetCurrentItem()->AddCondition("TaskName", {});
      dynamic_cast<TOVFilterCondition_String *>(F.Cond("TaskName"))->SetStrValue(V);
    };
    F.M().AddPreset("Empty");
    QCOMPARE(F.Combo->currentIndex(), -1); // an empty filter matches no preset
    SetName("a");
    F.M().AddPreset("Mine");
    QCOMPARE(F.Combo->count(), 2);
    QCOMPARE(F.Combo->currentText(), QString("Mine"));
    SetName("b");
    QCOMPARE(F.Combo->currentIndex(), -1);
    QCOMPARE(F.Combo->placeholderText(), QString("Current"));
    // A pick applies after the combo's own handler has returned.
    F.Combo->setCurrentIndex(1);
    QCOMPARE(dynamic_cast<TOVFilterCondition_String *>(F.Cond("TaskName"))->GetStrValue(),
             std::string("b"));
    QTRY_COMPARE(dynamic_cast<TOVFilterCondition_String *>(F.Cond("TaskName"))->GetStrValue(),
                 std::string("a"));
    QCOMPARE(F.Combo->currentText(), QString("Mine"));
    // A name taken in another case adds nothing.
    F.Ctrl->PresetsCtrl().AskName = [](QString &N) {
      N = "MINE";
      return true;
    };
    F.Ctrl->PresetsCtrl().SaveAsNewPreset();
    QCOMPARE(F.M().GetPresetCount(), 2);
  }

  void aHeaderPickWritesOneValueAndApplies() {
    TFixture F;
    protocol::TMemData Data;
    widgets::TDataSetTableModel Model;
    Model.AddColumn("id_status", "Status");
    Model.AddColumn("begin_date", "Start");
    Model.AddColumn("due_date", "Due");
    Model.SetDataSet(&Data);
    auto *Grid = new widgets::TGridDataController(&Model);
    auto &L = F.Ctrl->GridPopupListCtrl();
    L.AddColumn("Status", "TOVFilterCondition_Array", Grid, 0);
    L.AddColumn("DateRange", "TOVFilterCondition_Date3", Grid, 1);
    L.AddColumn("DateRange", "TOVFilterCondition_Date3", Grid, 2);
    F.C.Script("FillArrayBySQL", [](protocol::TMemData &D) {
      D.AddField("id", protocol::ftInteger);
      D.AddField("name", protocol::ftString, 50);
      D.Open();
      for (auto [ID, Name] : {std::pair{1, "Open"}, std::pair{2, "Done"}}) {
        D.Append();
        D.FieldByName("id").SetAsInteger(ID);
        D.FieldByName("name").SetAsString(Name);
        D.Post();
      }
    });
    auto Values = Grid->FilterValues(0);
    QCOMPARE(Values.size(), size_t(3));
    QCOMPARE(Values[0].Text, QString("(All)"));
    QCOMPARE(Values[2].Text, QString("Done"));
    F.M().SetRealTimeUpdateQuery(false);
    Grid->PickFilterValue(0, Values[2]);
    QCOMPARE(ValuesOf(F.Cond("Status")), std::vector<std::string>{"2"});
    QCOMPARE(F.Applies, 1);
    // Values already chosen are not offered again.
    QCOMPARE(Grid->FilterValues(0).size(), size_t(2));
    Grid->PickFilterValue(0, Values[1]);
    QCOMPARE(ValuesOf(F.Cond("Status")), std::vector<std::string>{"1"});
    Grid->PickFilterValue(0, Values[0]);
    QVERIFY(F.Cond("Status")->IsEmpty());
    QCOMPARE(F.Applies, 3);
    // A period of a date column: the range for the begin date, the due date
    // for the due date; a kind outside the twelve periods is ignored.
    auto Periods = Grid->FilterValues(1);
    QCOMPARE(Periods.size(), size_t(13));
    Grid->PickFilterValue(1, Periods[7]); // "This Week"
    auto *D = dynamic_cast<TOVFilterCondition_Date3 *>(F.Cond("DateRange"));
    QCOMPARE(int(D->GetDateRangeKind()), 7);
    QCOMPARE(int(D->GetFilterDateApplyScope()), 2);
    QVERIFY(!D->GetShowTasksWithoutDates());
    Grid->PickFilterValue(2, Periods[8]);
    QCOMPARE(int(D->GetDateRangeKind()), 8);
    QCOMPARE(int(D->GetFilterDateApplyScope()), 1);
    Grid->PickFilterValue(2, {protocol::TFieldValue(std::string("13")), "x"});
    Grid->PickFilterValue(2, {protocol::TFieldValue(std::string("19")), "x"});
    QCOMPARE(int(D->GetDateRangeKind()), 8);
    // A grid freed first drops its entries.
    delete Grid;
    QCOMPARE(L.GetItemCount(), 0);
  }

  void aPresetLosesTheConditionOfADeletedField() {
    TFixture F;
    TCFManager CF;
    TCFField &Field = CF.AddField(TCFFieldKind::cfkList, "K1");
    Field.SetFiltering(true);
    Field.AddItem("1", "One");
    F.Ctrl->SetCFManager(&CF);
    {
      TOVFilterUpdate U(&F.M());
      auto *L = dynamic_cast<TOVFilterCondition_Array *>(
          F.M().GetCurrentItem()->AddCondition("Condition_CFID_K1", {}));
      QVERIFY(L);
      QCOMPARE(L->GetFieldName(0), std::string("CFT_K1.val"));
      L->AddValue("1", "One");
      F.M().GetCurrentItem()->AddCondition("TaskName", {});
      dynamic_cast<TOVFilterCondition_String *>(F.Cond("TaskName"))->SetStrValue("n");
    }
    // The custom field has its row under "Custom Fields".
    TVerticalGridRow *Row = F.Grid->RowByName("vgFilter_CFID_K1");
    QVERIFY(Row);
    QCOMPARE(Row->Category()->Tag(), -2);
    F.M().AddPreset("WithField");
    F.M().GetCurrentItem()->ClearValues(true);
    CF.DeleteField(0);
    F.Ctrl->CustomFieldsEvent();
    QVERIFY(!F.Grid->RowByName("vgFilter_CFID_K1"));
    {
      TOVFilterUpdate U(&F.M());
      F.M().ApplyPreset(0);
    }
    QVERIFY(!F.Cond("Condition_CFID_K1") || F.Cond("Condition_CFID_K1")->IsEmpty());
    QCOMPARE(dynamic_cast<TOVFilterCondition_String *>(F.Cond("TaskName"))->GetStrValue(),
             std::string("n"));
    F.Ctrl->SetCFManager(nullptr);
  }

  void clearAllAndSwitchCommands() {
    TFixture F;
    TCommandAction Clear, Switch;
    F.Ctrl->SetActionByIndex(cmdFilterClearAll, &Clear);
    F.Ctrl->SetActionByIndex(cmdFilterSwitch, &Switch);
    Clear.Update();
    QVERIFY(!Clear.Enabled);
    {
      TOVFilterUpdate U(&F.M());
      F.M().GetCurrentItem()->AddCondition("TaskName", {});
      dynamic_cast<TOVFilterCondition_String *>(F.Cond("TaskName"))->SetStrValue("n");
    }
    F.M().Apply();
    Switch.Update();
    QVERIFY(Switch.Enabled && Switch.Checked);
    Switch.Execute();
    QVERIFY(!F.M().GetCurrentItem()->GetEnabled());
    QCOMPARE(F.M().GetWhereText(), std::string());
    Clear.Update();
    QVERIFY(Clear.Enabled);
    Clear.Execute();
    QVERIFY(F.M().GetCurrentItem()->IsEmpty(true));
    QVERIFY(F.M().GetCurrentItem()->GetEnabled());
  }

  // --- the value dialogs ---

  void theDateDialogAsksForTheFinishDate() {
    TDateProbe D;
    TOVDateFilterDataObject O;
    O.Kind = 3;
    D.SetDataObject(&O);
    QVERIFY(D.rRange->isChecked());
    TFrmEditDateFilter::SetEmptyDate(D.eDateEnd);
    bool OK = true;
    QString Message;
    D.Validate(OK, Message, false);
    QVERIFY(!OK);
    QCOMPARE(Message, QString("You need to enter 'Finish date'"));
    D.show();
    D.DoOk();
    QCOMPARE(D.Shown, QString("You need to enter 'Finish date'"));
    QVERIFY(D.isVisible());
    // The range stays ordered.
    D.eDateBegin->setDate(QDate(2024, 3, 10));
    D.eDateEnd->setDate(QDate(2024, 3, 5));
    QCOMPARE(D.eDateBegin->date(), QDate(2024, 3, 5));
    D.eDateBegin->setDate(QDate(2024, 3, 8));
    QCOMPARE(D.eDateEnd->date(), QDate(2024, 3, 8));
    zel::testing::GrabToPng(D, "FilterDateDialog");
    // The Today button of a date field.
    QAction *Today = nullptr;
    for (QAction *A : D.eDateOne->findChild<QLineEdit *>()->actions())
      if (A->text() == "Today")
        Today = A;
    QVERIFY(Today);
    D.eDateOne->setDate(QDate(2020, 1, 1));
    Today->trigger();
    QCOMPARE(D.eDateOne->date(), QDate::currentDate());
    // A mask of 0 leaves the period picker empty.
    TOVDateFilterDataObject None;
    None.RelativeMask = 0;
    D.SetDataObject(&None);
    QCOMPARE(D.eRelative->count(), 0);
    TFrmEditDateFilter_Date3 D3;
    TOVDateFilterDataObject_Date3 O3;
    O3.Kind = 1;
    O3.RelativeIndex = 6;
    O3.Scope = 2;
    D3.SetDataObject(&O3);
    QCOMPARE(D3.eDateScope->currentIndex(), 2);
    D3.show();
    zel::testing::GrabToPng(D3, "FilterDate3Dialog");
  }

  void theSecondNumberPullsTheFirstDown() {
    TFrmEditFilterInteger2 D;
    TOVInteger2FilterDataObject O;
    O.Kind = 7;
    O.Value1 = 20;
    O.Value2 = 30;
    D.SetDataObject(&O);
    D.show();
    QVERIFY(D.Editor2->isVisible() && D.lAnd->isVisible());
    auto *E2 = static_cast<QSpinBox *>(D.Editor2);
    E2->selectAll();
    QTest::keyClicks(E2, "10");
    QCOMPARE(static_cast<QSpinBox *>(D.Editor1)->value(), 20);
    QTest::keyClick(E2, Qt::Key_Return);
    QCOMPARE(static_cast<QSpinBox *>(D.Editor1)->value(), 10);
    D.DoOk();
    QCOMPARE(O.Value1, 10.0);
    QCOMPARE(O.Value2, 10.0);
    zel::testing::GrabToPng(D, "FilterInteger2Dialog");
    for (TFrmEditFilterNumBase *Other : std::initializer_list<TFrmEditFilterNumBase *>{
             new TFrmEditFilterFloat, new TFrmEditFilterCurrency, new TFrmEditFilterDuration}) {
      std::unique_ptr<TFrmEditFilterNumBase> Owned(Other);
      TOVFloatFilterDataObject F;
      F.Kind = 7;
      F.Value1 = 1;
      F.Value2 = 3;
      Owned->SetDataObject(&F);
      Owned->show();
      zel::testing::GrabToPng(
          *Owned, "Filter" + QString(Owned->metaObject()->className()).section("::", -1) +
                      QString("Dialog"));
      Owned->SetKind(1);
      QVERIFY(Owned->Editor1->isVisible() && !Owned->Editor2->isVisible());
    }
  }

  void theCheckListKeepsAnUnofferedEmptyMode() {
    TFrmEditFilterCheckList D;
    TOVArrayFilterDataObject O;
    O.AddItem("a", "Alpha", false, -1);
    O.AddItem("b", "Beta", true, -1);
    O.SetEmptyMode(1);
    D.SetDataObject(&O);
    D.show();
    QVERIFY(D.pShowNull->isHidden());
    D.CheckAll(true);
    D.DoOk();
    QVERIFY(O.GetItem(0)->Checked && O.GetItem(1)->Checked);
    QCOMPARE(int(O.GetEmptyMode()), 1);
    O.SetShowEmptyOption(true);
    D.SetDataObject(&O);
    QVERIFY(!D.pShowNull->isHidden());
    QVERIFY(D.rEmptyNo->isChecked());
    zel::testing::GrabToPng(D, "FilterCheckListDialog");
  }
};

QTEST_MAIN(TNFilterCtrlTest)
#include "NFilterCtrlQtTest.moc"
