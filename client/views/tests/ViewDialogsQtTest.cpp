// The record view, the layout commands with their save-as dialog and
// menus, the client's grid menus and the grid and tree settings files,
// offscreen; every window is grabbed to a PNG.
#include "client/views/BaseTGViewCtrl.h"
#include "client/views/FrmRecordView.h"
#include "client/views/GridExMenus.h"
#include "client/views/GridSettings.h"
#include "client/views/LayoutManager.h"
#include "client/views/RecordEditor.h"
#include "testing/TempDir.h"
#include "testing/client/RecordingConnection.h"
#include "testing/qt/GrabWidget.h"
#include "widgets/GridView.h"
#include "widgets/TreeList.h"
#include "widgets/VerticalGrid.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace zel;
using namespace zel::client;
using protocol::TMemData;
using zel::testing::GrabToPng;
using zel::testing::TRecordingConnection;

namespace {

class TTestView : public TOVBaseTGViewCtrl {
public:
  using TOVBaseTGViewCtrl::TOVBaseTGViewCtrl;
  TBusEventKind GetChangeEventKind() const override { return ekTaskEdited; }
  // The view's arrangement as a layout: its visible columns in order.
  void StoreLayout(TOVLayout &Layout) override {
    Layout.Columns().Clear();
    for (size_t I = 0; I < Shown.size(); ++I) {
      TOVLayoutColumn &C = Layout.Columns().Add();
      C.SetName(Shown[I]);
      C.SetPosition(int32_t(I));
      C.SetWidth(100);
    }
  }
  std::vector<std::string> Shown{"NAME"};

protected:
  bool ClientConnected() const override { return true; }
};

struct TData {
  TMemData D;
  TData() {
    D.AddField("ID", protocol::ftLargeint);
    D.AddField("NAME", protocol::ftString, 40);
    D.AddField("PRIORITY", protocol::ftInteger);
    D.Open();
    int64_t ID = 1;
    for (const auto &[Name, Priority] : std::vector<std::pair<std::string, int>>{
             {"Write report", 2}, {"Call back", 3}, {"Plan", 3}}) {
      D.Append();
      D.FieldByName("ID").SetAsLargeInt(ID++);
      D.FieldByName("NAME").SetAsString(Name);
      D.FieldByName("PRIORITY").SetAsInteger(Priority);
      D.Post();
    }
  }
};

struct TLayoutFixture {
  TRecordingConnection C;
  TBaseSimpleViewCtrlManager Views;
  TData Data;
  widgets::TDataSetTableModel Model;
  widgets::TGridDataController Grid{&Model};
  widgets::TGridView GridView{&Grid};
  TTestView View{C.Module, Views, C.UI};
  TOVLayoutManager Manager{{1, 2}};
  QComboBox Combo;
  QMenu SaveAs, Remove;
  std::vector<std::pair<std::string, bool>> Dialog; // answers of the save-as dialog

  explicit TLayoutFixture(int32_t User = 7) {
    C.Module.SetRecalcTaskEnabled(false);
    C.Module.Hooks.CurrentUserID = [User] { return int64_t(User); };
    Model.SetDataSet(&Data.D);
    Model.AddColumn("NAME", "Name");
    View.SetMemData(&Data.D);
    View.SetGridView(&GridView);
    Manager.SetXMLDocument(&C.Module.xml);
    Manager.Confirm = [this](const std::string &Q) { return C.UI.Confirm(Q); };
    Manager.OnDelete = [this](TOVLayoutManager &, TOVLayout &L) { C.Module.RemoveLayout(L.ID()); };
    View.SetCurrentUserID(User);
    View.SetLayoutManager(&Manager);
    TOVLayoutControlHelper &H = View.LayoutControlHelper();
    H.SetCurrentUserID(User);
    H.SetSelectCombo(&Combo);
    H.SetSaveAsItem(&SaveAs);
    H.SetRemoveItem(&Remove);
    Combo.setAccessibleName("Apply saved layout");
    H.SaveAsDialog = [this](bool &Shared, std::string &Name) {
      if (Dialog.empty())
        return false;
      Name = Dialog.front().first;
      Shared = Dialog.front().second;
      Dialog.erase(Dialog.begin());
      return true;
    };
  }
  bool Enabled(int32_t ID) {
    TCommandAction A;
    View.Commands().FindItem(ID)->ActionUpdate(A);
    return A.Enabled;
  }
  QStringList Texts(const QMenu &M) {
    QStringList Out;
    for (QAction *A : M.actions())
      Out << (A->isSeparator() ? QStringLiteral("-") : A->text());
    return Out;
  }
};

} // namespace

