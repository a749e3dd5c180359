#include "widgets/GridMenus.h"

#include <QActionGroup>

namespace zel::widgets {

// --- base ---

TGridPopupMenu::TGridPopupMenu(TGridView *View) : QMenu(View), FView(View) {}

void TGridPopupMenu::Prepare(const TGridHitInfo &Hit) {
  FHit = Hit;
  if (!FBuilt) {
    CreateItems();
    FBuilt = true;
  }
  UpdateItems();
}

void TGridPopupMenu::Popup(const TGridHitInfo &Hit, const QPoint &GlobalPos) {
  Prepare(Hit);
  popup(GlobalPos);
}

QAction *TGridPopupMenu::Item(const QString &Name) const {
  for (QAction *A : actions())
    if (A->objectName() == Name)
      return A;
  return nullptr;
}

QAction *TGridPopupMenu::AddItem(const QString &Name, const QString &Text,
                                 std::function<void()> Run, bool Checkable) {
  QAction *A = addAction(Text);
  A->setObjectName(Name);
  A->setCheckable(Checkable);
  connect(A, &QAction::triggered, this, [Run = std::move(Run)] { Run(); });
  return A;
}

// --- header ---

void TGridHeaderMenu::CreateItems() {
  setAccessibleName(tr("Column header menu"));
  TGridDataController *C = FView->Controller();
  AddItem(
      "SortAscending", tr("Sort Ascending"),
      [this, C] { C->SetSortOrder(FHit.Column, soAscending); }, true);
  AddItem(
      "SortDescending", tr("Sort Descending"),
      [this, C] { C->SetSortOrder(FHit.Column, soDescending); }, true);
  AddItem("ClearSorting", tr("Clear Sorting"),
          [this, C] { C->SetSortOrder(FHit.Column, soNone, true); });
  addSeparator();
  AddItem(
      "GroupByThisField", tr("Group By This Field"),
      [this, C] {
        C->SetGroupIndex(FHit.Column, C->GroupIndexOf(FHit.Column) >= 0 ? -1 : 1 << 20);
      },
      true);
  AddItem(
      "GroupByBox", tr("Group By Box"),
      [this] { FView->SetGroupByBoxVisible(!FView->GroupByBoxVisible()); }, true);
  addSeparator();
  AddItem("RemoveThisColumn", tr("Remove This Column"),
          [this] { FView->SetColumnVisible(FHit.Column, false); });
  AddItem("FieldChooser", tr("Field Chooser"), [this] {
    TGridColumnChooser *Chooser = FView->ColumnChooser();
    Chooser->Refresh();
    Chooser->show();
    Chooser->raise();
  });
  addSeparator();
  AddItem("BestFit", tr("Best Fit"), [this] { FView->BestFit(FHit.Column); });
  AddItem("BestFitAll", tr("Best Fit (all columns)"), [this] { FView->BestFitAll(); });
  addSeparator();
  AddItem(
      "Footer", tr("Footer"), [this] { FView->SetFooterVisible(!FView->FooterVisible()); }, true);
  AddItem(
      "GroupFooters", tr("Group Footers"),
      [C] {
        C->SetGroupFooters(C->GroupFooters() == gfInvisible ? gfVisibleWhenExpanded : gfInvisible);
      },
      true);
}

void TGridHeaderMenu::UpdateItems() {
  const TGridDataController *C = FView->Controller();
  const bool Column = FHit.Column >= 0;
  const TSortOrder S = Column ? C->SortOrderOf(FHit.Column) : soNone;
  const bool Locked = Column && FView->Model()->Column(FHit.Column).HiddenFromCustomisation;
  for (QAction *A : actions())
    if (!A->isSeparator())
      A->setEnabled(Column);
  Item("SortAscending")->setChecked(S == soAscending);
  Item("SortDescending")->setChecked(S == soDescending);
  Item("ClearSorting")->setEnabled(S != soNone);
  const bool Grouped = Column && C->GroupIndexOf(FHit.Column) >= 0;
  Item("GroupByThisField")->setChecked(Grouped);
  Item("GroupByThisField")->setEnabled(Column && !Locked);
  Item("GroupByBox")->setEnabled(true);
  Item("GroupByBox")->setChecked(FView->GroupByBoxVisible());
  Item("RemoveThisColumn")->setEnabled(Column && !Locked);
  Item("FieldChooser")->setEnabled(true);
  Item("BestFitAll")->setEnabled(true);
  Item("Footer")->setEnabled(true);
  Item("Footer")->setChecked(FView->FooterVisible());
  Item("GroupFooters")->setEnabled(true);
  Item("GroupFooters")->setChecked(C->GroupFooters() != gfInvisible);
}

// --- footer ---

namespace {
struct TKindItem {
  TSummaryKind Kind;
  const char *Name;
  const char *Text;
};
const TKindItem KindItems[] = {
    {skNone, "None", QT_TRANSLATE_NOOP("zel::widgets::TGridFooterMenu", "None")},
    {skSum, "Sum", QT_TRANSLATE_NOOP("zel::widgets::TGridFooterMenu", "Sum")},
    {skMin, "Min", QT_TRANSLATE_NOOP("zel::widgets::TGridFooterMenu", "Min")},
    {skMax, "Max", QT_TRANSLATE_NOOP("zel::widgets::TGridFooterMenu", "Max")},
    {skCount, "Count", QT_TRANSLATE_NOOP("zel::widgets::TGridFooterMenu", "Count")},
    {skAverage, "Average", QT_TRANSLATE_NOOP("zel::widgets::TGridFooterMenu", "Average")},
};

// The summary list a footer hit edits and the index of its item for the
// column, -1 when none.
std::vector<TSummaryItem> &ListFor(TGridDataController &C, const TGridHitInfo &Hit) {
  return Hit.Kind == TGridHitKind::htGroupFooterCell ? C.DefaultSummaries() : C.FooterSummaries();
}

int ItemFor(TGridDataController &C, const TGridHitInfo &Hit) {
  const std::vector<TSummaryItem> &L = ListFor(C, Hit);
  for (size_t I = 0; I < L.size(); ++I)
    if (L[I].Column == Hit.Column &&
        (Hit.Kind != TGridHitKind::htGroupFooterCell || L[I].Position == spFooter))
      return int(I);
  return -1;
}
} // namespace

void TGridFooterMenu::CreateItems() {
  setAccessibleName(tr("Footer menu"));
  auto *Group = new QActionGroup(this);
  for (const TKindItem &K : KindItems) {
    const TSummaryKind Kind = K.Kind;
    Group->addAction(AddItem(
        K.Name, tr(K.Text), [this, Kind] { SetKind(Kind); }, true));
  }
}

void TGridFooterMenu::UpdateItems() {
  TGridDataController &C = *FView->Controller();
  const int Index = FHit.Column >= 0 ? ItemFor(C, FHit) : -1;
  const std::vector<TSummaryItem> &L = ListFor(C, FHit);
  const TSummaryKind Current = Index >= 0 ? L[size_t(Index)].Kind : skNone;
  for (const TKindItem &K : KindItems) {
    QAction *A = Item(K.Name);
    A->setEnabled(FHit.Column >= 0);
    A->setChecked(K.Kind == Current);
    QString Text = tr(K.Text);
    if (K.Kind != skNone && FHit.Column >= 0) {
      // What the kind gives now, in the item's format (else the column's).
      TSummaryItem Probe;
      Probe.Column = FHit.Column;
      Probe.Kind = K.Kind;
      Probe.Format =
          Index >= 0 ? L[size_t(Index)].Format : FView->Model()->Column(FHit.Column).DisplayFormat;
      if (K.Kind == skCount)
        Probe.Format.clear();
      const protocol::TFieldValue V = C.ComputeSummary(FHit.Column, K.Kind);
      const QString Value = C.SummaryText(Probe, V);
      if (!Value.isEmpty())
        Text += QStringLiteral(": ") + Value;
      // Sums and averages only of numbers.
      if ((K.Kind == skSum || K.Kind == skAverage) && protocol::VarIsNull(V))
        A->setEnabled(false);
    }
    Text.replace(u'&', QStringLiteral("&&"));
    A->setText(Text);
  }
}

void TGridFooterMenu::SetKind(TSummaryKind Kind) {
  TGridDataController &C = *FView->Controller();
  if (FHit.Column < 0)
    return;
  std::vector<TSummaryItem> &L = ListFor(C, FHit);
  const int Index = ItemFor(C, FHit);
  if (Kind == skNone) {
    if (Index >= 0)
      L.erase(L.begin() + Index);
  } else if (Index >= 0) {
    L[size_t(Index)].Kind = Kind;
  } else {
    TSummaryItem S;
    S.Column = FHit.Column;
    S.Kind = Kind;
    S.Position = FHit.Kind == TGridHitKind::htGroupFooterCell ? spFooter : spGroup;
    S.Format = Kind == skCount ? QString() : FView->Model()->Column(FHit.Column).DisplayFormat;
    L.push_back(S);
  }
  C.SummariesChanged();
  FView->viewport()->update();
}

// --- group row ---

void TGridGroupRowMenu::CreateItems() {
  setAccessibleName(tr("Group row menu"));
  TGridDataController *C = FView->Controller();
  AddItem("FullExpand", tr("Full Expand"), [C] { C->FullExpand(); });
  AddItem("FullCollapse", tr("Full Collapse"), [C] { C->FullCollapse(); });
  addSeparator();
  AddItem("Ungroup", tr("Ungroup"), [this, C] {
    if (FHit.Group >= 0 && FHit.Group < int(C->Groups().size()))
      C->SetGroupIndex(C->Groups()[size_t(FHit.Group)].Column, -1);
  });
  AddItem("ClearGrouping", tr("Clear Grouping"), [C] { C->ClearGrouping(); });
  addSeparator();
  AddItem(
      "GroupByBox", tr("Group By Box"),
      [this] { FView->SetGroupByBoxVisible(!FView->GroupByBoxVisible()); }, true);
}

void TGridGroupRowMenu::UpdateItems() {
  const TGridDataController *C = FView->Controller();
  const bool Grouped = !C->GroupColumns().empty();
  Item("FullExpand")->setEnabled(Grouped && !C->AlwaysExpanded());
  Item("FullCollapse")->setEnabled(Grouped && !C->AlwaysExpanded());
  Item("Ungroup")->setEnabled(FHit.Group >= 0);
  if (FHit.Group >= 0 && FHit.Group < int(C->Groups().size())) {
    QString Caption = FView->Model()->Column(C->Groups()[size_t(FHit.Group)].Column).Caption;
    Caption.replace(u'&', QStringLiteral("&&"));
    Item("Ungroup")->setText(tr("Ungroup \"%1\"").arg(Caption));
  } else {
    Item("Ungroup")->setText(tr("Ungroup"));
  }
  Item("ClearGrouping")->setEnabled(Grouped);
  Item("GroupByBox")->setChecked(FView->GroupByBoxVisible());
}

// --- column chooser ---

TGridColumnChooser::TGridColumnChooser(TGridView *View) : QListWidget(View), FView(View) {
  setWindowFlags(Qt::Tool);
  setWindowTitle(tr("Customize"));
  setAccessibleName(tr("Column chooser"));
  connect(this, &QListWidget::itemChanged, this, [this](QListWidgetItem *Item) {
    if (FFilling)
      return;
    const int Column = FColumns.at(size_t(row(Item)));
    FView->SetColumnVisible(Column, Item->checkState() == Qt::Checked);
  });
  connect(View, &TGridView::ColumnsChanged, this, [this] {
    if (isVisible() && !FFilling)
      Refresh();
  });
}

void TGridColumnChooser::Refresh() {
  FFilling = true;
  clear();
  FColumns.clear();
  for (const int C : FView->ColumnOrder()) {
    const TDataColumn &Col = FView->Model()->Column(C);
    if (Col.HiddenFromCustomisation)
      continue;
    auto *Item = new QListWidgetItem(Col.Caption, this);
    Item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    Item->setCheckState(Col.Visible ? Qt::Checked : Qt::Unchecked);
    FColumns.push_back(C);
  }
  FFilling = false;
}

} // namespace zel::widgets
