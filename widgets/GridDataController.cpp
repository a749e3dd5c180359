#include "widgets/GridDataController.h"

#include "widgets/GridValues.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zel::widgets {

using protocol::TFieldValue;

// The values of one column for every dataset row, typed so that sorting
// and summaries do not decode a value per comparison. Kept in step with
// single-row changes; dropped when the dataset resets.
class TGridDataController::TValueCache {
public:
  enum TKind : uint8_t { Int, Num, Text, Any };

  TValueCache(const TDataSetTableModel &Model, int Column) : FModel(Model), FColumn(Column) {
    const TDataColumn &C = Model.Column(Column);
    FKind = Any;
    if (!C.OnGetValue && C.FieldIndex >= 0 && Model.DataSet()) {
      using namespace protocol;
      switch (Model.DataSet()->Field(C.FieldIndex).DataType()) {
      case ftSmallint:
      case ftInteger:
      case ftWord:
      case ftAutoInc:
      case ftLargeint: FKind = Int; break;
      case ftFloat:
      case ftCurrency:
      case ftBCD:
      case ftFMTBcd:
      case ftDate:
      case ftTime:
      case ftDateTime:
      case ftTimeStamp: FKind = Num; break;
      case ftString:
      case ftMemo:
      case ftFmtMemo:
      case ftWideString:
      case ftWideMemo: FKind = Text; break;
      default: FKind = Any;
      }
    }
    const int N = Model.DataSet() ? Model.DataSet()->RecordCount() : 0;
    FNull.resize(size_t(N));
    switch (FKind) {
    case Int: FInt.resize(size_t(N)); break;
    case Num: FNum.resize(size_t(N)); break;
    case Text: FText.resize(size_t(N)); break;
    case Any: FAny.resize(size_t(N)); break;
    }
    for (int R = 0; R < N; ++R)
      Load(R);
  }

  void Load(int R) {
    TFieldValue V = FModel.Value(R, FColumn);
    const size_t I = size_t(R);
    FNull[I] = protocol::VarIsNull(V);
    switch (FKind) {
    case Int: {
      double D = 0;
      ValueToNumber(V, D);
      FInt[I] = std::holds_alternative<int64_t>(V) ? std::get<int64_t>(V) : int64_t(D);
      break;
    }
    case Num: {
      double D = 0;
      ValueToNumber(V, D);
      FNum[I] = D;
      break;
    }
    case Text:
      FText[I] = std::holds_alternative<std::string>(V) ? std::move(std::get<std::string>(V))
                                                        : std::string();
      break;
    case Any: FAny[I] = std::move(V); break;
    }
  }
  void Insert(int R) {
    FNull.insert(FNull.begin() + R, 1);
    switch (FKind) {
    case Int: FInt.insert(FInt.begin() + R, 0); break;
    case Num: FNum.insert(FNum.begin() + R, 0); break;
    case Text: FText.insert(FText.begin() + R, std::string()); break;
    case Any: FAny.insert(FAny.begin() + R, TFieldValue()); break;
    }
    Load(R);
  }
  void Erase(int R) {
    FNull.erase(FNull.begin() + R);
    switch (FKind) {
    case Int: FInt.erase(FInt.begin() + R); break;
    case Num: FNum.erase(FNum.begin() + R); break;
    case Text: FText.erase(FText.begin() + R); break;
    case Any: FAny.erase(FAny.begin() + R); break;
    }
  }

  int Compare(int A, int B) const {
    const size_t I = size_t(A), J = size_t(B);
    if (FNull[I] || FNull[J])
      return FNull[I] == FNull[J] ? 0 : (FNull[I] ? -1 : 1);
    switch (FKind) {
    case Int: return FInt[I] < FInt[J] ? -1 : (FInt[I] > FInt[J] ? 1 : 0);
    case Num: return FNum[I] < FNum[J] ? -1 : (FNum[I] > FNum[J] ? 1 : 0);
    case Text: {
      const int C = FText[I].compare(FText[J]);
      return C < 0 ? -1 : (C > 0 ? 1 : 0);
    }
    case Any: return CompareValues(FAny[I], FAny[J]);
    }
    return 0;
  }
  bool IsNull(int R) const { return FNull[size_t(R)] != 0; }
  bool Number(int R, double &D) const {
    if (FNull[size_t(R)])
      return false;
    switch (FKind) {
    case Int: D = double(FInt[size_t(R)]); return true;
    case Num: D = FNum[size_t(R)]; return true;
    case Text: return false;
    case Any: return ValueToNumber(FAny[size_t(R)], D);
    }
    return false;
  }
  TFieldValue Value(int R) const {
    const size_t I = size_t(R);
    if (R < 0 || R >= Size() || FNull[I])
      return R >= 0 && R < Size() ? TFieldValue() : FModel.Value(R, FColumn);
    switch (FKind) {
    case Int: return FInt[I];
    case Num: return FNum[I];
    case Text: return FText[I];
    case Any: return FAny[I];
    }
    return {};
  }
  int Size() const { return static_cast<int>(FNull.size()); }

