// The tree list offscreen: sibling order through the compare hook, one
// level per Right, selection order of Ctrl-clicks, hit tests, context
// menus, drops, focus by id, the expanded state across a reset, and the
// tree's stored state.
#include "widgets/TreeList.h"
#include "widgets/TreeListState.h"

#include "testing/qt/GrabWidget.h"
#include "widgets/GridValues.h"

#include <QHeaderView>
#include <QMimeData>
#include <QtTest>

using namespace zel::widgets;
using namespace zel::protocol;

namespace {

enum { cName, cStatus, cAmount, cNote };

using TKeys = QList<QPair<int, int>>; // column, TSortOrder

struct TRec {
  int Id, Parent;
  bool Group;
  const char *Name;
  int Status;
  double Amount;
};

// 1 and 2 are top-level groups; 1 holds tasks and the sub-group 6.
const TRec Recs[] = {
    {1, 0, true, "Projects", 0, 0}, {2, 0, true, "Archive", 0, 0},
    {3, 1, false, "write", 2, 10},  {4, 1, false, "bake", 1, 20},
    {5, 1, false, "answer", 3, 5},  {6, 1, true, "later", 0, 0},
    {7, 6, false, "sleep", 1, 1.5}, {8, 0, false, "loose <task>", 2, 7},
    {9, 7, false, "deep", 1, 1},
};

// Reaches the drop handler without a platform drag.
struct TProbeTree : TTreeList {
  using TTreeList::dropEvent;
  using TTreeList::TTreeList;
};

struct TFixture {
  TMemData Data;
  TDataSetTreeModel Model;
  TProbeTree *Tree = nullptr;
  QWidget Window;

  TFixture() {
    Data.AddField("ID", ftInteger);
    Data.AddField("ID_PARENT", ftInteger);
    Data.AddField("IS_GROUP", ftInteger);
    Data.AddField("NAME", ftString, 40);
    Data.AddField("STATUS", ftInteger);
    Data.AddField("AMOUNT", ftFloat);
    Data.AddField("NOTE", ftString, 80);
    Data.Open();
    for (const TRec &R : Recs) {
      Data.Append();
      Data.FieldByName("ID").SetAsInteger(R.Id);
      Data.FieldByName("ID_PARENT").SetAsInteger(R.Parent);
      Data.FieldByName("IS_GROUP").SetAsInteger(R.Group);
      Data.FieldByName("NAME").SetAsString(R.Name);
      Data.FieldByName("STATUS").SetAsInteger(R.Status);
      Data.FieldByName("AMOUNT").SetAsFloat(R.Amount);
      Data.FieldByName("NOTE").SetAsString(std::string("note of ") + R.Name);
      Data.Post();
    }
    Model.AddColumn("NAME", "Name").Width = 160;
    Model.AddColumn("STATUS", "Status").Width = 70;
    Model.AddColumn("AMOUNT", "Amount").Width = 80;
    Model.AddColumn("NOTE", "Note").Visible = false;
    Model.SetDataSet(&Data);
    Tree = new TProbeTree(&Model, &Window);
    Window.resize(460, 440);
    Tree->setGeometry(0, 0, 460, 440);
    Window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Window));
  }

  bool IsGroup(int Row) const {
    double N = 0;
    ValueToNumber(Data.FieldByName("IS_GROUP").ValueAt(Row), N);
    return N != 0;
  }

  void GroupsFirst() {
    Tree->SetCompareHook([this](const TTreeCompareArgs &A) -> std::optional<int> {
      const bool G1 = IsGroup(A.Row1), G2 = IsGroup(A.Row2);
      if (G1 != G2)
        return G1 ? -1 : 1;
      return std::nullopt;
    });
  }

  // Ids of the children of ID (0: top level) in the order shown.
  QString Children(int64_t ID) const {
    const QModelIndex P = ID ? Model.IndexOfKey(ID) : QModelIndex();
    QStringList Out;
    for (int R = 0; R < Model.rowCount(P); ++R)
      Out << QString::number(Model.KeyOf(Model.index(R, 0, P)));
    return Out.join(' ');
  }

  QPoint CellCentre(int64_t ID, int Column = 0) const {
    return Tree->visualRect(Model.IndexOfKey(ID, Column)).center();
  }
  QPoint InTree(const QPoint &ViewportPos) const {
    return Tree->viewport()->mapTo(Tree, ViewportPos);
  }
};

} // namespace