class ViewDialogsTest : public QObject {
  Q_OBJECT

private slots:
  void recordViewShowsTheFocusedRecordOneFieldALine() {
    TData Data;
    Data.D.SetRecNo(2);
    TFrmRecordView Form;
    Form.SetDataSet(&Data.D);
    widgets::TVerticalGrid *G = Form.vg();
    QCOMPARE(G->RowCount(), Data.D.FieldCount() - 1);
    QCOMPARE(G->Row(0)->Name(), QString("ID"));
    QCOMPARE(G->RowByName("NAME")->Value().toString(), QString("Call back"));
    Data.D.Next();
    QCOMPARE(G->RowByName("NAME")->Value().toString(), QString("Plan"));
    QVERIFY(!GrabToPng(Form, "record_view").isEmpty());
    QVERIFY(Form.windowFlags() & Qt::WindowStaysOnTopHint);
  }

  void recordViewCommandMovesTheCursorToTheFocusedRecord() {
    TLayoutFixture F;
    F.Grid.SetFocusedRecord(F.Model.RowOfKey(3));
    F.Data.D.First();
    TCommandAction A;
    F.View.ActionRecordViewUpdate(A);
    QVERIFY(A.Enabled);
    F.View.ActionRecordViewExecute(A);
    QCOMPARE(F.Data.D.RecNo(), 3);
    auto *Form = qobject_cast<TFrmRecordView *>(F.View.LastRecordView());
    QVERIFY(Form);
    QCOMPARE(Form->vg()->RowByName("NAME")->Value().toString(), QString("Plan"));
    Form->close(); // frees itself
    QTRY_VERIFY(F.View.LastRecordView() == nullptr);
  }

  void aRecordDialogServesAsTheCommandsEditor() {
    TLayoutFixture F;
    F.Grid.SetFocusedRecord(F.Model.RowOfKey(2));
    TOVEventManager Bus;
    F.View.Listener().SetManager(&Bus);
    TFrmBaseEdit *Made = nullptr;
    F.View.SetEditFormFactory([&](TOVBaseViewCtrl &) {
      auto Form = std::make_unique<TFrmBaseEdit>();
      Made = Form.get();
      return std::make_unique<TFrmBaseEditRecordEditor>(std::move(Form));
    });
    std::unique_ptr<TOVRecordEditor> Editor = F.View.CreateEditForm();
    QVERIFY(Editor);
    F.View.PrepareEditForm(*Editor);
    Editor->SetEventManager(&Bus);
    QCOMPARE(Made->BridgeClient, &F.C.Module);
    QCOMPARE(Made->EventManager, &Bus);
    // Not connected: the record does not load, so the command announces it.
    int32_t ID = 2;
    QVERIFY(!F.View.EditRecord(ID, false));
    QCOMPARE(Editor->RecordID(), 0);
  }