  // Words of an order-keeping code of the value (a <= b gives code(a) <=
  // code(b)): one for numbers, two (the first 16 bytes) for text, none
  // otherwise. Null codes 0. Equal codes may still hide different values
  // (null and the smallest number; text longer than 16 bytes).
  int Words() const { return FKind == Text ? 2 : (FKind == Any ? 0 : 1); }
  uint64_t Code(int R, int Word) const {
    const size_t I = size_t(R);
    if (FNull[I])
      return 0;
    switch (FKind) {
    case Int: return uint64_t(FInt[I]) ^ (uint64_t(1) << 63);
    case Num: {
      const double D = FNum[I] == 0 ? 0.0 : FNum[I]; // -0 sorts as 0
      uint64_t Bits = 0;
      std::memcpy(&Bits, &D, sizeof Bits);
      return Bits >> 63 ? ~Bits : Bits | (uint64_t(1) << 63);
    }
    case Text: {
      uint64_t W = 0;
      const std::string &S = FText[I];
      for (size_t B = 0; B < 8; ++B) {
        const size_t At = size_t(Word) * 8 + B;
        W = (W << 8) | (At < S.size() ? static_cast<unsigned char>(S[At]) : 0u);
      }
      return W;
    }
    case Any: return 0;
    }
    return 0;
  }

private:
  const TDataSetTableModel &FModel;
  int FColumn;
  TKind FKind;
  std::vector<uint8_t> FNull;
  std::vector<int64_t> FInt;
  std::vector<double> FNum;
  std::vector<std::string> FText;
  std::vector<TFieldValue> FAny;
};

TFieldValue TCompareArgs::Value1() const { return Controller.Value(Column, Row1); }
TFieldValue TCompareArgs::Value2() const { return Pick ? *Pick : Controller.Value(Column, Row2); }

TFieldValue TGridDataController::Value(int Column, int Row) const {
  return Cache(Column).Value(Row);
}

TGridDataController::TGridDataController(TDataSetTableModel *Model, QObject *Parent)
    : QAbstractTableModel(Parent), FModel(Model) {
  connect(Model, &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex &, int F, int L) { OnRowsInserted(F, L); });
  connect(Model, &QAbstractItemModel::rowsRemoved, this,
          [this](const QModelIndex &, int F, int L) { OnRowsRemoved(F, L); });
  connect(Model, &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex &A, const QModelIndex &B) { OnDataChanged(A.row(), B.row()); });
  connect(Model, &QAbstractItemModel::modelReset, this, [this] {
    ForgetCaches();
    Refresh();
  });
  connect(Model, &QAbstractItemModel::columnsInserted, this, [this] {
    ForgetCaches();
    Refresh();
  });
  Refresh();
}

TGridDataController::~TGridDataController() = default;

// --- update bracket ---

void TGridDataController::BeginUpdate() { ++FUpdateCount; }

void TGridDataController::EndUpdate() {
  if (FUpdateCount > 0 && --FUpdateCount == 0 && FPending)
    Refresh();
}

void TGridDataController::Changed() {
  if (FUpdateCount > 0)
    FPending = true;
  else
    Refresh();
}

void TGridDataController::ForgetCaches() { FCaches.clear(); }

TGridDataController::TValueCache &TGridDataController::Cache(int Column) const {
  if (FCaches.size() < size_t(FModel->ColumnCount()))
    FCaches.resize(size_t(FModel->ColumnCount()));
  auto &C = FCaches.at(size_t(Column));
  if (!C)
    C = std::make_unique<TValueCache>(*FModel, Column);
  return *C;
}

// --- sorting and grouping ---

void TGridDataController::SetSortOrder(int Column, TSortOrder Order, bool Add) {
  if (Column < 0 || Column >= FModel->ColumnCount())
    return;
  auto It = std::find_if(FSortKeys.begin(), FSortKeys.end(),
                         [&](const TSortKey &K) { return K.Column == Column; });
  if (!Add) {
    // A grouped column keeps the other keys: its order is the group's.
    if (GroupIndexOf(Column) < 0) {
      std::erase_if(FSortKeys, [&](const TSortKey &K) {
        return K.Column != Column && GroupIndexOf(K.Column) < 0;
      });
      It = std::find_if(FSortKeys.begin(), FSortKeys.end(),
                        [&](const TSortKey &K) { return K.Column == Column; });
    }
  }
  if (Order == soNone) {
    if (It != FSortKeys.end())
      FSortKeys.erase(It);
  } else if (It != FSortKeys.end()) {
    It->Order = Order;
  } else {
    FSortKeys.push_back({Column, Order});
  }
  Changed();
  emit SortingChanged();
}

void TGridDataController::ClearSorting() {
  FSortKeys.clear();
  Changed();
  emit SortingChanged();
}

TSortOrder TGridDataController::SortOrderOf(int Column) const {
  for (const TSortKey &K : FSortKeys)
    if (K.Column == Column)
      return K.Order;
  return soNone;
}

int TGridDataController::SortIndexOf(int Column) const {
  for (size_t I = 0; I < FSortKeys.size(); ++I)
    if (FSortKeys[I].Column == Column)
      return int(I);
  return -1;
}

