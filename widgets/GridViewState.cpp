#include "widgets/GridViewState.h"
#include "widgets/StateText.h"

#include <QStringList>

#include <algorithm>
#include <map>

namespace zel::widgets {

namespace {

std::vector<TGridSummaryState> StoreSummaries(const TDataSetTableModel &Model,
                                              const std::vector<TSummaryItem> &Items) {
  std::vector<TGridSummaryState> Out;
  for (const TSummaryItem &I : Items) {
    TGridSummaryState S;
    S.Column = I.Column;
    if (I.Column >= 0 && I.Column < Model.ColumnCount())
      S.FieldName = Model.Column(I.Column).FieldName;
    S.Format = I.Format;
    S.Kind = I.Kind;
    S.Position = I.Position;
    Out.push_back(S);
  }
  return Out;
}

void ApplySummaries(const TDataSetTableModel &Model, const std::vector<TGridSummaryState> &States,
                    std::vector<TSummaryItem> &Items) {
  Items.clear();
  for (const TGridSummaryState &S : States) {
    if (S.Column < 0 || S.Column >= Model.ColumnCount())
      continue; // its column is gone
    TSummaryItem I;
    I.Column = S.Column;
    I.Format = S.Format;
    I.Kind = TSummaryKind(std::clamp(S.Kind, 0, int(skAverage)));
    I.Position = S.Position == spFooter ? spFooter : spGroup;
    Items.push_back(I);
  }
}

} // namespace

void TGridViewState::Store(const TGridView &View) {
  const TGridDataController &C = *View.Controller();
  const TDataSetTableModel &M = *View.Model();
  ColumnAutoWidth = View.ColumnAutoWidth();
  Footer = View.FooterVisible();
  GroupFooters = int(C.GroupFooters());
  GroupByBox = View.GroupByBoxVisible();
  Preview = View.PreviewVisible();
  Columns.clear();
  for (const int Col : View.ColumnOrder()) {
    const TDataColumn &D = M.Column(Col);
    TGridColumnState S;
    S.FieldName = D.FieldName;
    S.Visible = D.Visible;
    S.Index = View.ColumnPosition(Col);
    S.Width = D.Width;
    S.SortIndex = C.SortIndexOf(Col);
    S.SortOrder = int(C.SortOrderOf(Col));
    S.GroupIndex = C.GroupIndexOf(Col);
    Columns.push_back(S);
  }
  DefaultSummaries = StoreSummaries(M, C.DefaultSummaries());
  FooterSummaries = StoreSummaries(M, C.FooterSummaries());
}

const TGridColumnState *TGridViewState::FindColumn(const QString &FieldName) const {
  for (const TGridColumnState &S : Columns)
    if (S.FieldName.compare(FieldName, Qt::CaseInsensitive) == 0)
      return &S;
  return nullptr;
}

void TGridViewState::Apply(TGridView &View) const {
  TGridDataController &C = *View.Controller();
  TDataSetTableModel &M = *View.Model();
  View.BeginUpdate();
  if (ColumnAutoWidth)
    View.SetColumnAutoWidth(*ColumnAutoWidth);
  if (Footer)
    View.SetFooterVisible(*Footer);
  if (GroupFooters)
    C.SetGroupFooters(TGroupFootersMode(std::clamp(*GroupFooters, 0, 2)));
  if (GroupByBox)
    View.SetGroupByBoxVisible(*GroupByBox);
  if (Preview)
    View.SetPreviewVisible(*Preview);

  // Places, one move after the other in the order before the Apply.
  const std::vector<int> Before = View.ColumnOrder();
  for (size_t P = 0; P < Before.size(); ++P) {
    const TGridColumnState *S = FindColumn(M.Column(Before[P]).FieldName);
    View.MoveColumn(Before[P], S && S->Index ? *S->Index : int(P));
  }

  // Per column in the new order: sorting cleared, width, grouping and
  // visibility taken unless hidden from customisation.
  std::multimap<int, int> Sorted;          // sort index -> column
  std::vector<std::pair<int, int>> Groups; // group index -> column, in column order
  const std::vector<int> Order = View.ColumnOrder();
  for (const int Col : Order) {
    const TGridColumnState *S = FindColumn(M.Column(Col).FieldName);
    const int SortIndex = S && S->SortIndex ? *S->SortIndex : -1;
    if (SortIndex >= 0)
      Sorted.emplace(SortIndex, Col);
    int GroupIndex = C.GroupIndexOf(Col);
    if (S && !M.Column(Col).HiddenFromCustomisation) {
      if (S->Width)
        View.SetColumnWidth(Col, *S->Width);
      if (S->Visible)
        View.SetColumnVisible(Col, *S->Visible);
      if (S->GroupIndex)
        GroupIndex = *S->GroupIndex;
    }
    if (GroupIndex >= 0)
      Groups.emplace_back(GroupIndex, Col);
  }
  C.ClearSorting();
  std::stable_sort(Groups.begin(), Groups.end(),
                   [](const auto &A, const auto &B) { return A.first < B.first; });
  C.ClearGrouping();
  for (const auto &[Index, Col] : Groups)
    C.SetGroupIndex(Col, int(C.GroupColumns().size()));
  // Every remembered sort index in ascending order, gaps included (a gap
  // left by a column that has gone must not drop the keys after it).
  for (const auto &[Index, Col] : Sorted) {
    const TGridColumnState *S = FindColumn(M.Column(Col).FieldName);
    const int Order = S && S->SortOrder ? *S->SortOrder : soNone;
    if (Order == soAscending || Order == soDescending)
      C.SetSortOrder(Col, TSortOrder(Order), true);
  }

  if (DefaultSummaries)
    ApplySummaries(M, *DefaultSummaries, C.DefaultSummaries());
  if (FooterSummaries)
    ApplySummaries(M, *FooterSummaries, C.FooterSummaries());
  if (DefaultSummaries || FooterSummaries)
    C.SummariesChanged();
  View.EndUpdate();
}

// --- text form ---

namespace {

void PutSummaries(QStringList &Out, const QString &Name,
                  const std::optional<std::vector<TGridSummaryState>> &List) {
  if (!List)
    return;
  Out << QStringLiteral("[%1]").arg(Name) << QStringLiteral("Count=%1").arg(List->size());
  for (size_t I = 0; I < List->size(); ++I) {
    const TGridSummaryState &S = (*List)[I];
    Out << QStringLiteral("[%1/%2]").arg(Name).arg(I) << QStringLiteral("Column=%1").arg(S.Column)
        << QStringLiteral("FieldName=") + S.FieldName << QStringLiteral("Format=") + S.Format
        << QStringLiteral("Kind=%1").arg(S.Kind) << QStringLiteral("Position=%1").arg(S.Position);
  }
}

} // namespace

QString TGridViewState::ToText() const {
  QStringList Out;
  Out << QStringLiteral("[View]");
  PutStateValue(Out, QStringLiteral("ColumnAutoWidth"), ColumnAutoWidth);
  PutStateValue(Out, QStringLiteral("Footer"), Footer);
  PutStateValue(Out, QStringLiteral("GroupFooters"), GroupFooters);
  PutStateValue(Out, QStringLiteral("GroupByBox"), GroupByBox);
  PutStateValue(Out, QStringLiteral("Preview"), Preview);
  for (const TGridColumnState &C : Columns) {
    Out << QStringLiteral("[Column/%1]").arg(C.FieldName);
    PutStateValue(Out, QStringLiteral("Width"), C.Width);
    PutStateValue(Out, QStringLiteral("GroupIndex"), C.GroupIndex);
    PutStateValue(Out, QStringLiteral("Visible"), C.Visible);
    PutStateValue(Out, QStringLiteral("SortIndex"), C.SortIndex);
    PutStateValue(Out, QStringLiteral("SortOrder"), C.SortOrder);
    PutStateValue(Out, QStringLiteral("Index"), C.Index);
  }
  PutSummaries(Out, QStringLiteral("DefaultSummaries"), DefaultSummaries);
  PutSummaries(Out, QStringLiteral("FooterSummaries"), FooterSummaries);
  return Out.join(u'\n') + u'\n';
}

TGridViewState TGridViewState::FromText(const QString &Text) {
  TGridViewState S;
  QString Section;
  std::vector<TGridSummaryState> *List = nullptr;
  TGridSummaryState *Item = nullptr;
  TGridColumnState *Column = nullptr;
  ReadStateText(
      Text,
      [&](const QString &SectionName) {
        Section = SectionName;
        Column = nullptr;
        Item = nullptr;
        if (Section.startsWith(QStringLiteral("Column/"))) {
          S.Columns.push_back({});
          Column = &S.Columns.back();
          Column->FieldName = Section.mid(7);
        } else {
          for (const QString &Name :
               {QStringLiteral("DefaultSummaries"), QStringLiteral("FooterSummaries")}) {
            auto &Target = Name == u"DefaultSummaries" ? S.DefaultSummaries : S.FooterSummaries;
            if (Section == Name) {
              Target.emplace();
              List = &*Target;
            } else if (Section.startsWith(Name + u'/') && Target) {
              List = &*Target;
              List->push_back({});
              Item = &List->back();
            }
          }
        }
      },
      [&](const QString &Key, const QString &Value) {
        if (Section == u"View") {
          if (Key == u"ColumnAutoWidth")
            S.ColumnAutoWidth = ReadStateBool(Value);
          else if (Key == u"Footer")
            S.Footer = ReadStateBool(Value);
          else if (Key == u"GroupFooters")
            S.GroupFooters = ReadStateInt(Value);
          else if (Key == u"GroupByBox")
            S.GroupByBox = ReadStateBool(Value);
          else if (Key == u"Preview")
            S.Preview = ReadStateBool(Value);
        } else if (Column) {
          if (Key == u"Width")
            Column->Width = ReadStateInt(Value);
          else if (Key == u"GroupIndex")
            Column->GroupIndex = ReadStateInt(Value);
          else if (Key == u"Visible")
            Column->Visible = ReadStateBool(Value);
          else if (Key == u"SortIndex")
            Column->SortIndex = ReadStateInt(Value);
          else if (Key == u"SortOrder")
            Column->SortOrder = ReadStateInt(Value);
          else if (Key == u"Index")
            Column->Index = ReadStateInt(Value);
        } else if (Item) {
          if (Key == u"Column")
            Item->Column = ReadStateInt(Value).value_or(-1);
          else if (Key == u"FieldName")
            Item->FieldName = Value;
          else if (Key == u"Format")
            Item->Format = Value;
          else if (Key == u"Kind")
            Item->Kind = ReadStateInt(Value).value_or(skNone);
          else if (Key == u"Position")
            Item->Position = ReadStateInt(Value).value_or(spGroup);
        }
      });
  return S;
}

} // namespace zel::widgets