class TTreeListTest : public QObject {
  Q_OBJECT
private slots:
  void SiblingOrders_data();
  void SiblingOrders();
  void RightExpandsOneLevel();
  void CtrlClicksGiveIdsInSelectionOrder();
  void HitTests_data();
  void HitTests();
  void RightClickOnEmptySpaceHasNoNode();
  void DropReportsNodeAndModifiers();
  void FocusByIdExpandsAncestors();
  void ExpandedStateSurvivesAReset();
  void FooterAndCopy();
  void StateWithoutSectionTurnsAutoWidthOnAndPreviewOff();
  void StateRoundTrip();
  void Picture();
};

void TTreeListTest::SiblingOrders_data() {
  QTest::addColumn<TKeys>("keys");
  QTest::addColumn<QString>("top");
  QTest::addColumn<QString>("underProjects");
  QTest::newRow("no keys: dataset order") << TKeys{} << "1 2 8"
                                          << "3 4 5 6";
  QTest::newRow("name ascending") << TKeys{{cName, soAscending}} << "2 1 8"
                                  << "6 5 4 3";
  QTest::newRow("name descending") << TKeys{{cName, soDescending}} << "1 2 8"
                                   << "6 3 4 5";
  QTest::newRow("status descending") << TKeys{{cStatus, soDescending}} << "1 2 8"
                                     << "6 5 3 4";
  QTest::newRow("status ascending then amount descending")
      << TKeys{{cStatus, soAscending}, {cAmount, soDescending}} << "1 2 8"
      << "6 4 3 5";
}

void TTreeListTest::SiblingOrders() {
  QFETCH(TKeys, keys);
  QFETCH(QString, top);
  QFETCH(QString, underProjects);
  TFixture F;
  F.GroupsFirst();
  for (const auto &[Column, Order] : keys)
    F.Tree->SetSortOrder(Column, TSortOrder(Order), true);
  QCOMPARE(F.Children(0), top);
  QCOMPARE(F.Children(1), underProjects);
  QCOMPARE(F.Tree->SortIndexOf(keys.isEmpty() ? cName : keys.back().first),
           keys.isEmpty() ? -1 : int(keys.size()) - 1);
}

void TTreeListTest::RightExpandsOneLevel() {
  TFixture F;
  F.Tree->setFocus();
  F.Tree->setCurrentIndex(F.Model.IndexOfKey(1));
  QTest::keyClick(F.Tree, Qt::Key_Right);
  QVERIFY(F.Tree->isExpanded(F.Model.IndexOfKey(1)));
  QVERIFY(!F.Tree->isExpanded(F.Model.IndexOfKey(6)));
  QVERIFY(!F.Tree->isExpanded(F.Model.IndexOfKey(7)));
  QTest::keyClick(F.Tree, Qt::Key_Left);
  QVERIFY(!F.Tree->isExpanded(F.Model.IndexOfKey(1)));
  QCOMPARE(F.Tree->FocusedID(), 1);
}

void TTreeListTest::CtrlClicksGiveIdsInSelectionOrder() {
  TFixture F;
  F.Tree->FullExpand();
  QTest::mouseClick(F.Tree->viewport(), Qt::LeftButton, {}, F.CellCentre(5));
  QTest::mouseClick(F.Tree->viewport(), Qt::LeftButton, Qt::ControlModifier, F.CellCentre(8));
  QTest::mouseClick(F.Tree->viewport(), Qt::LeftButton, Qt::ControlModifier, F.CellCentre(3, 1));
  QCOMPARE(F.Tree->GetSelectedIDs(), (std::vector<int64_t>{5, 8, 3}));
  QTest::mouseClick(F.Tree->viewport(), Qt::LeftButton, Qt::ControlModifier, F.CellCentre(8));
  QTest::mouseClick(F.Tree->viewport(), Qt::LeftButton, Qt::ControlModifier, F.CellCentre(7));
  QCOMPARE(F.Tree->GetSelectedIDs(), (std::vector<int64_t>{5, 3, 7}));
  QCOMPARE(F.Tree->SelectionText(), QString("answer\t3\t5\nwrite\t2\t10\nsleep\t1\t1.5"));
}

void TTreeListTest::HitTests_data() {
  QTest::addColumn<QString>("where");
  QTest::addColumn<int>("kind");
  QTest::addColumn<int>("id");
  QTest::addColumn<int>("column");
  QTest::newRow("header") << "header" << int(TTreeHitKind::htHeader) << -1 << int(cStatus);
  QTest::newRow("cell") << "cell" << int(TTreeHitKind::htNode) << 4 << int(cAmount);
  QTest::newRow("preview") << "preview" << int(TTreeHitKind::htPreview) << 4 << int(cName);
  QTest::newRow("expand button") << "button" << int(TTreeHitKind::htExpandButton) << 6
                                 << int(cName);
  QTest::newRow("leaf's indent") << "leaf indent" << int(TTreeHitKind::htNode) << 8 << int(cName);
  QTest::newRow("below the nodes") << "empty" << int(TTreeHitKind::htNone) << -1 << -1;
}