void TGridDataController::SetGroupIndex(int Column, int Index) {
  if (Column < 0 || Column >= FModel->ColumnCount())
    return;
  std::erase(FGroupColumns, Column);
  if (Index >= 0)
    FGroupColumns.insert(
        FGroupColumns.begin() + std::min<size_t>(size_t(Index), FGroupColumns.size()), Column);
  Changed();
  emit GroupingChanged();
}

void TGridDataController::ClearGrouping() {
  FGroupColumns.clear();
  Changed();
  emit GroupingChanged();
}

int TGridDataController::GroupIndexOf(int Column) const {
  const auto It = std::find(FGroupColumns.begin(), FGroupColumns.end(), Column);
  return It == FGroupColumns.end() ? -1 : int(It - FGroupColumns.begin());
}

void TGridDataController::SetCompareHook(TCompareHook Hook) {
  FOnCompare = std::move(Hook);
  Changed();
}

int TGridDataController::Compare(int Column, int Row1, int Row2) const {
  if (FOnCompare)
    if (const std::optional<int> R = FOnCompare(TCompareArgs{*this, Row1, Row2, Column}))
      return *R;
  return Cache(Column).Compare(Row1, Row2);
}

void TGridDataController::MakePlan() {
  FPlan.clear();
  for (const int G : FGroupColumns)
    FPlan.push_back({&Cache(G), G, SortOrderOf(G) == soDescending});
  for (const TSortKey &K : FSortKeys)
    if (GroupIndexOf(K.Column) < 0)
      FPlan.push_back({&Cache(K.Column), K.Column, K.Order == soDescending});
}

bool TGridDataController::Less(int A, int B) const {
  for (const TPlanKey &K : FPlan) {
    int C = 0;
    if (FOnCompare) {
      const std::optional<int> R = FOnCompare(TCompareArgs{*this, A, B, K.Column});
      C = R ? *R : K.Cache->Compare(A, B);
    } else {
      C = K.Cache->Compare(A, B);
    }
    if (C != 0)
      return K.Descending ? C > 0 : C < 0;
  }
  return A < B; // stable: equal keys keep the dataset's order
}

bool TGridDataController::SameGroup(int A, int B, int Levels) const {
  for (int L = 0; L < Levels; ++L)
    if (Compare(FGroupColumns[size_t(L)], A, B) != 0)
      return false;
  return true;
}

bool TGridDataController::Passes(int Record) const {
  if (FRecordFilter && !FRecordFilter(Record))
    return false;
  for (const auto &[Column, Value] : FFilters) {
    // Through the hook, so that a pick of a day keeps every time of it.
    std::optional<int> C;
    if (FOnCompare)
      C = FOnCompare(TCompareArgs{*this, Record, -1, Column, &Value});
    if (!C)
      C = CompareValues(FModel->Value(Record, Column), Value);
    if (*C != 0)
      return false;
  }
  return true;
}

void TGridDataController::Sort() {
  const int N = FModel->DataSet() ? FModel->DataSet()->RecordCount() : 0;
  FOrder.clear();
  FOrder.reserve(size_t(N));
  for (int R = 0; R < N; ++R)
    if ((FFilters.empty() && !FRecordFilter) || Passes(R))
      FOrder.push_back(R);
  // The caches are filled before sorting, not lazily inside it.
  MakePlan();
  if (FPlan.empty())
    return;
  if (FOnCompare) {
    std::sort(FOrder.begin(), FOrder.end(), [this](int A, int B) { return Less(A, B); });
    return;
  }
  SortByCodes();
}

// Sorting indexes compares values scattered over the caches; sorting
// records of the keys' codes with the row compares neighbouring bytes and
// goes to the caches only when codes tie.
void TGridDataController::SortByCodes() {
  constexpr int MaxWords = 3;
  struct TItem {
    uint64_t W[MaxWords];
    int Row;
  };
  struct TSlot {
    int Key, First, Count; // plan key, its first word, its words
  };
  std::vector<TSlot> Slots;
  int Used = 0;
  for (int K = 0; K < int(FPlan.size()) && Used < MaxWords; ++K) {
    const int N = std::min(FPlan[size_t(K)].Cache->Words(), MaxWords - Used);
    if (N == 0)
      break; // later keys compare exactly anyway
    Slots.push_back({K, Used, N});
    Used += N;
  }
  std::vector<TItem> Items(FOrder.size());
  for (size_t I = 0; I < FOrder.size(); ++I) {
    TItem &It = Items[I];
    It.Row = FOrder[I];
    std::fill(std::begin(It.W), std::end(It.W), 0);
    for (const TSlot &S : Slots) {
      const TPlanKey &K = FPlan[size_t(S.Key)];
      for (int W = 0; W < S.Count; ++W) {
        const uint64_t C = K.Cache->Code(It.Row, W);
        It.W[S.First + W] = K.Descending ? ~C : C;
      }
    }
  }
  const int Coded = int(Slots.size());
  std::sort(Items.begin(), Items.end(), [&](const TItem &A, const TItem &B) {
    for (int K = 0; K < int(FPlan.size()); ++K) {
      const TPlanKey &P = FPlan[size_t(K)];
      if (K < Coded) {
        const TSlot &S = Slots[size_t(K)];
        for (int W = S.First; W < S.First + S.Count; ++W)
          if (A.W[W] != B.W[W])
            return A.W[W] < B.W[W];
        // Equal codes: equal numbers unless the code is null's; text may
        // differ past its coded bytes.
        const uint64_t Null = P.Descending ? ~uint64_t(0) : 0;
        if (S.Count == 1 && A.W[S.First] != Null)
          continue;
      }
      const int C = P.Cache->Compare(A.Row, B.Row);
      if (C != 0)
        return P.Descending ? C > 0 : C < 0;
    }
    return A.Row < B.Row;
  });
  for (size_t I = 0; I < Items.size(); ++I)
    FOrder[I] = Items[I].Row;
}

