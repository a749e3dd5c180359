// TGridDataController: the headless core of the data grid. Over a
// TDataSetTableModel it groups by columns, sorts by several keys, filters
// by header picks, computes summaries and keeps focus and selection by key;
// as a Qt table model it lists the rows the grid shows (group rows, records
// and group footers, collapsed groups without their content).
#pragma once

#include "widgets/DataSetTableModel.h"

#include <QAbstractTableModel>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace zel::widgets {

enum TSortOrder : uint8_t { soNone = 0, soAscending = 1, soDescending = 2 };
enum TSummaryKind : uint8_t { skNone = 0, skSum, skMin, skMax, skCount, skAverage };
// Where a group summary shows: in the group row or in the group footer.
enum TSummaryPosition : uint8_t { spGroup = 0, spFooter = 1 };
enum TGroupFootersMode : uint8_t {
  gfInvisible = 0,
  gfVisibleWhenExpanded = 1,
  gfAlwaysVisible = 2
};

struct TSummaryItem;
// Fills Text for a computed summary value (Text holds the default on entry).
using TSummaryTextHook = std::function<void(const TSummaryItem &Item,
                                            const protocol::TFieldValue &Value, QString &Text)>;

// One summary: a kind over a column's values, its number format and where
// it shows (group summaries only).
struct TSummaryItem {
  int Column = -1;
  TSummaryKind Kind = skNone;
  QString Format;
  TSummaryPosition Position = spGroup;
  TSummaryTextHook OnGetText;
};

enum class TGridRowKind : uint8_t { rkRecord, rkGroup, rkGroupFooter };

// A row the grid shows: a record (Index = dataset row) or a group row or
// group footer (Index = group number).
struct TGridRow {
  TGridRowKind Kind = TGridRowKind::rkRecord;
  int Level = 0;
  int Index = -1;
};

// A group: records of equal values in the grouped columns up to its level,
// the positions [First, End) of the sorted records.
struct TGridGroup {
  int Level = 0;
  int Column = -1;
  int Parent = -1;
  int First = 0, End = 0;
  std::vector<int> Children;
  std::string Path; // names the group across rebuilds (its values' texts)
  std::vector<protocol::TFieldValue> Summaries; // one per default summary item
};

// An entry of a header filter list; a null value is "(All)".
struct TFilterValue {
  protocol::TFieldValue Value;
  QString Text;
};

class TGridDataController;

// What the compare hook gets: two dataset rows and a column; the values
// are read only when asked for.
struct TCompareArgs {
  const TGridDataController &Controller;
  int Row1, Row2, Column;
  // Set when the second value is a header filter's pick: Row2 is -1 then.
  const protocol::TFieldValue *Pick = nullptr;
  protocol::TFieldValue Value1() const;
  protocol::TFieldValue Value2() const;
};

// Main thread only. Rows of the table model: one per shown row; columns:
// those of the data model. DisplayRole of a group row is its text in
// column 0; of a group footer its summaries under their columns.
class TGridDataController : public QAbstractTableModel {
  Q_OBJECT
public:
  enum TRole : int {
    RowKindRole = Qt::UserRole + 100, // int(TGridRowKind)
    LevelRole,
    RecordRole, // dataset row of a record row, -1 otherwise
    ExpandedRole,
  };
  // The result of a comparison, or nothing for the plain comparison.
  using TCompareHook = std::function<std::optional<int>(const TCompareArgs &Args)>;
  using TGroupTextHook = std::function<void(const TGridGroup &Group, QString &Text)>;
  using TAfterSummaryHook = std::function<void(TGridDataController &Controller)>;
  using TFilterValuesHook = std::function<void(int Column, std::vector<TFilterValue> &Values)>;
  using TUserFilteringHook =
      std::function<void(int Column, const TFilterValue &Value, bool &Handled)>;

  explicit TGridDataController(TDataSetTableModel *Model, QObject *Parent = nullptr);
  ~TGridDataController() override;
  TDataSetTableModel *Model() const { return FModel; }

  // --- update bracket: one rebuild at the last EndUpdate ---
  void BeginUpdate();
  void EndUpdate();

  // --- sorting ---
  struct TSortKey {
    int Column;
    TSortOrder Order;
  };
  // Sorts by Column; Add keeps the other keys (the column moves to the end
  // when it was not sorted yet), else the column becomes the only key.
  // soNone removes the column from the keys.
  void SetSortOrder(int Column, TSortOrder Order, bool Add = false);
  void ClearSorting();
  const std::vector<TSortKey> &SortKeys() const { return FSortKeys; }
  TSortOrder SortOrderOf(int Column) const;
  int SortIndexOf(int Column) const;

