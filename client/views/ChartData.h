// The chart's figures without any widget: the categories of one drill-down
// step over a dataset's rows (one per distinct value of the step's level
// field, or one per row below the last level), each series' aggregate per
// category (Sum, Min, Max, Count, Average), paging, and the value texts of
// levels and series. TOVChartCtrl and its view draw what this computes.
//
// Plain functions and value types; no Qt. The dataset is read, never
// changed; same thread rule as the dataset.
#pragma once

#include "protocol/MemData.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zel::client {

// The summary kinds, by their place in the summary-kind combo.
enum TChartSummaryKind : int {
  cskNone = 0,
  cskSum = 1,
  cskMin = 2,
  cskMax = 3,
  cskCount = 4,
  cskAverage = 5,
};
inline constexpr int ChartSummaryKindCount = 6;
inline constexpr int ChartCategoriesPerPage = 10;

// One value series: its field (empty: it counts the records) and summary
// kind, and the caption shown for it.
struct TChartSeriesDef {
  std::string FieldName;
  int SummaryKind = cskNone;
  std::string Caption;
  // Whether its values are counts (shown as plain numbers).
  bool Counts() const { return FieldName.empty() || SummaryKind == cskCount; }
};

// What the chart is bound to.
struct TChartSetup {
  const protocol::TMemData *Data = nullptr; // not owned
  std::string KeyField = "ID";
  std::string CategoryField = "name";
  // Drill-down level fields, outermost first.
  std::vector<std::string> Levels;
  std::vector<TChartSeriesDef> Series;
  // Rows it leaves out are not charted; empty: every row.
  std::function<bool(int Record)> RecordFilter;
};

// One category of a drill-down step.
struct TChartCategory {
  // The level's value, or below the last level the row's category value.
  protocol::TFieldValue Key;
  // The row below the last level; -1 for a group.
  int Record = -1;
  // Rows in the category.
  int RecordCount = 0;
  // One per series; none where the series has no value here.
  std::vector<std::optional<double>> Values;
};

// The aggregate of Values by Kind: Sum, Min, Max and Average of the values
// (none when there are none), Count their number; None gives none.
std::optional<double> ChartSummarize(int Kind, const std::vector<double> &Values);

// The categories of the step below Path (one value per level already
// drilled into; Path longer than the levels is cut to them). Above the
// last level: one category per distinct value of the next level field
// among the rows matching Path (an empty text counting as null), in
// ascending order of value (null first),
// each series aggregated over its non-null values by its kind (a series
// without a field counts the rows). Below the last level: one category per
// matching row in dataset order with the series field's value (1 for a
// series without a field). A missing field reads as null. Empty without
// data.
std::vector<TChartCategory> ChartCategories(const TChartSetup &Setup,
                                            const std::vector<protocol::TFieldValue> &Path);

// The number of pages of Count categories (at least 1) and the range of
// page Page (clamped to the pages) as [First, Last).
int ChartPageCount(int Count);
void ChartPageRange(int Count, int Page, int &First, int &Last);

// A value as plain text: numbers in their shortest form with "." as
// decimal point, texts as they are, "" for null.
std::string ChartPlainText(const protocol::TFieldValue &Value);

// What the value texts look up outside the dataset; an empty hook leaves
// its rule out.
struct TChartTextContext {
  // The master is a grid: "id_parent" values read as the group's name.
  bool GridMaster = false;
  const protocol::TMemData *Data = nullptr; // the master's rows; not owned
  std::string Unassigned = "Unassigned";
  std::function<std::optional<std::string>(int64_t StatusID)> StatusName;
  std::function<std::string(int Priority)> PriorityName;
  std::function<std::string(double Days)> Duration;
  std::function<std::string(double Day)> ShortDate;
  // The custom field's value text; none when no such field exists.
  std::function<std::optional<std::string>(const std::string &FieldID,
                                           const protocol::TFieldValue &Value)>
      CustomFieldText;
};

// A drill-down level's value as shown ("" for null, but the Unassigned
// text for a null or empty "assigned_str"); the field name is compared without regard
// to case.
std::string ChartGroupValueText(const TChartTextContext &Context, const std::string &FieldName,
                                const protocol::TFieldValue &Value);
// A series value as shown: a counting series the plain number, otherwise
// by its field as for the levels ("complete" as "55.00 %", durations in
// the duration style ...).
std::string ChartSeriesValueText(const TChartTextContext &Context, const TChartSeriesDef &Series,
                                 const std::optional<double> &Value);

} // namespace zel::client