void TGridDataController::RebuildGroups() {
  FGroups.clear();
  FRootGroups.clear();
  FLeafGroups.clear();
  const int Levels = int(FGroupColumns.size());
  if (Levels == 0)
    return;
  std::vector<int> Open(size_t(Levels), -1);
  for (int P = 0; P < int(FOrder.size()); ++P) {
    // The outermost level whose value differs from the record before.
    int From = 0;
    if (P > 0) {
      From = Levels;
      for (int L = 0; L < Levels; ++L)
        if (Compare(FGroupColumns[size_t(L)], FOrder[size_t(P - 1)], FOrder[size_t(P)]) != 0) {
          From = L;
          break;
        }
    }
    for (int L = From; L < Levels; ++L) {
      TGridGroup G;
      G.Level = L;
      G.Column = FGroupColumns[size_t(L)];
      G.Parent = L > 0 ? Open[size_t(L - 1)] : -1;
      G.First = P;
      G.End = P;
      const QString Text = FModel->DisplayText(FOrder[size_t(P)], G.Column, true);
      G.Path = (G.Parent >= 0 ? FGroups[size_t(G.Parent)].Path + '\x1f' : std::string()) +
               Text.toStdString();
      const int Id = int(FGroups.size());
      FGroups.push_back(std::move(G));
      if (L > 0)
        FGroups[size_t(Open[size_t(L - 1)])].Children.push_back(Id);
      else
        FRootGroups.push_back(Id);
      if (L == Levels - 1)
        FLeafGroups.push_back(Id);
      Open[size_t(L)] = Id;
    }
    for (int L = 0; L < Levels; ++L)
      FGroups[size_t(Open[size_t(L)])].End = P + 1;
  }
}

int TGridDataController::LeafGroupAt(int Position) const {
  const auto It = std::upper_bound(FLeafGroups.begin(), FLeafGroups.end(), Position,
                                   [this](int P, int G) { return P < FGroups[size_t(G)].First; });
  return It == FLeafGroups.begin() ? -1 : *(It - 1);
}

int TGridDataController::GroupRecord(int Group) const {
  const TGridGroup &G = FGroups.at(size_t(Group));
  return G.First < G.End ? FOrder[size_t(G.First)] : -1;
}

QString TGridDataController::GroupText(int Group) const {
  const TGridGroup &G = FGroups.at(size_t(Group));
  QString Text = FModel->Column(G.Column).Caption + QStringLiteral(": ") +
                 FModel->DisplayText(GroupRecord(Group), G.Column, true);
  if (FOnGroupText)
    FOnGroupText(G, Text);
  return Text;
}

QString TGridDataController::GroupRowSummaryText(int Group) const {
  QStringList Parts;
  for (size_t I = 0; I < FDefaultSummaries.size(); ++I) {
    const TSummaryItem &S = FDefaultSummaries[I];
    if (S.Position != spGroup || S.Kind == skNone)
      continue;
    const QString T = SummaryText(S, GroupSummary(Group, int(I)));
    if (!T.isEmpty())
      Parts << T;
  }
  return Parts.isEmpty() ? QString()
                         : QStringLiteral("(") + Parts.join(QStringLiteral(", ")) + u')';
}

// --- expansion ---

bool TGridDataController::IsExpanded(int Group) const {
  return FAlwaysExpanded || FExpanded.count(FGroups.at(size_t(Group)).Path) > 0;
}

void TGridDataController::SetExpanded(int Group, bool Expanded) {
  if (Group < 0 || Group >= int(FGroups.size()) || IsExpanded(Group) == Expanded)
    return;
  if (Expanded)
    FExpanded.insert(FGroups[size_t(Group)].Path);
  else
    FExpanded.erase(FGroups[size_t(Group)].Path);
  beginResetModel();
  BuildRows();
  endResetModel();
}

void TGridDataController::FullExpand() {
  for (const TGridGroup &G : FGroups)
    FExpanded.insert(G.Path);
  beginResetModel();
  BuildRows();
  endResetModel();
}

void TGridDataController::FullCollapse() {
  FExpanded.clear();
  beginResetModel();
  BuildRows();
  endResetModel();
}