  void saveAsDialogShowsSharedOnlyToTheAdministrator_data() {
    QTest::addColumn<int>("User");
    QTest::addColumn<bool>("Shown");
    QTest::newRow("administrator") << 2 << true;
    QTest::newRow("other user") << 7 << false;
  }
  void saveAsDialogShowsSharedOnlyToTheAdministrator() {
    QFETCH(int, User);
    QFETCH(bool, Shown);
    TLayoutName Object;
    TFrmLayoutSaveAs Form(Object, User);
    Form.show();
    QCOMPARE(Form.cbShared->isVisible(), Shown);
    QVERIFY(!Form.bOk->isEnabled()); // nothing changed yet
    Form.cbShared->setChecked(true);
    QVERIFY(Form.bOk->isEnabled());
    Form.bOk->click(); // empty name: stays open with the message
    QVERIFY(Form.isVisible());
    QCOMPARE(Form.lError->text(), QString("You need to enter 'Name'"));
    if (Shown)
      QVERIFY(!GrabToPng(Form, "layout_save_as_error").isEmpty());
    Form.eName->setText("Team view");
    QVERIFY(Form.lError->isHidden());
    if (Shown)
      QVERIFY(!GrabToPng(Form, "layout_save_as").isEmpty());
    Form.bOk->click();
    QCOMPARE(Form.result(), int(QDialog::Accepted));
    QCOMPARE(Object.Name, std::string("Team view"));
    QCOMPARE(Object.Shared, Shown); // others' layouts are private
  }

  void layoutCommandsFollowTheSavedLayouts() {
    TLayoutFixture F;
    // No layouts: choose and remove off, save as on with "New..." only.
    QVERIFY(!F.Enabled(cmdLayoutSelect));
    QVERIFY(!F.Enabled(cmdLayoutRemove));
    QVERIFY(F.Enabled(cmdLayoutSaveAs));
    QCOMPARE(F.Texts(F.SaveAs), QStringList{"New..."});

    F.Dialog = {{"", false}};
    F.View.LayoutControlHelper().SaveAsNewClick();
    QCOMPARE(F.C.UI.With("error"), (std::vector<std::string>{"error Name is empty!"}));
    QCOMPARE(F.Manager.Count(), 0);

    std::vector<std::string> Saved;
    F.Manager.OnSave = [&](TOVLayoutManager &, TOVLayout &L, bool Current) {
      Saved.push_back((Current ? "current" : L.Name()));
    };
    F.Dialog = {{"Mine", false}};
    F.View.LayoutControlHelper().SaveAsNewClick();
    QCOMPARE(Saved, (std::vector<std::string>{"current", "Mine"}));
    QCOMPARE(F.Manager.Count(), 1);
    // The arrangement matches "Mine": the combo shows it, save as is off.
    QVERIFY(F.Enabled(cmdLayoutSelect));
    QCOMPARE(F.Combo.currentText(), QString("Mine"));
    QVERIFY(!F.Enabled(cmdLayoutSaveAs));
    // Another arrangement matches nothing.
    F.View.Shown = {"NAME", "PRIORITY"};
    F.Manager.SetCurrentModified(1, true);
    QVERIFY(F.Enabled(cmdLayoutSelect));
    QCOMPARE(F.Combo.currentIndex(), -1);
    QVERIFY(F.Enabled(cmdLayoutSaveAs));
    QCOMPARE(F.Texts(F.SaveAs), (QStringList{"New...", "-", "Mine"}));
    F.SaveAs.adjustSize();
    QVERIFY(!GrabToPng(F.SaveAs, "layout_save_as_menu").isEmpty());

    // Choosing "Mine" in the combo applies it.
    TOVLayout *Applied = nullptr;
    F.Manager.OnChange = [&](TOVLayoutManager &, TOVLayout &L) { Applied = &L; };
    F.Combo.setCurrentIndex(0);
    QCOMPARE(Applied, &F.Manager.Current(1));
    QCOMPARE(F.Manager.Current(1).Columns().Count(), 1);
  }