  // --- grouping ---
  // Groups by Column at Index (0 outermost; past the end appends); -1
  // ungroups.
  void SetGroupIndex(int Column, int Index);
  void ClearGrouping();
  const std::vector<int> &GroupColumns() const { return FGroupColumns; }
  int GroupIndexOf(int Column) const;

  // --- hooks (setting one replaces the one before) ---
  void SetCompareHook(TCompareHook Hook);
  void SetGroupTextHook(TGroupTextHook Hook) { FOnGroupText = std::move(Hook); }
  void SetAfterSummaryHook(TAfterSummaryHook Hook) { FOnAfterSummary = std::move(Hook); }
  void SetFilterValuesHook(TFilterValuesHook Hook) { FOnFilterValues = std::move(Hook); }
  void SetUserFilteringHook(TUserFilteringHook Hook) { FOnUserFiltering = std::move(Hook); }

  // Comparison of Column in two dataset rows through the hook.
  int Compare(int Column, int Row1, int Row2) const;
  // The value of Column in a dataset row, as sorting and summaries see it.
  protocol::TFieldValue Value(int Column, int Row) const;

  // --- groups and rows ---
  const std::vector<TGridGroup> &Groups() const { return FGroups; }
  // Top-level groups in order.
  const std::vector<int> &RootGroups() const { return FRootGroups; }
  // Dataset rows that pass the filter, in sorted order.
  const std::vector<int> &SortedRecords() const { return FOrder; }
  const std::vector<TGridRow> &Rows() const { return FRows; }
  // A record of the group (its first) and "Caption: value" after the hook.
  int GroupRecord(int Group) const;
  QString GroupText(int Group) const;
  // The group row's summaries ("(12, 3)"), empty without any.
  QString GroupRowSummaryText(int Group) const;
  void SetExpanded(int Group, bool Expanded);
  bool IsExpanded(int Group) const;
  void FullExpand();
  void FullCollapse();
  void SetAlwaysExpanded(bool On);
  bool AlwaysExpanded() const { return FAlwaysExpanded; }
  void SetGroupFooters(TGroupFootersMode Mode);
  TGroupFootersMode GroupFooters() const { return FGroupFooters; }
  // Display row of a dataset row, -1 when not shown.
  int RowOfRecord(int Record) const;

  // --- summaries ---
  // Edit the lists, then SummariesChanged.
  std::vector<TSummaryItem> &DefaultSummaries() { return FDefaultSummaries; }
  std::vector<TSummaryItem> &FooterSummaries() { return FFooterSummaries; }
  const std::vector<TSummaryItem> &DefaultSummaries() const { return FDefaultSummaries; }
  const std::vector<TSummaryItem> &FooterSummaries() const { return FFooterSummaries; }
  void SummariesChanged();
  // Values: a double for sum, minimum, maximum and average of numbers
  // (minimum and maximum of text: the text), an integer for count; null
  // when there is nothing to summarise.
  protocol::TFieldValue GroupSummary(int Group, int Item) const;
  protocol::TFieldValue FooterSummary(int Item) const;
  // A value's text: the item's format (dates as dates), then its hook.
  QString SummaryText(const TSummaryItem &Item, const protocol::TFieldValue &Value) const;
  // The summary of Kind over Column for every record that passes the
  // filter, computed now (for menus that show it before it is chosen).
  protocol::TFieldValue ComputeSummary(int Column, TSummaryKind Kind) const;

  // --- header filter ---
  // "(All)" first, then the hook's values, else the column's distinct
  // values in order (nulls left out).
  std::vector<TFilterValue> FilterValues(int Column) const;
  // A pick: the hook may handle it; else "(All)" clears the column's
  // filter and any other value keeps only the rows of that value.
  void PickFilterValue(int Column, const TFilterValue &Value);
  bool IsFiltered(int Column) const;
  void ClearFilters();

  // --- record filter ---
  // A predicate over dataset rows besides the header picks: records for
  // which it answers false are not shown. Setting one (nullptr: none)
  // filters again at once; ClearFilters leaves it alone. The predicate is
  // asked again at every rebuild, so one that reads state of its own calls
  // Refresh after that state changed.
  using TRecordFilter = std::function<bool(int Record)>;
  void SetRecordFilter(TRecordFilter Filter);
  bool HasRecordFilter() const { return bool(FRecordFilter); }