void TGridDataController::SetAlwaysExpanded(bool On) {
  FAlwaysExpanded = On;
  beginResetModel();
  BuildRows();
  endResetModel();
}

void TGridDataController::SetGroupFooters(TGroupFootersMode Mode) {
  FGroupFooters = Mode;
  beginResetModel();
  BuildRows();
  endResetModel();
}

void TGridDataController::BuildRows() {
  FRows.clear();
  const int N = FModel->DataSet() ? FModel->DataSet()->RecordCount() : 0;
  FRowOfRecord.assign(size_t(N), -1);
  auto AddRecords = [&](int First, int End, int Level) {
    for (int P = First; P < End; ++P) {
      FRowOfRecord[size_t(FOrder[size_t(P)])] = int(FRows.size());
      FRows.push_back({TGridRowKind::rkRecord, Level, FOrder[size_t(P)]});
    }
  };
  if (FGroupColumns.empty()) {
    FRows.reserve(FOrder.size());
    AddRecords(0, int(FOrder.size()), 0);
    return;
  }
  const int Levels = int(FGroupColumns.size());
  std::function<void(int)> AddGroup = [&](int Id) {
    const TGridGroup &G = FGroups[size_t(Id)];
    FRows.push_back({TGridRowKind::rkGroup, G.Level, Id});
    const bool Open = IsExpanded(Id);
    if (Open) {
      if (G.Level == Levels - 1)
        AddRecords(G.First, G.End, Levels);
      else
        for (const int C : G.Children)
          AddGroup(C);
    }
    if (FGroupFooters == gfAlwaysVisible || (FGroupFooters == gfVisibleWhenExpanded && Open))
      FRows.push_back({TGridRowKind::rkGroupFooter, G.Level, Id});
  };
  for (const int Id : FRootGroups)
    AddGroup(Id);
}

int TGridDataController::RowOfRecord(int Record) const {
  return Record >= 0 && Record < int(FRowOfRecord.size()) ? FRowOfRecord[size_t(Record)] : -1;
}

// --- summaries ---

TGridDataController::TAggregate TGridDataController::Aggregate(int Column, TSummaryKind Kind,
                                                               int First, int End) const {
  TAggregate A;
  A.Records = End - First;
  if (Kind == skNone || Column < 0 || Column >= FModel->ColumnCount())
    return A;
  const TValueCache &C = Cache(Column);
  for (int P = First; P < End; ++P) {
    const int R = FOrder[size_t(P)];
    if (C.IsNull(R))
      continue;
    ++A.NonNull;
    if (Kind == skMin || Kind == skMax) {
      int &Best = Kind == skMin ? A.MinRecord : A.MaxRecord;
      if (Best < 0) {
        Best = R;
      } else {
        const int Cmp = Compare(Column, R, Best);
        if (Kind == skMin ? Cmp < 0 : Cmp > 0)
          Best = R;
      }
    } else if (Kind == skSum || Kind == skAverage) {
      double D = 0;
      if (C.Number(R, D)) {
        A.Sum += D;
        ++A.Numbers;
      }
    }
  }
  return A;
}

TFieldValue TGridDataController::ValueOf(int Column, TSummaryKind Kind, const TAggregate &A) const {
  const bool Valid = Column >= 0 && Column < FModel->ColumnCount();
  switch (Kind) {
  case skCount: return int64_t(Valid ? A.NonNull : A.Records);
  // Sums and averages of numbers only; text gives null.
  case skSum: return A.Numbers ? TFieldValue(A.Sum) : TFieldValue();
  case skAverage: return A.Numbers ? TFieldValue(A.Sum / double(A.Numbers)) : TFieldValue();
  case skMin:
  case skMax: {
    const int Best = Kind == skMin ? A.MinRecord : A.MaxRecord;
    if (!Valid || Best < 0)
      return {};
    TFieldValue V = Cache(Column).Value(Best);
    double D = 0;
    return ValueToNumber(V, D) ? TFieldValue(D) : V;
  }
  default: return {};
  }
}

TFieldValue TGridDataController::Summarise(int Column, TSummaryKind Kind, int First,
                                           int End) const {
  return ValueOf(Column, Kind, Aggregate(Column, Kind, First, End));
}

void TGridDataController::ComputeFooter() {
  FFooterAgg.resize(FFooterSummaries.size());
  FFooterValues.resize(FFooterSummaries.size());
  for (size_t I = 0; I < FFooterSummaries.size(); ++I) {
    const TSummaryItem &S = FFooterSummaries[I];
    FFooterAgg[I] = Aggregate(S.Column, S.Kind, 0, int(FOrder.size()));
    FFooterValues[I] = ValueOf(S.Column, S.Kind, FFooterAgg[I]);
  }
}

