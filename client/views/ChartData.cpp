#include "client/views/ChartData.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>

namespace zel::client {

using protocol::TField;
using protocol::TFieldValue;

namespace {

std::string Lower(std::string Text) {
  for (char &C : Text)
    C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  return Text;
}

std::optional<double> NumberOf(const TFieldValue &V) {
  if (const auto *I = std::get_if<int64_t>(&V))
    return static_cast<double>(*I);
  if (const auto *D = std::get_if<double>(&V))
    return *D;
  if (const auto *B = std::get_if<bool>(&V))
    return *B ? 1.0 : 0.0;
  return std::nullopt;
}

// Values of different kinds order by kind (null first), then by value;
// integers and floats compare as numbers.
bool ValueLess(const TFieldValue &A, const TFieldValue &B) {
  const auto NA = NumberOf(A), NB = NumberOf(B);
  if (NA && NB)
    return *NA < *NB;
  if (A.index() != B.index())
    return A.index() < B.index();
  return A < B;
}

bool ValueEqual(const TFieldValue &A, const TFieldValue &B) {
  return !ValueLess(A, B) && !ValueLess(B, A);
}

TFieldValue ValueAt(const TField *F, int Row) { return F ? F->ValueAt(Row) : TFieldValue(); }

// A level's value: an empty text groups with null (both read alike).
TFieldValue LevelValueAt(const TField *F, int Row) {
  TFieldValue V = ValueAt(F, Row);
  if (const auto *S = std::get_if<std::string>(&V); S && S->empty())
    return {};
  return V;
}

} // namespace

std::optional<double> ChartSummarize(int Kind, const std::vector<double> &Values) {
  if (Kind == cskCount)
    return static_cast<double>(Values.size());
  if (Values.empty())
    return std::nullopt;
  switch (Kind) {
  case cskSum:
  case cskAverage: {
    double Sum = 0;
    for (double V : Values)
      Sum += V;
    return Kind == cskSum ? Sum : Sum / static_cast<double>(Values.size());
  }
  case cskMin: return *std::min_element(Values.begin(), Values.end());
  case cskMax: return *std::max_element(Values.begin(), Values.end());
  default: return std::nullopt;
  }
}

std::vector<TChartCategory> ChartCategories(const TChartSetup &Setup,
                                            const std::vector<TFieldValue> &Path) {
  std::vector<TChartCategory> Out;
  const protocol::TMemData *D = Setup.Data;
  if (!D)
    return Out;
  const size_t Depth = std::min(Path.size(), Setup.Levels.size());
  std::vector<const TField *> LevelFields;
  for (const std::string &L : Setup.Levels)
    LevelFields.push_back(D->FindField(L));
  std::vector<const TField *> SeriesFields;
  for (const TChartSeriesDef &S : Setup.Series)
    SeriesFields.push_back(S.FieldName.empty() ? nullptr : D->FindField(S.FieldName));

  // The rows of the step: passing the filter and matching every drilled value.
  std::vector<int> Rows;
  for (int R = 0; R < D->RecordCount(); ++R) {
    if (Setup.RecordFilter && !Setup.RecordFilter(R))
      continue;
    bool Match = true;
    for (size_t L = 0; L < Depth && Match; ++L)
      Match = ValueEqual(LevelValueAt(LevelFields[L], R), Path[L]);
    if (Match)
      Rows.push_back(R);
  }

  const size_t SeriesCount = Setup.Series.size();
  if (Depth == Setup.Levels.size()) {
    const TField *Category = D->FindField(Setup.CategoryField);
    for (int R : Rows) {
      TChartCategory C;
      C.Key = ValueAt(Category, R);
      C.Record = R;
      C.RecordCount = 1;
      for (size_t S = 0; S < SeriesCount; ++S)
        C.Values.push_back(Setup.Series[S].FieldName.empty()
                               ? std::optional<double>(1.0)
                               : NumberOf(ValueAt(SeriesFields[S], R)));
      Out.push_back(std::move(C));
    }
    return Out;
  }

  // Group the rows by the next level's value.
  const TField *Level = LevelFields[Depth];
  struct TGroup {
    TFieldValue Key;
    int Count = 0;
    std::vector<std::vector<double>> Values;
  };
  std::vector<TGroup> Groups;
  auto Less = [](const TFieldValue &A, const TFieldValue &B) { return ValueLess(A, B); };
  std::map<TFieldValue, size_t, decltype(Less)> Index(Less);
  for (int R : Rows) {
    TFieldValue Key = LevelValueAt(Level, R);
    auto It = Index.find(Key);
    if (It == Index.end()) {
      It = Index.emplace(Key, Groups.size()).first;
      Groups.push_back({std::move(Key), 0, std::vector<std::vector<double>>(SeriesCount)});
    }
    TGroup &G = Groups[It->second];
    ++G.Count;
    for (size_t S = 0; S < SeriesCount; ++S)
      if (Setup.Series[S].FieldName.empty())
        G.Values[S].push_back(1.0);
      else if (auto N = NumberOf(ValueAt(SeriesFields[S], R)))
        G.Values[S].push_back(*N);
  }
  for (const auto &[Key, At] : Index) {
    TGroup &G = Groups[At];
    TChartCategory C;
    C.Key = G.Key;
    C.RecordCount = G.Count;
    for (size_t S = 0; S < SeriesCount; ++S)
      C.Values.push_back(ChartSummarize(
          Setup.Series[S].FieldName.empty() ? cskCount : Setup.Series[S].SummaryKind, G.Values[S]));
    Out.push_back(std::move(C));
  }
  return Out;
}

int ChartPageCount(int Count) {
  return Count <= 0 ? 1 : (Count + ChartCategoriesPerPage - 1) / ChartCategoriesPerPage;
}

void ChartPageRange(int Count, int Page, int &First, int &Last) {
  Page = std::clamp(Page, 0, ChartPageCount(Count) - 1);
  First = std::min(Count, Page * ChartCategoriesPerPage);
  Last = std::min(Count, First + ChartCategoriesPerPage);
}

std::string ChartPlainText(const TFieldValue &Value) {
  if (const auto *S = std::get_if<std::string>(&Value))
    return *S;
  if (const auto *I = std::get_if<int64_t>(&Value))
    return std::to_string(*I);
  if (const auto *B = std::get_if<bool>(&Value))
    return *B ? "1" : "0";
  if (const auto *D = std::get_if<double>(&Value)) {
    if (std::isfinite(*D) && *D == std::floor(*D) && std::fabs(*D) < 1e15)
      return std::to_string(static_cast<long long>(*D));
    char Buf[32];
    std::snprintf(Buf, sizeof Buf, "%.15g", *D);
    std::string Text = Buf;
    // The stored-number form whatever the C locale's decimal point.
    std::replace(Text.begin(), Text.end(), ',', '.');
    return Text;
  }
  return {};
}

std::string ChartGroupValueText(const TChartTextContext &Context, const std::string &FieldName,
                                const TFieldValue &Value) {
  const std::string Field = Lower(FieldName);
  if (Field == "assigned_str") {
    const auto *S = std::get_if<std::string>(&Value);
    if (protocol::VarIsNull(Value) || (S && S->empty()))
      return Context.Unassigned;
  }
  if (protocol::VarIsNull(Value))
    return {};
  const auto N = NumberOf(Value);
  if (Field == "id_parent" && Context.GridMaster && Context.Data && N) {
    const TField *Parent = Context.Data->FindField("id_parent");
    const TField *Name = Context.Data->FindField("disp_parent");
    if (Parent && Name)
      for (int R = 0; R < Context.Data->RecordCount(); ++R)
        if (auto P = NumberOf(Parent->ValueAt(R)); P && *P == *N) {
          const TFieldValue Text = Name->ValueAt(R);
          if (!protocol::VarIsNull(Text))
            return ChartPlainText(Text);
          break;
        }
  } else if (Field == "id_status" && Context.StatusName && N) {
    if (auto Name = Context.StatusName(static_cast<int64_t>(*N)))
      return *Name;
  } else if (Field == "priority" && Context.PriorityName && N) {
    const std::string Name = Context.PriorityName(static_cast<int>(*N));
    if (!Name.empty())
      return Name;
  } else if (Field == "complete" && N) {
    char Buf[48];
    std::snprintf(Buf, sizeof Buf, "%.2f %%", *N);
    std::string Text = Buf;
    std::replace(Text.begin(), Text.end(), ',', '.');
    return Text;
  } else if ((Field == "estimated_time" || Field == "actual_time") && Context.Duration && N) {
    return Context.Duration(*N);
  } else if ((Field == "begin_date" || Field == "end_date" || Field == "due_date" ||
              Field == "created_date" || Field == "last_modified_date") &&
             Context.ShortDate && N) {
    return Context.ShortDate(*N);
  } else if (Field.compare(0, 3, "cf_") == 0 && Context.CustomFieldText) {
    if (auto Text = Context.CustomFieldText(FieldName.substr(3), Value))
      return *Text;
  }
  return ChartPlainText(Value);
}

std::string ChartSeriesValueText(const TChartTextContext &Context, const TChartSeriesDef &Series,
                                 const std::optional<double> &Value) {
  if (!Value)
    return {};
  if (Series.Counts())
    return ChartPlainText(*Value);
  return ChartGroupValueText(Context, Series.FieldName, *Value);
}

} // namespace zel::client
