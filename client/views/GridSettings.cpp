#include "client/views/GridSettings.h"

#include "client/core/Settings.h"
#include "widgets/GridViewState.h"
#include "widgets/TreeListState.h"

namespace zel::client {

using widgets::TGridSummaryState;

namespace {

std::string ColumnSection(const std::string &S, const QString &Field) {
  return S + "/" + Field.toStdString();
}

void SaveSummaries(TSettings &Ini, const std::string &Section,
                   const std::vector<TGridSummaryState> &Items) {
  Ini.Write(Section, "Count", static_cast<long long>(Items.size()));
  for (size_t I = 0; I < Items.size(); ++I) {
    const std::string S = Section + "/" + std::to_string(I);
    const TGridSummaryState &It = Items[I];
    Ini.Write(S, "Column", It.Column);
    // An empty text cannot be written: a missing key reads as empty.
    if (!It.FieldName.isEmpty())
      Ini.Write(S, "FieldName", It.FieldName.toStdString());
    if (!It.Format.isEmpty())
      Ini.Write(S, "Format", It.Format.toStdString());
    Ini.Write(S, "Kind", It.Kind);
    Ini.Write(S, "Position", It.Position);
  }
}

std::vector<TGridSummaryState> LoadSummaries(const TSettings &Ini, const std::string &Section,
                                             int Columns) {
  std::vector<TGridSummaryState> Out;
  const long long Count = Ini.ReadInteger(Section, "Count", 0);
  for (long long I = 0; I < Count && I < 1000; ++I) {
    const std::string S = Section + "/" + std::to_string(I);
    const long long Column = Ini.ReadInteger(S, "Column", -1);
    if (Column < 0 || Column >= Columns)
      continue;
    TGridSummaryState It;
    It.Column = static_cast<int>(Column);
    It.FieldName = QString::fromStdString(Ini.ReadString(S, "FieldName", ""));
    It.Format = QString::fromStdString(Ini.ReadString(S, "Format", ""));
    It.Kind = static_cast<int>(Ini.ReadInteger(S, "Kind", widgets::skNone));
    It.Position = static_cast<int>(Ini.ReadInteger(S, "Position", widgets::spGroup));
    Out.push_back(It);
  }
  return Out;
}

} // namespace

void SaveGridViewSettings(const widgets::TGridView &View, const std::string &S,
                          const std::string &FileName) {
  widgets::TGridViewState State;
  State.Store(View);
  TSettings Ini(FileName);
  Ini.Write(S, "ColumnAutoWidth", State.ColumnAutoWidth.value_or(false));
  Ini.Write(S, "Footer", State.Footer.value_or(false));
  Ini.Write(S, "GroupFooters", State.GroupFooters.value_or(widgets::gfVisibleWhenExpanded));
  Ini.Write(S, "GroupByBox", State.GroupByBox.value_or(true));
  Ini.Write(S, "Preview", State.Preview.value_or(false));
  for (const widgets::TGridColumnState &C : State.Columns) {
    const std::string CS = ColumnSection(S, C.FieldName);
    Ini.Write(CS, "Width", C.Width.value_or(-1));
    Ini.Write(CS, "GroupIndex", C.GroupIndex.value_or(-1));
    Ini.Write(CS, "Visible", C.Visible.value_or(true));
    Ini.Write(CS, "SortIndex", C.SortIndex.value_or(-1));
    Ini.Write(CS, "SortOrder", C.SortOrder.value_or(0));
    Ini.Write(CS, "Index", C.Index.value_or(-1));
  }
  SaveSummaries(Ini, S + "_summary_Default",
                State.DefaultSummaries.value_or(decltype(State.DefaultSummaries)::value_type{}));
  SaveSummaries(Ini, S + "_summary_Footer",
                State.FooterSummaries.value_or(decltype(State.FooterSummaries)::value_type{}));
  Ini.UpdateFile();
}

void LoadGridViewSettings(widgets::TGridView &View, const std::string &S,
                          const std::string &FileName) {
  widgets::TGridViewState Now;
  Now.Store(View);
  const TSettings Ini(FileName);
  widgets::TGridViewState State;
  State.ColumnAutoWidth = Ini.ReadBool(S, "ColumnAutoWidth", Now.ColumnAutoWidth.value_or(false));
  State.Footer = Ini.ReadBool(S, "Footer", Now.Footer.value_or(false));
  State.GroupFooters =
      static_cast<int>(Ini.ReadInteger(S, "GroupFooters", Now.GroupFooters.value_or(1)));
  State.GroupByBox = Ini.ReadBool(S, "GroupByBox", Now.GroupByBox.value_or(true));
  State.Preview = Ini.ReadBool(S, "Preview", Now.Preview.value_or(false));
  for (const widgets::TGridColumnState &C : Now.Columns) {
    const std::string CS = ColumnSection(S, C.FieldName);
    widgets::TGridColumnState L;
    L.FieldName = C.FieldName;
    L.Index = static_cast<int>(Ini.ReadInteger(CS, "Index", C.Index.value_or(0)));
    L.SortIndex = static_cast<int>(Ini.ReadInteger(CS, "SortIndex", -1));
    L.SortOrder = static_cast<int>(Ini.ReadInteger(CS, "SortOrder", C.SortOrder.value_or(0)));
    L.Width = static_cast<int>(Ini.ReadInteger(CS, "Width", C.Width.value_or(-1)));
    L.GroupIndex = static_cast<int>(Ini.ReadInteger(CS, "GroupIndex", C.GroupIndex.value_or(-1)));
    L.Visible = Ini.ReadBool(CS, "Visible", C.Visible.value_or(true));
    State.Columns.push_back(L);
  }
  const int Columns = View.Model()->ColumnCount();
  State.DefaultSummaries = LoadSummaries(Ini, S + "_summary_Default", Columns);
  State.FooterSummaries = LoadSummaries(Ini, S + "_summary_Footer", Columns);
  State.Apply(View);
}

void SaveTreeListSettings(const widgets::TTreeList &Tree, const std::string &S,
                          const std::string &FileName) {
  widgets::TTreeListState State;
  State.Store(Tree);
  TSettings Ini(FileName);
  Ini.Write(S, "ColumnAutoWidth", State.ColumnAutoWidth.value_or(true));
  Ini.Write(S, "Preview", State.Preview.value_or(false));
  for (const widgets::TTreeColumnState &C : State.Columns) {
    const std::string CS = ColumnSection(S, C.FieldName);
    Ini.Write(CS, "Width", C.Width.value_or(-1));
    Ini.Write(CS, "Visible", C.Visible.value_or(true));
    Ini.Write(CS, "Index", C.Index.value_or(-1));
    Ini.Write(CS, "SortIndex", C.SortIndex.value_or(-1));
    Ini.Write(CS, "SortOrder", C.SortOrder.value_or(0));
  }
  Ini.UpdateFile();
}

void LoadTreeListSettings(widgets::TTreeList &Tree, const std::string &S,
                          const std::string &FileName) {
  widgets::TTreeListState Now;
  Now.Store(Tree);
  const TSettings Ini(FileName);
  widgets::TTreeListState State;
  State.ColumnAutoWidth = Ini.ReadBool(S, "ColumnAutoWidth", true);
  State.Preview = Ini.ReadBool(S, "Preview", false);
  for (const widgets::TTreeColumnState &C : Now.Columns) {
    const std::string CS = ColumnSection(S, C.FieldName);
    widgets::TTreeColumnState L;
    L.FieldName = C.FieldName;
    L.Width = static_cast<int>(Ini.ReadInteger(CS, "Width", C.Width.value_or(-1)));
    L.Visible = Ini.ReadBool(CS, "Visible", C.Visible.value_or(true));
    if (const long long Index = Ini.ReadInteger(CS, "Index", -1); Index >= 0)
      L.Index = static_cast<int>(Index);
    L.SortOrder = static_cast<int>(Ini.ReadInteger(CS, "SortOrder", C.SortOrder.value_or(0)));
    L.SortIndex = static_cast<int>(Ini.ReadInteger(CS, "SortIndex", -1));
    State.Columns.push_back(L);
  }
  State.Apply(Tree);
}

} // namespace zel::client