// The footer after one record changed in place, from its old values: sums
// and counts move by the difference; a minimum or maximum is looked for
// again only when it was that record's.
void TGridDataController::UpdateFooter(int Record) {
  if (FOldValues.size() != FFooterSummaries.size() ||
      FFooterAgg.size() != FFooterSummaries.size()) {
    ComputeFooter();
    return;
  }
  for (size_t I = 0; I < FFooterSummaries.size(); ++I) {
    const TSummaryItem &S = FFooterSummaries[I];
    const TOldValue &Old = FOldValues[I];
    TAggregate &A = FFooterAgg[I];
    if (S.Kind == skNone || S.Column < 0 || S.Column >= FModel->ColumnCount())
      continue;
    if (!Old.Known) {
      A = Aggregate(S.Column, S.Kind, 0, int(FOrder.size()));
    } else {
      const TValueCache &C = Cache(S.Column);
      const bool Null = C.IsNull(Record);
      double D = 0;
      const bool Number = C.Number(Record, D);
      A.NonNull += int64_t(!Null) - int64_t(!Old.Null);
      if (S.Kind == skSum || S.Kind == skAverage) {
        A.Sum += (Number ? D : 0) - (Old.IsNumber ? Old.Number : 0);
        A.Numbers += int64_t(Number) - int64_t(Old.IsNumber);
      }
      if (S.Kind == skMin || S.Kind == skMax) {
        int &Best = S.Kind == skMin ? A.MinRecord : A.MaxRecord;
        if (Best == Record) {
          A = Aggregate(S.Column, S.Kind, 0, int(FOrder.size()));
        } else if (!Null) {
          const int Cmp = Best < 0 ? -1 : Compare(S.Column, Record, Best);
          if (Best < 0 || (S.Kind == skMin ? Cmp < 0 : Cmp > 0))
            Best = Record;
        }
      }
    }
    FFooterValues[I] = ValueOf(S.Column, S.Kind, A);
  }
}

void TGridDataController::ComputeGroupSummaries(int Group) {
  TGridGroup &G = FGroups[size_t(Group)];
  G.Summaries.resize(FDefaultSummaries.size());
  for (size_t I = 0; I < FDefaultSummaries.size(); ++I)
    G.Summaries[I] =
        Summarise(FDefaultSummaries[I].Column, FDefaultSummaries[I].Kind, G.First, G.End);
}

void TGridDataController::ComputeSummaries() {
  for (int G = 0; G < int(FGroups.size()); ++G)
    ComputeGroupSummaries(G);
  ComputeFooter();
  if (FOnAfterSummary)
    FOnAfterSummary(*this);
  emit SummariesComputed();
}

void TGridDataController::SummariesChanged() {
  ComputeSummaries();
  if (!FRows.empty())
    emit dataChanged(index(0, 0), index(int(FRows.size()) - 1, std::max(0, columnCount() - 1)));
}

TFieldValue TGridDataController::GroupSummary(int Group, int Item) const {
  const TGridGroup &G = FGroups.at(size_t(Group));
  return Item >= 0 && Item < int(G.Summaries.size()) ? G.Summaries[size_t(Item)] : TFieldValue();
}

TFieldValue TGridDataController::FooterSummary(int Item) const {
  return Item >= 0 && Item < int(FFooterValues.size()) ? FFooterValues[size_t(Item)]
                                                       : TFieldValue();
}

TFieldValue TGridDataController::ComputeSummary(int Column, TSummaryKind Kind) const {
  return Summarise(Column, Kind, 0, int(FOrder.size()));
}

QString TGridDataController::SummaryText(const TSummaryItem &Item, const TFieldValue &Value) const {
  QString Text;
  if (Item.Kind != skNone && !protocol::VarIsNull(Value)) {
    protocol::TFieldType Type = protocol::ftUnknown;
    if (Item.Column >= 0 && Item.Column < FModel->ColumnCount()) {
      const TDataColumn &C = FModel->Column(Item.Column);
      if (C.FieldIndex >= 0 && FModel->DataSet())
        Type = FModel->DataSet()->Field(C.FieldIndex).DataType();
    }
    double D = 0;
    if (Item.Kind == skCount)
      Text = Item.Format.isEmpty() ? ValueText(Value, protocol::ftUnknown, QString())
                                   : FormatFloat(Item.Format, double(std::get<int64_t>(Value)));
    else if ((Item.Kind == skMin || Item.Kind == skMax) && Item.Format.isEmpty())
      Text = ValueText(Value, Type, QString());
    else if (ValueToNumber(Value, D))
      Text = FormatFloat(Item.Format, D);
    else
      Text = ValueText(Value, protocol::ftUnknown, QString());
  }
  if (Item.OnGetText)
    Item.OnGetText(Item, Value, Text);
  return Text;
}

// --- header filter ---

std::vector<TFilterValue> TGridDataController::FilterValues(int Column) const {
  std::vector<TFilterValue> List;
  List.push_back({TFieldValue(), tr("(All)")});
  if (FOnFilterValues) {
    FOnFilterValues(Column, List);
    return List;
  }
  if (Column < 0 || Column >= FModel->ColumnCount() || !FModel->DataSet())
    return List;
  std::vector<int> Rows;
  for (int R = 0; R < FModel->DataSet()->RecordCount(); ++R)
    if (!Cache(Column).IsNull(R))
      Rows.push_back(R);
  std::stable_sort(Rows.begin(), Rows.end(),
                   [&](int A, int B) { return Compare(Column, A, B) < 0; });
  for (size_t I = 0; I < Rows.size(); ++I)
    if (I == 0 || Compare(Column, Rows[I - 1], Rows[I]) != 0)
      List.push_back({FModel->Value(Rows[I], Column), FModel->DisplayText(Rows[I], Column)});
  return List;
}

