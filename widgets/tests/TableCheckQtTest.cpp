// The check table's model under QAbstractItemModelTester while the table
// changes, edits through the model, and the controller bound to a grid:
// clicks in the check column, Space, the check-all actions and the
// drop-down keys; a picture of the bound grid.
#include "testing/qt/GrabWidget.h"
#include "widgets/GridView.h"
#include "widgets/TableCheckController.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <memory>

using namespace zel::widgets;
using zel::protocol::TTableCheckData;

namespace {

enum { cCheck, cName, cId, cNote };

// Fills rows of name, id and note; rows with an odd index checked.
void Fill(TTableCheckData &Data, const std::vector<std::string> &Names) {
  for (int R = 0; R < int(Names.size()); ++R) {
    Data.SetChecked(R, R % 2 == 1);
    Data.SetCell(R, 1, Names[size_t(R)]);
    Data.SetCell(R, 2, std::to_string(100 + R));
    Data.SetCell(R, 3, "note of " + Names[size_t(R)]);
  }
}

struct TFixture {
  TTableCheckData Data;
  TTableCheckController Controller;
  std::unique_ptr<TGridDataController> Grid;
  std::unique_ptr<TGridView> View;

  explicit TFixture(bool Bind = true) {
    TTableCheckDataSource *S = Controller.DataSource();
    S->AddColumn({}, QStringLiteral("Sel")).Width = 40;
    S->AddColumn({}, QStringLiteral("Name")).Width = 170;
    S->AddColumn({}, QStringLiteral("Id")).Width = 60;
    S->AddColumn({}, QStringLiteral("Note")).Width = 200;
    Fill(Data, {"Alice", "Bob, \"the builder\"", "Carol", "Dave"});
    Grid = std::make_unique<TGridDataController>(S);
    View = std::make_unique<TGridView>(Grid.get());
    View->SetGroupByBoxVisible(false);
    View->resize(520, 220);
    if (Bind) {
      Controller.SetData(&Data);
      Controller.SetTableView(View.get());
    }
  }
  void Show() {
    View->show();
    QVERIFY(QTest::qWaitForWindowExposed(View.get()));
  }
  QPoint CellCentre(int Record, int Column) const {
    return View->CellRect(Grid->RowOfRecord(Record), Column).center();
  }
  // Shown order is by name, descending, so that shown rows and records differ.
  void SortByNameDescending() { Grid->SetSortOrder(cName, soDescending); }
};

// Every model row and cell against the table.
void CompareModel(const TTableCheckDataSource &Model, const TTableCheckData &Data) {
  QCOMPARE(Model.rowCount(), Data.RowCount());
  for (int R = 0; R < Data.RowCount(); ++R) {
    QCOMPARE(Model.index(R, cCheck).data(Qt::CheckStateRole).toInt(),
             int(Data.IsChecked(R) ? Qt::Checked : Qt::Unchecked));
    for (int C = cName; C <= cNote; ++C)
      QCOMPARE(Model.index(R, C).data().toString().toStdString(), Data.GetCell(R, C));
  }
}

// The double-click event alone (QTest's would leave the button held for the
// tests after it).
void DoubleClick(TGridView &View, const QPoint &Pos) {
  QMouseEvent E(QEvent::MouseButtonDblClick, Pos, View.viewport()->mapToGlobal(Pos), Qt::LeftButton,
                Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(View.viewport(), &E);
}

class TFakePopup : public TCheckTablePopup {
public:
  bool Open = true;
  int CloseUps = 0;
  bool DroppedDown() const override { return Open; }
  void CloseUp() override {
    Open = false;
    ++CloseUps;
  }
};

} // namespace

class TableCheckQtTest : public QObject {
  Q_OBJECT
private slots:
  void modelFollowsTheTable() {
    struct TStep {
      const char *Name;
      std::function<void(TTableCheckData &)> Act;
      int RowsInserted, RowsRemoved, Changed, Resets;
      int RemovedAt = -1; // the first row removed, when one is
    };
    const TStep Steps[] = {
        {"a cell past the end makes the rows before it",
         [](TTableCheckData &D) { D.SetCell(5, 3, "x"); }, 6, 0, 0, 0},
        {"check", [](TTableCheckData &D) { D.SetChecked(2, true); }, 0, 0, 1, 0},
        {"uncheck", [](TTableCheckData &D) { D.SetChecked(2, false); }, 0, 0, 1, 0},
        {"writing the same text is no change", [](TTableCheckData &D) { D.SetChecked(2, false); },
         0, 0, 0, 0},
        {"capital True is not checked", [](TTableCheckData &D) { D.SetCell(1, 0, "True"); }, 0, 0,
         1, 0},
        {"blanks, commas and quotes read back",
         [](TTableCheckData &D) { D.SetCell(1, 1, " a, \"b\"  c "); }, 0, 0, 1, 0},
        {"a cell on the last row", [](TTableCheckData &D) { D.SetCell(5, 1, "last"); }, 0, 0, 1, 0},
        {"delete a middle row", [](TTableCheckData &D) { D.DeleteRow(1); }, 0, 1, 0, 0, 1},
        {"delete past the end does nothing", [](TTableCheckData &D) { D.DeleteRow(9); }, 0, 0, 0,
         0},
        {"clear", [](TTableCheckData &D) { D.Clear(); }, 0, 0, 0, 1},
        {"refill",
         [](TTableCheckData &D) {
           Fill(D, {"p", "q", "r"});
         },
         3, 0, 9, 0},
        {"data changed re-reads every row", [](TTableCheckData &D) { D.DataChanged(); }, 0, 0, 0,
         1},
    };
    TTableCheckData Data;
    TTableCheckDataSource Model;
    for (const char *Caption : {"Sel", "Name", "Id", "Note"})
      Model.AddColumn({}, QString::fromLatin1(Caption));
    TGridDataController Grid(&Model);
    QAbstractItemModelTester ModelTester(&Model,
                                         QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester GridTester(&Grid,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
    Model.SetData(&Data);
    QSignalSpy Inserted(&Model, &QAbstractItemModel::rowsInserted);
    QSignalSpy Removed(&Model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy Changed(&Model, &QAbstractItemModel::dataChanged);
    QSignalSpy Resets(&Model, &QAbstractItemModel::modelReset);
    auto Rows = [](const QSignalSpy &Spy) {
      int N = 0;
      for (const QList<QVariant> &A : Spy)
        N += A.at(2).toInt() - A.at(1).toInt() + 1;
      return N;
    };
    for (const TStep &S : Steps) {
      Inserted.clear();
      Removed.clear();
      Changed.clear();
      Resets.clear();
      S.Act(Data);
      const QByteArray Name(S.Name);
      QVERIFY2(Rows(Inserted) == S.RowsInserted, Name);
      QVERIFY2(Rows(Removed) == S.RowsRemoved, Name);
      QVERIFY2(Changed.count() == S.Changed, Name);
      QVERIFY2(Resets.count() == S.Resets, Name);
      if (S.RemovedAt >= 0)
        QVERIFY2(Removed.count() == 1 && Removed.at(0).at(1).toInt() == S.RemovedAt, Name);
      CompareModel(Model, Data);
      QVERIFY2(int(Grid.SortedRecords().size()) == Data.RowCount(), Name);
    }
    QCOMPARE(Model.index(0, cCheck).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QCOMPARE(Model.index(1, cCheck).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
  }

  void editsThroughTheModelReachTheTable() {
    TTableCheckData Data;
    TTableCheckDataSource Model;
    for (const char *Caption : {"Sel", "Name", "Id"})
      Model.AddColumn({}, QString::fromLatin1(Caption));
    QAbstractItemModelTester Tester(&Model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    int Calls = 0;
    Model.SetChangeCallback([&] { ++Calls; });

    // Without a table nothing is written and nothing announced.
    QVERIFY(!Model.setData(Model.index(0, cName), QStringLiteral("x")));
    QVERIFY(!Model.SetCellValue(0, 1, QStringLiteral("x")));
    QCOMPARE(Calls, 0);

    Fill(Data, {"Alice", "Bob"});
    Model.SetData(&Data);
    QVERIFY(Model.flags(Model.index(0, cCheck)) & Qt::ItemIsUserCheckable);
    QVERIFY(!(Model.flags(Model.index(0, cName)) & Qt::ItemIsUserCheckable));

    struct TEdit {
      int Row, Column, Role;
      QVariant Value;
      int Cell;
      std::string Expected;
    };
    const TEdit Edits[] = {
        {0, cCheck, Qt::CheckStateRole, int(Qt::Checked), 0, "true"},
        {0, cCheck, Qt::CheckStateRole, int(Qt::Unchecked), 0, "false"},
        {1, cCheck, Qt::EditRole, 0, 0, "false"}, // the check editor gives 0 or 1
        {0, cCheck, Qt::EditRole, 1, 0, "true"},
        {1, cName, Qt::EditRole, QStringLiteral("Bob, \"junior\""), 1, "Bob, \"junior\""},
        {1, cId, Qt::EditRole, QStringLiteral(" 7 "), 2, " 7 "},
    };
    for (const TEdit &E : Edits) {
      Calls = 0;
      QVERIFY(Model.setData(Model.index(E.Row, E.Column), E.Value, E.Role));
      QCOMPARE(Data.GetCell(E.Row, E.Cell), E.Expected);
      QCOMPARE(Calls, 1);
    }
    QVERIFY(!Model.setData(Model.index(0, cName), int(Qt::Checked), Qt::CheckStateRole));
    QCOMPARE(Data.RowCount(), 2);
    // Rows are the table's to add and remove, never the grid's.
    QVERIFY(!Model.insertRows(0, 1));
    QVERIFY(!Model.removeRows(0, 1));
    QCOMPARE(Model.rowCount(), 2);
  }

  void viewColumnsAreBoundInTheirOrder() {
    TFixture F(false);
    F.Controller.SetData(&F.Data);
    F.Controller.DataSource()->Column(cName).EditorKind = TEditorKind::ekCheck;
    F.View->MoveColumn(cId, 1); // order: Sel, Id, Name, Note
    QVERIFY(F.Controller.SetTableView(F.View.get()));
    QCOMPARE(F.Controller.DataSource()->CellOfColumn(cId), 1);
    QCOMPARE(F.Controller.DataSource()->CellOfColumn(cName), 2);
    QCOMPARE(F.Controller.DataSource()->Column(cCheck).EditorKind, TEditorKind::ekCheck);
    QCOMPARE(F.Controller.DataSource()->Column(cName).EditorKind, TEditorKind::ekText);
    QCOMPARE(F.Grid->data(F.Grid->index(F.Grid->RowOfRecord(1), cName)).toString(),
             QStringLiteral("101"));
    QCOMPARE(F.Grid->data(F.Grid->index(F.Grid->RowOfRecord(1), cId)).toString(),
             QStringLiteral("Bob, \"the builder\""));

    // A view over another model is not bound.
    TTableCheckDataSource Other;
    TGridDataController OtherGrid(&Other);
    TGridView OtherView(&OtherGrid);
    QVERIFY(!F.Controller.SetTableView(&OtherView));
    QCOMPARE(F.Controller.TableView(), F.View.get());
  }

  void aClickInTheCheckColumnTogglesThatRow() {
    TFixture F;
    F.SortByNameDescending();
    F.Show();
    QSignalSpy Changed(&F.Controller, &TTableCheckController::OnDataChanged);
    QVERIFY(!F.Data.IsChecked(2));
    QTest::mouseClick(F.View->viewport(), Qt::LeftButton, Qt::NoModifier, F.CellCentre(2, cCheck));
    QVERIFY(F.Data.IsChecked(2));
    QCOMPARE(Changed.count(), 1);
    QCOMPARE(F.Grid->FocusedRecord(), 2);
    // The double-click event that follows a second press toggles nothing more.
    DoubleClick(*F.View, F.CellCentre(2, cCheck));
    QVERIFY(F.Data.IsChecked(2));
    QCOMPARE(Changed.count(), 1);
    // A text cell is no check.
    QTest::mouseClick(F.View->viewport(), Qt::LeftButton, Qt::NoModifier, F.CellCentre(0, cName));
    QVERIFY(!F.Data.IsChecked(0));
    QCOMPARE(Changed.count(), 1);
    QCOMPARE(F.Grid->FocusedRecord(), 0);
  }

  void spaceTogglesTheFocusedRecordOnly() {
    struct TCase {
      const char *Name;
      Qt::KeyboardModifiers Modifiers;
      int Focus; // record, -1 for none
      bool Toggles;
      bool ButtonHeld = false;
      TSortOrder Order = soDescending; // by name
    };
    const TCase Cases[] = {
        {"plain space", Qt::NoModifier, 2, true},
        {"plain space, unsorted", Qt::NoModifier, 2, true, false, soNone},
        {"plain space, ascending", Qt::NoModifier, 2, true, false, soAscending},
        {"shift", Qt::ShiftModifier, 2, false},
        {"ctrl", Qt::ControlModifier, 2, false},
        {"alt", Qt::AltModifier, 2, false},
        {"no focused record", Qt::NoModifier, -1, false},
        {"a mouse button held", Qt::NoModifier, 2, false, true},
    };
    for (const TCase &C : Cases) {
      TFixture F;
      F.Grid->SetSortOrder(cName, C.Order);
      F.Grid->SetFocusedRecord(C.Focus);
      QSignalSpy Changed(&F.Controller, &TTableCheckController::OnDataChanged);
      const std::vector<std::string> Before = F.Data.Rows();
      if (C.ButtonHeld) {
        F.Show();
        QTest::mousePress(F.View->viewport(), Qt::LeftButton, Qt::NoModifier,
                          F.CellCentre(2, cName));
      }
      QTest::keyClick(F.View.get(), Qt::Key_Space, C.Modifiers);
      if (C.ButtonHeld)
        QTest::mouseRelease(F.View->viewport(), Qt::LeftButton, Qt::NoModifier,
                            F.CellCentre(2, cName));
      const QByteArray Name(C.Name);
      QVERIFY2(F.Data.IsChecked(2) == C.Toggles, Name);
      QVERIFY2(Changed.count() == (C.Toggles ? 1 : 0), Name);
      for (int R = 0; R < F.Data.RowCount(); ++R)
        if (R != 2 || !C.Toggles)
          QVERIFY2(F.Data.Rows()[size_t(R)] == Before[size_t(R)], Name);
    }
  }

  void focusStaysOnItsRowAcrossChanges() {
    TFixture F;
    F.Grid->SetFocusedRecord(3); // Dave
    F.Data.DeleteRow(1);
    QCOMPARE(F.Grid->FocusedRecord(), 2);
    F.Data.DataChanged();
    QCOMPARE(F.Grid->FocusedRecord(), 2);
    F.Data.SetChecked(2, true);
    QCOMPARE(F.Grid->FocusedRecord(), 2);
    QCOMPARE(F.Data.GetCell(F.Grid->FocusedRecord(), 1), std::string("Dave"));
  }

  void checkAllActionsFollowTheRows() {
    TFixture F(false);
    QAction CheckAll, UnCheckAll, Old;
    F.Controller.SetActionCheckAll(&Old);
    F.Controller.SetActionCheckAll(&CheckAll);
    F.Controller.SetActionUnCheckAll(&UnCheckAll);
    QVERIFY(!CheckAll.isEnabled()); // neither table nor view
    F.Controller.SetData(&F.Data);
    QVERIFY(!CheckAll.isEnabled()); // no view
    F.Controller.SetTableView(F.View.get());
    QVERIFY(CheckAll.isEnabled());
    QVERIFY(UnCheckAll.isEnabled());
    QVERIFY(!Old.isEnabled()); // its enabling rule went with it

    QSignalSpy Changed(&F.Controller, &TTableCheckController::OnDataChanged);
    Old.trigger(); // let go of: checks nothing
    QCOMPARE(Changed.count(), 0);
    QVERIFY(!F.Data.IsChecked(0));
    CheckAll.trigger();
    QCOMPARE(Changed.count(), 1);
    for (int R = 0; R < F.Data.RowCount(); ++R)
      QVERIFY(F.Data.IsChecked(R));
    UnCheckAll.trigger();
    QCOMPARE(Changed.count(), 2);
    QVERIFY(!F.Data.IsAnyChecked());

    F.Data.Clear();
    QVERIFY(!CheckAll.isEnabled());
    QVERIFY(!UnCheckAll.isEnabled());
    // Checking all of an empty table changes and raises nothing.
    F.Controller.CheckAll();
    F.Controller.UnCheckAll();
    QCOMPARE(Changed.count(), 2);
    QCOMPARE(F.Data.RowCount(), 0);
    F.Data.SetChecked(0, false);
    QVERIFY(CheckAll.isEnabled());
    F.Controller.SetTableView(nullptr);
    QVERIFY(!CheckAll.isEnabled());
  }

  void theDropDownClosesAndPicks() {
    struct TCase {
      const char *Name;
      bool WithPopup, Open;
      std::function<void(TFixture &)> Act;
      int CloseUps, Picks;
    };
    auto Key = [](Qt::Key K) { return [K](TFixture &F) { QTest::keyClick(F.View.get(), K); }; };
    auto DoubleClickName = [](TFixture &F) { DoubleClick(*F.View, F.CellCentre(1, cName)); };
    const TCase Cases[] = {
        {"enter picks", true, true, Key(Qt::Key_Return), 1, 1},
        {"keypad enter picks", true, true, Key(Qt::Key_Enter), 1, 1},
        {"escape only closes", true, true, Key(Qt::Key_Escape), 1, 0},
        {"double click picks", true, true, DoubleClickName, 1, 1},
        {"closed drop-down", true, false, Key(Qt::Key_Return), 0, 0},
        {"no drop-down", false, false, DoubleClickName, 0, 0},
    };
    for (const TCase &C : Cases) {
      TFixture F;
      F.Show();
      TFakePopup Popup;
      Popup.Open = C.Open;
      if (C.WithPopup)
        F.Controller.SetPopupEdit(&Popup);
      QSignalSpy Picks(&F.Controller, &TTableCheckController::OnSelectRow);
      C.Act(F);
      const QByteArray Name(C.Name);
      QVERIFY2(Popup.CloseUps == C.CloseUps, Name);
      QVERIFY2(Picks.count() == C.Picks, Name);
    }
  }

  void boundGridPicture() {
    TFixture F;
    F.Data.SetCell(4, 1, "Eve");
    F.Data.SetCell(4, 3, "added after binding");
    F.View->SetPreviewColumn(cNote);
    F.View->SetPreviewVisible(true);
    F.View->SetPreviewLines(1);
    F.View->SetColumnVisible(cId, false);
    F.Grid->SetFocusedRecord(1);
    const QString File = zel::testing::GrabToPng(*F.View, QStringLiteral("TableCheckGrid"));
    QVERIFY(!File.isEmpty());
  }
};

QTEST_MAIN(TableCheckQtTest)
#include "TableCheckQtTest.moc"