void TTreeListTest::HitTests() {
  QFETCH(QString, where);
  QFETCH(int, kind);
  QFETCH(int, id);
  QFETCH(int, column);
  TFixture F;
  F.Tree->SetPreviewColumn(cNote);
  F.Tree->SetPreviewVisible(true);
  F.Tree->expand(F.Model.IndexOfKey(1));
  QApplication::processEvents();
  QPoint P;
  if (where == "header") {
    const QHeaderView *H = F.Tree->header();
    P = H->mapTo(F.Tree, QPoint(H->sectionViewportPosition(cStatus) + 5, H->height() / 2));
  } else if (where == "cell") {
    const QRect R = F.Tree->visualRect(F.Model.IndexOfKey(4, cAmount));
    P = F.InTree({R.center().x(), R.top() + 3});
  } else if (where == "preview") {
    const QRect R = F.Tree->visualRect(F.Model.IndexOfKey(4, cName));
    P = F.InTree({R.center().x(), R.bottom() - 2});
  } else if (where == "button") {
    const QRect R = F.Tree->visualRect(F.Model.IndexOfKey(6));
    P = F.InTree({R.left() - F.Tree->indentation() / 2, R.top() + 5});
  } else if (where == "leaf indent") {
    const QRect R = F.Tree->visualRect(F.Model.IndexOfKey(8));
    P = F.InTree({R.left() - F.Tree->indentation() / 2, R.top() + 5});
  } else {
    P = F.InTree({10, F.Tree->viewport()->height() - 5});
  }
  const TTreeHitInfo Hit = F.Tree->HitTest(P);
  QCOMPARE(int(Hit.Kind), kind);
  QCOMPARE(Hit.ID, int64_t(id));
  QCOMPARE(Hit.Column, column);
}

void TTreeListTest::RightClickOnEmptySpaceHasNoNode() {
  TFixture F;
  QList<TTreeHitInfo> Hits;
  QObject::connect(F.Tree, &TTreeList::ContextMenuRequested,
                   [&](const TTreeHitInfo &H, const QPoint &) { Hits << H; });
  for (const QPoint &VP : {QPoint(10, F.Tree->viewport()->height() - 5), F.CellCentre(2)}) {
    QContextMenuEvent E(QContextMenuEvent::Mouse, VP, F.Tree->viewport()->mapToGlobal(VP));
    QApplication::sendEvent(F.Tree->viewport(), &E);
  }
  QCOMPARE(Hits.size(), 2);
  QVERIFY(!Hits[0].IsNode());
  QCOMPARE(Hits[0].ID, -1);
  QVERIFY(Hits[1].IsNode());
  QCOMPARE(Hits[1].ID, 2);
}

void TTreeListTest::DropReportsNodeAndModifiers() {
  TFixture F;
  TTreeHitInfo Target;
  Qt::KeyboardModifiers Mods;
  QByteArray Payload;
  QObject::connect(F.Tree, &TTreeList::NodeDropped,
                   [&](const TTreeHitInfo &H, const QMimeData *D, Qt::KeyboardModifiers M) {
                     Target = H;
                     Mods = M;
                     Payload = D->data("application/x-zel-ids");
                   });
  QMimeData Data;
  Data.setData("application/x-zel-ids", "3,4");
  QDropEvent Drop(QPointF(F.CellCentre(2)), Qt::CopyAction | Qt::MoveAction, &Data, Qt::LeftButton,
                  Qt::ControlModifier);
  F.Tree->dropEvent(&Drop);
  QCOMPARE(int(Target.Kind), int(TTreeHitKind::htNode));
  QCOMPARE(Target.ID, 2);
  QVERIFY(Mods & Qt::ControlModifier);
  QCOMPARE(Payload, QByteArray("3,4"));
}

void TTreeListTest::FocusByIdExpandsAncestors() {
  TFixture F;
  QVERIFY(!F.Tree->SetFocusedID(404));
  QVERIFY(F.Tree->SetFocusedID(9));
  QCOMPARE(F.Tree->FocusedID(), 9);
  for (int Ancestor : {1, 6, 7})
    QVERIFY(F.Tree->isExpanded(F.Model.IndexOfKey(Ancestor)));
  QCOMPARE(F.Tree->GetSelectedIDs(), std::vector<int64_t>{9});
}