void TGridDataController::PickFilterValue(int Column, const TFilterValue &Value) {
  bool Handled = false;
  if (FOnUserFiltering)
    FOnUserFiltering(Column, Value, Handled);
  if (Handled)
    return;
  std::erase_if(FFilters, [&](const auto &F) { return F.first == Column; });
  if (!protocol::VarIsNull(Value.Value))
    FFilters.emplace_back(Column, Value.Value);
  Changed();
}

bool TGridDataController::IsFiltered(int Column) const {
  return std::any_of(FFilters.begin(), FFilters.end(),
                     [&](const auto &F) { return F.first == Column; });
}

void TGridDataController::ClearFilters() {
  FFilters.clear();
  Changed();
}

void TGridDataController::SetRecordFilter(TRecordFilter Filter) {
  FRecordFilter = std::move(Filter);
  Changed();
}

// --- focus and selection ---

void TGridDataController::SetFocusedRecord(int Record) {
  const int64_t Key = FModel->KeyOfRow(Record);
  if (Key == FFocusedKey && FFocusedGroup.empty())
    return;
  FFocusedKey = Key;
  FFocusedGroup.clear();
  emit FocusChanged();
}

int TGridDataController::FocusedRecord() const {
  return FFocusedKey < 0 || !FFocusedGroup.empty() ? -1 : FModel->RowOfKey(FFocusedKey);
}

void TGridDataController::SetFocusedRow(int Row) {
  if (Row < 0 || Row >= int(FRows.size()))
    return;
  const TGridRow &R = FRows[size_t(Row)];
  if (R.Kind == TGridRowKind::rkRecord) {
    SetFocusedRecord(R.Index);
    return;
  }
  const std::string &Path = FGroups[size_t(R.Index)].Path;
  if (Path == FFocusedGroup)
    return;
  FFocusedGroup = Path;
  emit FocusChanged();
}

int TGridDataController::FocusedRow() const {
  if (!FFocusedGroup.empty()) {
    for (int I = 0; I < int(FRows.size()); ++I)
      if (FRows[size_t(I)].Kind == TGridRowKind::rkGroup &&
          FGroups[size_t(FRows[size_t(I)].Index)].Path == FFocusedGroup)
        return I;
    return -1;
  }
  return RowOfRecord(FocusedRecord());
}

void TGridDataController::SetSelected(int Record, bool Selected) {
  const int64_t Key = FModel->KeyOfRow(Record);
  if (Key < 0)
    return;
  const bool Was = FSelectedKeys.count(Key) > 0;
  if (Was == Selected)
    return;
  if (Selected)
    FSelectedKeys.insert(Key);
  else
    FSelectedKeys.erase(Key);
  emit SelectionChanged();
}

bool TGridDataController::IsSelected(int Record) const {
  return !FSelectedKeys.empty() && FSelectedKeys.count(FModel->KeyOfRow(Record)) > 0;
}

void TGridDataController::ClearSelection() {
  if (FSelectedKeys.empty())
    return;
  FSelectedKeys.clear();
  emit SelectionChanged();
}

std::vector<int> TGridDataController::SelectedRecords() const {
  std::vector<int> Out;
  for (const int R : FOrder)
    if (IsSelected(R))
      Out.push_back(R);
  return Out;
}

// --- rebuilds ---

void TGridDataController::Refresh() {
  FPending = false;
  beginResetModel();
  Sort();
  RebuildGroups();
  ComputeSummaries();
  BuildRows();
  endResetModel();
}

void TGridDataController::OnRowsInserted(int First, int Last) {
  for (auto &C : FCaches)
    if (C)
      for (int R = First; R <= Last; ++R)
        C->Insert(R);
  Changed();
}

void TGridDataController::OnRowsRemoved(int First, int Last) {
  for (auto &C : FCaches)
    if (C)
      for (int R = Last; R >= First; --R)
        C->Erase(R);
  Changed();
}

void TGridDataController::OnDataChanged(int First, int Last) {
  // The footer's old values of a single record, before the caches forget them.
  FOldValues.assign(FFooterSummaries.size(), TOldValue());
  if (First == Last)
    for (size_t I = 0; I < FFooterSummaries.size(); ++I) {
      const int Col = FFooterSummaries[I].Column;
      if (Col < 0 || size_t(Col) >= FCaches.size() || !FCaches[size_t(Col)] ||
          First >= FCaches[size_t(Col)]->Size())
        continue;
      TOldValue &O = FOldValues[I];
      O.Known = true;
      O.Null = FCaches[size_t(Col)]->IsNull(First);
      O.IsNumber = FCaches[size_t(Col)]->Number(First, O.Number);
    }
  for (auto &C : FCaches)
    if (C)
      for (int R = First; R <= Last; ++R)
        C->Load(R);
  if (FUpdateCount > 0) {
    FPending = true;
    return;
  }
  if (First == Last && ChangeInPlace(First))
    return;
  Refresh();
}