  void removingAsksAndSendsItsOwnBatch() {
    TLayoutFixture F;
    F.Manager.AddLoaded(17, "X", false, 1, false, TOVLayout().SaveToStream(F.C.Module.xml));
    F.View.LayoutControlHelper().SetRebuildNeeded();
    QVERIFY(F.Enabled(cmdLayoutRemove));
    QCOMPARE(F.Texts(F.Remove), QStringList{"X"});
    F.C.UI.ConfirmAnswer = false;
    F.Remove.actions().front()->trigger();
    QCOMPARE(F.C.UI.With("confirm"), (std::vector<std::string>{"confirm Delete layout \"X\"?"}));
    QCOMPARE(F.Manager.Count(), 1);
    QVERIFY(F.C.Batches.empty());

    F.C.UI.ConfirmAnswer = true;
    F.C.Module.BeginPacket(); // a batch being built stays apart
    F.C.Module.GetCurrentCommand().AddSQL("select 2 from rdb$database", nullptr, "Outer");
    F.Remove.actions().front()->trigger();
    QCOMPARE(F.C.Batches.size(), size_t(1));
    QCOMPARE(F.C.Batches[0].size(), size_t(1));
    QCOMPARE(F.C.Batches[0][0].SQL, std::string("select * from SP_LAYOUTS_REMOVE(:id, :user_id)"));
    QCOMPARE(F.C.Batches[0][0].ParamText(0), std::string("id=17, user_id=7"));
    F.C.Module.EndPacket();
    QCOMPARE(F.Manager.Count(), 0);
  }

  void sharedLayoutsAreReplacedAndRemovedByTheAdministratorOnly_data() {
    QTest::addColumn<int>("User");
    QTest::addColumn<QStringList>("Removable");
    QTest::newRow("administrator") << 2 << QStringList{"Team", "Own"};
    QTest::newRow("other user") << 7 << QStringList{"Own"};
  }
  void sharedLayoutsAreReplacedAndRemovedByTheAdministratorOnly() {
    QFETCH(int, User);
    QFETCH(QStringList, Removable);
    TLayoutFixture F(User);
    TOVLayout Two;
    TOVLayoutColumn &C = Two.Columns().Add();
    C.SetName("X");
    const std::string Doc = Two.SaveToStream(F.C.Module.xml);
    F.Manager.AddLoaded(1, "Team", true, 1, false, Doc);
    F.Manager.AddLoaded(2, "Own", false, 1, false, Doc);
    F.View.LayoutControlHelper().SetRebuildNeeded();
    QVERIFY(F.Enabled(cmdLayoutRemove));
    QCOMPARE(F.Texts(F.Remove), Removable);
    QCOMPARE(F.Combo.count(), 2); // everyone applies shared layouts
  }

  void gridMenusBuildOnceAndMirrorTheKitsOperations() {
    TData Data;
    widgets::TDataSetTableModel Model;
    Model.SetDataSet(&Data.D);
    Model.AddColumn("NAME", "Name");
    Model.AddColumn("PRIORITY", "Priority");
    widgets::TGridDataController Grid(&Model);
    widgets::TGridView View(&Grid);
    View.resize(400, 300);
    View.SetFooterVisible(true);
    const TGridExMenus M = InstallGridExMenus(View);

    widgets::TGridHitInfo Footer;
    Footer.Kind = widgets::TGridHitKind::htFooterCell;
    Footer.Column = 1;
    M.Footer->Prepare(Footer);
    const int Items = int(M.Footer->actions().size());
    QVERIFY(Items >= 6);
    M.Footer->Prepare(Footer);
    QCOMPARE(int(M.Footer->actions().size()), Items);
    QCOMPARE(M.Footer->Item("Average")->text(), QString("Average: 2.66666666666667"));
    M.Footer->Item("Average")->trigger();
    QCOMPARE(Grid.FooterSummaries().size(), size_t(1));
    QCOMPARE(Grid.FooterSummaries()[0].Kind, widgets::skAverage);
    Grid.FooterSummaries()[0].OnGetText = [](const widgets::TSummaryItem &,
                                             const protocol::TFieldValue &,
                                             QString &Text) { Text = "AVG: " + Text; };
    Grid.SummariesChanged();
    M.Footer->Prepare(Footer);
    QVERIFY(M.Footer->Item("Average")->isChecked());
    QCOMPARE(Grid.SummaryText(Grid.FooterSummaries()[0], Grid.FooterSummary(0)),
             QString("AVG: 2.66666666666667"));

    widgets::TGridHitInfo Header;
    Header.Kind = widgets::TGridHitKind::htHeader;
    Header.Column = 0;
    M.Header->Prepare(Header);
    QVERIFY(M.Header->Item("SortAscending"));
    M.Header->Item("SortAscending")->trigger();
    QCOMPARE(Grid.SortOrderOf(0), widgets::soAscending);
    M.Header->Prepare(Header);
    QVERIFY(M.Header->Item("SortAscending")->isChecked());

    Grid.SetGroupIndex(1, 0);
    widgets::TGridHitInfo Group;
    Group.Kind = widgets::TGridHitKind::htGroupRow;
    Group.Row = 0;
    Group.Group = 0;
    M.GroupRow->Prepare(Group);
    QVERIFY(M.GroupRow->Item("Ungroup"));

    for (auto [Menu, Name] : {std::pair<QMenu *, const char *>{M.Header, "grid_header_menu"},
                              {M.Footer, "grid_footer_menu"},
                              {M.GroupRow, "grid_group_row_menu"}}) {
      Menu->adjustSize();
      QVERIFY(!GrabToPng(*Menu, Name).isEmpty());
    }
  }