  // --- focus and selection, by key ---
  void SetFocusedRecord(int Record);
  int FocusedRecord() const;
  int64_t FocusedKey() const { return FFocusedKey; }
  // A group row may hold the focus too.
  void SetFocusedRow(int Row);
  int FocusedRow() const;
  void SetSelected(int Record, bool Selected);
  bool IsSelected(int Record) const;
  void ClearSelection();
  // Dataset rows of the selected records that exist, in shown order.
  std::vector<int> SelectedRecords() const;

  // Rebuilds everything from the dataset (sort, groups, summaries).
  void Refresh();

  int rowCount(const QModelIndex &Parent = QModelIndex()) const override;
  int columnCount(const QModelIndex &Parent = QModelIndex()) const override;
  QVariant data(const QModelIndex &Index, int Role = Qt::DisplayRole) const override;
  QVariant headerData(int Section, Qt::Orientation Orientation,
                      int Role = Qt::DisplayRole) const override;

signals:
  void FocusChanged();
  void SelectionChanged();
  void SortingChanged();
  void GroupingChanged();
  void SummariesComputed();

private:
  class TValueCache;
  TValueCache &Cache(int Column) const;
  struct TPlanKey {
    const TValueCache *Cache;
    int Column;
    bool Descending;
  };
  void MakePlan();
  bool Less(int A, int B) const;
  bool SameGroup(int A, int B, int Levels) const;
  bool Passes(int Record) const;
  void Sort();
  void SortByCodes();
  void RebuildGroups();
  void ComputeGroupSummaries(int Group);
  void ComputeSummaries();
  void BuildRows();
  void Changed(); // rebuilds now or at EndUpdate
  void Publish(); // the model signal after a rebuild
  bool ChangeInPlace(int Record);
  int LeafGroupAt(int Position) const;
  void ForgetCaches();
  struct TAggregate {
    int64_t Records = 0, NonNull = 0, Numbers = 0;
    double Sum = 0;
    int MinRecord = -1, MaxRecord = -1;
  };
  struct TOldValue {
    bool Known = false, Null = true, IsNumber = false;
    double Number = 0;
  };
  TAggregate Aggregate(int Column, TSummaryKind Kind, int First, int End) const;
  protocol::TFieldValue ValueOf(int Column, TSummaryKind Kind, const TAggregate &A) const;
  protocol::TFieldValue Summarise(int Column, TSummaryKind Kind, int First, int End) const;
  void ComputeFooter();
  void UpdateFooter(int Record);

  void OnRowsInserted(int First, int Last);
  void OnRowsRemoved(int First, int Last);
  void OnDataChanged(int First, int Last);

  TDataSetTableModel *FModel;
  int FUpdateCount = 0;
  bool FPending = false;
  std::vector<TSortKey> FSortKeys;
  std::vector<int> FGroupColumns;
  std::vector<std::pair<int, protocol::TFieldValue>> FFilters;
  TCompareHook FOnCompare;
  TGroupTextHook FOnGroupText;
  TAfterSummaryHook FOnAfterSummary;
  TFilterValuesHook FOnFilterValues;
  TUserFilteringHook FOnUserFiltering;
  TRecordFilter FRecordFilter;
  mutable std::vector<std::unique_ptr<TValueCache>> FCaches; // by column, made on use
  std::vector<TPlanKey> FPlan;                               // the order's keys, groups first

  std::vector<int> FOrder;
  std::vector<TGridGroup> FGroups;
  std::vector<int> FRootGroups;
  std::vector<int> FLeafGroups; // innermost groups in order
  std::set<std::string> FExpanded;
  bool FAlwaysExpanded = false;
  TGroupFootersMode FGroupFooters = gfVisibleWhenExpanded;
  std::vector<TGridRow> FRows;
  std::vector<int> FRowOfRecord;

  std::vector<TSummaryItem> FDefaultSummaries, FFooterSummaries;
  std::vector<protocol::TFieldValue> FFooterValues;
  std::vector<TAggregate> FFooterAgg;
  std::vector<TOldValue> FOldValues; // of the record being changed

  int64_t FFocusedKey = -1;
  std::string FFocusedGroup; // path of a focused group row
  std::unordered_set<int64_t> FSelectedKeys;
};

} // namespace zel::widgets