// A changed record moves to its new place in the sorted order and into its
// group without sorting or grouping again; false when that is not enough
// (it enters or leaves the filter, or a group appears or empties).
bool TGridDataController::ChangeInPlace(int Record) {
  const auto It = std::find(FOrder.begin(), FOrder.end(), Record);
  const bool Was = It != FOrder.end();
  if (Was != Passes(Record) || !Was)
    return Was == Passes(Record); // a filtered-out record that stays out
  const int P = int(It - FOrder.begin());
  const int Levels = int(FGroupColumns.size());
  int OldLeaf = Levels ? LeafGroupAt(P) : -1;
  if (OldLeaf >= 0 && FGroups[size_t(OldLeaf)].End - FGroups[size_t(OldLeaf)].First == 1)
    return false; // its group would empty
  FOrder.erase(It);
  for (TGridGroup &G : FGroups) {
    if (G.First <= P && P < G.End)
      --G.End;
    else if (G.First > P) {
      --G.First;
      --G.End;
    }
  }
  const int Q = int(std::upper_bound(FOrder.begin(), FOrder.end(), Record,
                                     [this](int A, int B) { return Less(A, B); }) -
                    FOrder.begin());
  int Target = -1;
  if (Levels) {
    if (Q > 0 && SameGroup(FOrder[size_t(Q - 1)], Record, Levels))
      Target = LeafGroupAt(Q - 1);
    else if (Q < int(FOrder.size()) && SameGroup(FOrder[size_t(Q)], Record, Levels))
      Target = LeafGroupAt(Q);
    if (Target < 0) {
      FOrder.insert(FOrder.begin() + Q, Record);
      RebuildGroups();
      beginResetModel();
      ComputeSummaries();
      BuildRows();
      endResetModel();
      return true;
    }
  }
  FOrder.insert(FOrder.begin() + Q, Record);
  std::vector<bool> Holds(FGroups.size());
  for (int G = Target; G >= 0; G = FGroups[size_t(G)].Parent)
    Holds[size_t(G)] = true;
  for (size_t G = 0; G < FGroups.size(); ++G) {
    if (Holds[G])
      ++FGroups[G].End;
    else if (FGroups[G].First >= Q) {
      ++FGroups[G].First;
      ++FGroups[G].End;
    }
  }
  // Summaries of the groups it left and joined, and the footer.
  for (int G = OldLeaf; G >= 0; G = FGroups[size_t(G)].Parent)
    ComputeGroupSummaries(G);
  for (int G = Target; G >= 0; G = FGroups[size_t(G)].Parent)
    ComputeGroupSummaries(G);
  UpdateFooter(Record);
  if (FOnAfterSummary)
    FOnAfterSummary(*this);
  emit SummariesComputed();
  if (P == Q && Target == OldLeaf) {
    // Same place in the same group: the rows stay, their texts and the
    // group summaries change.
    if (!FRows.empty())
      emit dataChanged(index(0, 0), index(int(FRows.size()) - 1, std::max(0, columnCount() - 1)));
    return true;
  }
  beginResetModel();
  BuildRows();
  endResetModel();
  return true;
}

// --- table model ---

int TGridDataController::rowCount(const QModelIndex &Parent) const {
  return Parent.isValid() ? 0 : int(FRows.size());
}

int TGridDataController::columnCount(const QModelIndex &Parent) const {
  return Parent.isValid() ? 0 : FModel->ColumnCount();
}

QVariant TGridDataController::data(const QModelIndex &Index, int Role) const {
  if (!checkIndex(Index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
    return {};
  const TGridRow &R = FRows[size_t(Index.row())];
  switch (Role) {
  case RowKindRole: return int(R.Kind);
  case LevelRole: return R.Level;
  case RecordRole: return R.Kind == TGridRowKind::rkRecord ? R.Index : -1;
  case ExpandedRole: return R.Kind == TGridRowKind::rkRecord ? QVariant() : IsExpanded(R.Index);
  case Qt::DisplayRole: break;
  default: return {};
  }
  switch (R.Kind) {
  case TGridRowKind::rkRecord: return FModel->DisplayText(R.Index, Index.column());
  case TGridRowKind::rkGroup: {
    if (Index.column() != 0)
      return QString();
    const QString S = GroupRowSummaryText(R.Index);
    return S.isEmpty() ? GroupText(R.Index) : GroupText(R.Index) + u' ' + S;
  }
  case TGridRowKind::rkGroupFooter: {
    QStringList Parts;
    for (size_t I = 0; I < FDefaultSummaries.size(); ++I) {
      const TSummaryItem &S = FDefaultSummaries[I];
      if (S.Position == spFooter && S.Column == Index.column())
        Parts << SummaryText(S, GroupSummary(R.Index, int(I)));
    }
    return Parts.join(u'\n');
  }
  }
  return {};
}

QVariant TGridDataController::headerData(int Section, Qt::Orientation Orientation, int Role) const {
  return FModel->headerData(Section, Orientation, Role);
}

} // namespace zel::widgets
