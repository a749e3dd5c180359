#include "widgets/TreeListState.h"
#include "widgets/StateText.h"

#include <QHeaderView>

#include <algorithm>
#include <map>

namespace zel::widgets {

void TTreeListState::Store(const TTreeList &Tree) {
  ColumnAutoWidth = Tree.ColumnAutoWidth();
  Preview = Tree.PreviewOption();
  Columns.clear();
  const TDataSetTableModel &Cols = Tree.TreeModel()->Columns();
  for (int C = 0; C < Cols.ColumnCount(); ++C) {
    TTreeColumnState S;
    S.FieldName = Cols.Column(C).FieldName;
    S.Width = Tree.ColumnWidth(C);
    S.Visible = Tree.ColumnVisible(C);
    S.Index = Tree.ColumnPosition(C);
    S.SortIndex = Tree.SortIndexOf(C);
    S.SortOrder = Tree.SortOrderOf(C);
    Columns.push_back(S);
  }
}

const TTreeColumnState *TTreeListState::FindColumn(const QString &FieldName) const {
  for (const TTreeColumnState &C : Columns)
    if (C.FieldName.compare(FieldName, Qt::CaseInsensitive) == 0)
      return &C;
  return nullptr;
}

void TTreeListState::Apply(TTreeList &Tree) const {
  Tree.BeginUpdate();
  Tree.SetColumnAutoWidth(ColumnAutoWidth.value_or(true));
  Tree.SetPreviewVisible(Preview.value_or(false));
  const TDataSetTableModel &Cols = Tree.TreeModel()->Columns();
  std::multimap<int, int> Places, Sorted; // value -> column
  for (int C = 0; C < Cols.ColumnCount(); ++C) {
    const TDataColumn &Col = Cols.Column(C);
    const TTreeColumnState *S = FindColumn(Col.FieldName);
    if (!S)
      continue;
    if (!Col.HiddenFromCustomisation) {
      if (S->Visible)
        Tree.SetColumnVisible(C, *S->Visible);
      if (S->Width)
        Tree.SetColumnWidth(C, *S->Width);
      if (S->Index.value_or(-1) >= 0)
        Places.emplace(*S->Index, C);
    }
    if (S->SortOrder && *S->SortOrder >= soNone && *S->SortOrder <= soDescending)
      Tree.SetSortOrder(C, TSortOrder(*S->SortOrder), true);
    if (S->SortIndex.value_or(-1) >= 0)
      Sorted.emplace(*S->SortIndex, C);
  }
  for (const auto &[Place, C] : Places)
    Tree.MoveColumn(C, Place);
  if (!Sorted.empty()) {
    std::vector<std::pair<int, TSortOrder>> Orders;
    for (const auto &[Index, C] : Sorted)
      Orders.emplace_back(C, Tree.SortOrderOf(C));
    Tree.ClearSorting();
    for (const auto &[C, Order] : Orders)
      if (Order != soNone)
        Tree.SetSortOrder(C, Order, true);
  }
  Tree.EndUpdate();
}

QString TTreeListState::ToText() const {
  QStringList Out;
  Out << QStringLiteral("[View]");
  PutStateValue(Out, QStringLiteral("ColumnAutoWidth"), ColumnAutoWidth);
  PutStateValue(Out, QStringLiteral("Preview"), Preview);
  for (const TTreeColumnState &C : Columns) {
    Out << QStringLiteral("[Column/%1]").arg(C.FieldName);
    PutStateValue(Out, QStringLiteral("Width"), C.Width);
    PutStateValue(Out, QStringLiteral("Visible"), C.Visible);
    PutStateValue(Out, QStringLiteral("Index"), C.Index);
    PutStateValue(Out, QStringLiteral("SortIndex"), C.SortIndex);
    PutStateValue(Out, QStringLiteral("SortOrder"), C.SortOrder);
  }
  return Out.join(u'\n') + u'\n';
}

TTreeListState TTreeListState::FromText(const QString &Text) {
  TTreeListState S;
  QString Section;
  TTreeColumnState *Column = nullptr;
  ReadStateText(
      Text,
      [&](const QString &SectionName) {
        Section = SectionName;
        Column = nullptr;
        if (Section.startsWith(QStringLiteral("Column/"))) {
          S.Columns.push_back({});
          Column = &S.Columns.back();
          Column->FieldName = Section.mid(7);
        }
      },
      [&](const QString &Key, const QString &Value) {
        if (Section == u"View") {
          if (Key == u"ColumnAutoWidth")
            S.ColumnAutoWidth = ReadStateBool(Value);
          else if (Key == u"Preview")
            S.Preview = ReadStateBool(Value);
        } else if (Column) {
          if (Key == u"Width")
            Column->Width = ReadStateInt(Value);
          else if (Key == u"Visible")
            Column->Visible = ReadStateBool(Value);
          else if (Key == u"Index")
            Column->Index = ReadStateInt(Value);
          else if (Key == u"SortIndex")
            Column->SortIndex = ReadStateInt(Value);
          else if (Key == u"SortOrder")
            Column->SortOrder = ReadStateInt(Value);
        }
      });
  return S;
}

} // namespace zel::widgets