  void gridSettingsKeepTwoSortedColumnsInSequence() {
    zel::testing::TTempDir Dir;
    const std::string File = Dir.Path() + "/views.ini";
    TData Data;
    const auto Make = [&](widgets::TDataSetTableModel &M) {
      M.SetDataSet(&Data.D);
      M.AddColumn("ID", "ID");
      M.AddColumn("NAME", "Name");
      M.AddColumn("PRIORITY", "Priority");
    };
    widgets::TDataSetTableModel M1;
    Make(M1);
    widgets::TGridDataController G1(&M1);
    widgets::TGridView V1(&G1);
    G1.SetSortOrder(2, widgets::soDescending);
    G1.SetSortOrder(1, widgets::soAscending, true);
    G1.SetGroupIndex(0, 0);
    V1.SetColumnWidth(1, 222);
    SaveGridViewSettings(V1, "qTasks", File);

    widgets::TDataSetTableModel M2;
    Make(M2);
    widgets::TGridDataController G2(&M2);
    widgets::TGridView V2(&G2);
    LoadGridViewSettings(V2, "qTasks", File);
    QCOMPARE(G2.SortKeys().size(), size_t(2));
    QCOMPARE(G2.SortKeys()[0].Column, 2);
    QCOMPARE(G2.SortKeys()[0].Order, widgets::soDescending);
    QCOMPARE(G2.SortKeys()[1].Column, 1);
    QCOMPARE(G2.GroupIndexOf(0), 0);
    QCOMPARE(V2.ShownWidth(1), V1.ShownWidth(1));
  }

  void treeWithoutItsSectionShowsAutoWidthAndNoPreview() {
    zel::testing::TTempDir Dir;
    const std::string File = Dir.Path() + "/views.ini";
    TData Data;
    widgets::TDataSetTreeModel M;
    M.SetDataSet(&Data.D);
    M.AddColumn("NAME", "Name");
    M.AddColumn("PRIORITY", "Priority");
    M.SetParentFieldName("PRIORITY");
    widgets::TTreeList T(&M);
    T.SetPreviewColumn(0);
    T.SetPreviewVisible(true);
    LoadTreeListSettings(T, "qTree", File);
    QVERIFY(T.ColumnAutoWidth());
    QVERIFY(!T.PreviewOption());
    T.SetSortOrder(1, widgets::soDescending);
    T.SetSortOrder(0, widgets::soAscending, true);
    SaveTreeListSettings(T, "qTree", File);
    T.ClearSorting();
    LoadTreeListSettings(T, "qTree", File);
    QCOMPARE(T.SortKeys().size(), size_t(2));
    QCOMPARE(T.SortKeys()[0].Column, 1);
    QCOMPARE(T.SortKeys()[1].Column, 0);
  }
};

QTEST_MAIN(ViewDialogsTest)
#include "ViewDialogsQtTest.moc"