void TTreeListTest::ExpandedStateSurvivesAReset() {
  TFixture F;
  F.Tree->expand(F.Model.IndexOfKey(1));
  F.Tree->expand(F.Model.IndexOfKey(6));
  F.Data.DisableControls();
  F.Data.EnableControls(); // one reset
  QVERIFY(F.Tree->isExpanded(F.Model.IndexOfKey(1)));
  QVERIFY(F.Tree->isExpanded(F.Model.IndexOfKey(6)));
  QVERIFY(!F.Tree->isExpanded(F.Model.IndexOfKey(7)));
  F.Tree->FullCollapse();
  F.Data.DisableControls();
  F.Data.EnableControls();
  QVERIFY(!F.Tree->isExpanded(F.Model.IndexOfKey(1)));
}

void TTreeListTest::FooterAndCopy() {
  TFixture F;
  F.Tree->FooterSummaries() = {{cAmount, skSum, "0.0", spFooter, {}},
                               {cName, skCount, "", spFooter, {}}};
  F.Tree->SetFooterVisible(true);
  F.Tree->SummariesChanged();
  QCOMPARE(F.Tree->FooterText(cAmount), QString("44.5"));
  QCOMPARE(F.Tree->FooterText(cName), QString("9"));
  QCOMPARE(F.Tree->FooterText(cStatus), QString());
  // Edits update the footer.
  QVERIFY(F.Data.Locate("ID", TFieldValue(int64_t(3))));
  F.Data.Edit();
  F.Data.FieldByName("AMOUNT").SetAsFloat(20);
  F.Data.Post();
  QCOMPARE(F.Tree->FooterText(cAmount), QString("54.5"));
}

void TTreeListTest::StateWithoutSectionTurnsAutoWidthOnAndPreviewOff() {
  TFixture F;
  F.Tree->SetColumnAutoWidth(false);
  F.Tree->SetPreviewColumn(cNote);
  F.Tree->SetPreviewVisible(true);
  F.Tree->setColumnWidth(cStatus, 55);
  TTreeListState::FromText("").Apply(*F.Tree);
  QVERIFY(F.Tree->ColumnAutoWidth());
  QVERIFY(!F.Tree->PreviewVisible());
  QVERIFY(F.Tree->ColumnVisible(cStatus));
}

void TTreeListTest::StateRoundTrip() {
  QString Text;
  {
    TFixture F;
    F.Tree->SetColumnAutoWidth(false);
    F.Tree->SetSortOrder(cStatus, soDescending);
    F.Tree->SetSortOrder(cName, soAscending, true);
    F.Tree->SetColumnWidth(cAmount, 123);
    F.Tree->SetColumnVisible(cAmount, false);
    F.Tree->MoveColumn(cStatus, 0);
    TTreeListState S;
    S.Store(*F.Tree);
    Text = S.ToText();
  }
  TFixture G;
  // Hidden from customisation: keeps its width, still gets its sorting.
  G.Model.Columns().Column(cStatus).HiddenFromCustomisation = true;
  TTreeListState::FromText(Text + "garbage line\n[Column/GONE]\nWidth=9\n").Apply(*G.Tree);
  QVERIFY(!G.Tree->ColumnAutoWidth());
  QCOMPARE(G.Tree->SortKeys().size(), size_t(2));
  QCOMPARE(G.Tree->SortKeys()[0].Column, int(cStatus));
  QCOMPARE(G.Tree->SortKeys()[0].Order, soDescending);
  QCOMPARE(G.Tree->SortKeys()[1].Column, int(cName));
  QCOMPARE(G.Tree->ColumnWidth(cAmount), 123);
  QVERIFY(!G.Tree->ColumnVisible(cAmount));
  QCOMPARE(G.Tree->columnWidth(cStatus), 70);
  QCOMPARE(G.Tree->ColumnPosition(cName), 1);
  QCOMPARE(G.Children(1), QString("5 3 4 6"));
}

void TTreeListTest::Picture() {
  TFixture F;
  F.GroupsFirst();
  F.Tree->SetSortOrder(cName, soAscending);
  F.Tree->SetStateImageHook([&F](int Row) {
    return F.Tree->style()->standardIcon(F.IsGroup(Row) ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
  });
  F.Tree->SetDrawCellHook([](QPainter &, TTreeDrawCell &C, bool &) {
    if (C.Column == cStatus && C.Text == "3") {
      C.TextColor = Qt::red;
      C.Bold = true;
    }
  });
  F.Tree->SetPreviewColumn(cNote);
  F.Tree->SetPreviewVisible(true);
  F.Tree->FooterSummaries() = {{cAmount, skSum, "0.00", spFooter, {}}};
  F.Tree->SetFooterVisible(true);
  F.Tree->FullExpand();
  F.Tree->SetFocusedID(4);
  QVERIFY(!zel::testing::GrabToPng(F.Window, "TreeList").isEmpty());
}

QTEST_MAIN(TTreeListTest)
#include "TreeListQtTest.moc"
