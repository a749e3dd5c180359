#include "widgets/TreeListState.h"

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

namespace {

void Put(QStringList &Out, const QString &Key, const std::optional<int> &V) {
  if (V)
    Out << QStringLiteral("%1=%2").arg(Key).arg(*V);
}

void Put(QStringList &Out, const QString &Key, const std::optional<bool> &V) {
  if (V)
    Out << QStringLiteral("%1=%2").arg(Key, *V ? QStringLiteral("Y") : QStringLiteral("N"));
}

std::optional<bool> ReadBool(const QString &V) {
  if (V == u"Y")
    return true;
  if (V == u"N")
    return false;
  return std::nullopt;
}

std::optional<int> ReadInt(const QString &V) {
  bool Ok = false;
  const int N = V.toInt(&Ok);
  return Ok ? std::optional<int>(N) : std::nullopt;
}

} // namespace

QString TTreeListState::ToText() const {
  QStringList Out;
  Out << QStringLiteral("[View]");
  Put(Out, QStringLiteral("ColumnAutoWidth"), ColumnAutoWidth);
  Put(Out, QStringLiteral("Preview"), Preview);
  for (const TTreeColumnState &C : Columns) {
    Out << QStringLiteral("[Column/%1]").arg(C.FieldName);
    Put(Out, QStringLiteral("Width"), C.Width);
    Put(Out, QStringLiteral("Visible"), C.Visible);
    Put(Out, QStringLiteral("Index"), C.Index);
    Put(Out, QStringLiteral("SortIndex"), C.SortIndex);
    Put(Out, QStringLiteral("SortOrder"), C.SortOrder);
  }
  return Out.join(u'\n') + u'\n';
}

TTreeListState TTreeListState::FromText(const QString &Text) {
  TTreeListState S;
  QString Section;
  TTreeColumnState *Column = nullptr;
  for (const QString &Raw : Text.split(u'\n')) {
    const QString Line = Raw.trimmed();
    if (Line.isEmpty())
      continue;
    if (Line.startsWith(u'[') && Line.endsWith(u']')) {
      Section = Line.mid(1, Line.size() - 2);
      Column = nullptr;
      if (Section.startsWith(QStringLiteral("Column/"))) {
        S.Columns.push_back({});
        Column = &S.Columns.back();
        Column->FieldName = Section.mid(7);
      }
      continue;
    }
    const qsizetype Eq = Line.indexOf(u'=');
    if (Eq <= 0)
      continue;
    const QString Key = Line.left(Eq), Value = Line.mid(Eq + 1);
    if (Section == u"View") {
      if (Key == u"ColumnAutoWidth")
        S.ColumnAutoWidth = ReadBool(Value);
      else if (Key == u"Preview")
        S.Preview = ReadBool(Value);
    } else if (Column) {
      if (Key == u"Width")
        Column->Width = ReadInt(Value);
      else if (Key == u"Visible")
        Column->Visible = ReadBool(Value);
      else if (Key == u"Index")
        Column->Index = ReadInt(Value);
      else if (Key == u"SortIndex")
        Column->SortIndex = ReadInt(Value);
      else if (Key == u"SortOrder")
        Column->SortOrder = ReadInt(Value);
    }
  }
  return S;
}

} // namespace zel::widgets
