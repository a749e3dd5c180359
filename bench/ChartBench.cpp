// The chart panel's rebuild over a task list of 20,000 tasks grouped by
// status in the kit's grid, against the aggregation alone on the same run:
// prints "chart_rebuild_20000: <ms> ms" (following the grid: combos,
// binding, aggregation and drawing the first page) and "ratio
// chart_rebuild/chart_aggregate: <x>" (the share of the widgets).
#include "client/views/ChartCtrl.h"
#include "client/views/TaskGridViewCtrl.h"
#include "testing/client/ModuleFixture.h"
#include "widgets/GridDataController.h"
#include "widgets/GridView.h"

#include <QApplication>
#include <QComboBox>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

using namespace zel;
using TClock = std::chrono::steady_clock;

namespace {

constexpr int Tasks = 20000;
constexpr int Statuses = 12;
constexpr int Runs = 20;

double MeanSeconds(const std::function<void()> &Work) {
  Work(); // warm-up
  const auto T0 = TClock::now();
  for (int I = 0; I < Runs; ++I)
    Work();
  return std::chrono::duration<double>(TClock::now() - T0).count() / Runs;
}

} // namespace

int main(int argc, char **argv) {
  if (!std::getenv("QT_QPA_PLATFORM"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication App(argc, argv);
  testing::TModuleFixture F;
  F.Module.SetRecalcTaskEnabled(false);
  client::TBaseSimpleViewCtrlManager Views;
  client::BindViewCtrlManager(F.Module, Views);

  protocol::TMemData Data;
  for (const char *N : {"ID", "ID_PARENT", "TASK_TYPE", "ID_STATUS"})
    Data.AddField(N, protocol::ftLargeint);
  Data.AddField("NAME", protocol::ftString, 40);
  Data.AddField("ESTIMATED_TIME", protocol::ftFloat);
  Data.Open();
  for (int I = 1; I <= Tasks; ++I) {
    Data.Append();
    Data.FieldByName("ID").SetAsLargeInt(I);
    Data.FieldByName("ID_PARENT").SetAsLargeInt(1);
    Data.FieldByName("TASK_TYPE").SetAsLargeInt(2);
    Data.FieldByName("ID_STATUS").SetAsLargeInt(100 + I % Statuses);
    Data.FieldByName("NAME").SetAsString("task " + std::to_string(I));
    Data.FieldByName("ESTIMATED_TIME").SetAsFloat((I % 40) / 24.0);
    Data.Post();
  }
  widgets::TDataSetTableModel Model;
  Model.SetDataSet(&Data);
  Model.AddColumn("NAME", "Name");
  Model.AddColumn("ID_STATUS", "Status");
  widgets::TGridDataController Grid(&Model);
  widgets::TGridView GridView(&Grid);
  client::TOVTaskGridViewCtrl List(F.Module, Views, F.UI);
  List.SetName("qTaskList");
  List.SetMemData(&Data);
  List.SetGridView(&GridView);
  Grid.SetGroupIndex(1, 0);

  client::TOVChartView View;
  View.resize(760, 420);
  QComboBox Field1, Field2, SumKind;
  client::TOVChartCtrl Chart(F.Module, Views, F.UI);
  Chart.SetChartView(&View);
  Chart.SetValueCombo1(&Field1);
  Chart.SetValueCombo2(&Field2);
  Chart.SetSummaryKindCombo(&SumKind);
  Chart.SetRefreshLocked(false);
  Chart.MasterEvent(client::ekFocusedRecordChanged,
                    static_cast<client::TBaseSimpleViewCtrl *>(&List), {});
  Field1.setCurrentIndex(1); // estimated time
  SumKind.setCurrentIndex(client::cskSum);
  if (View.Categories().size() != size_t(Statuses) || View.Setup().Levels.size() != 1) {
    std::fprintf(stderr, "bench_chart: %zu categories on %zu levels\n", View.Categories().size(),
                 View.Setup().Levels.size());
    return 1;
  }

  const double Rebuild = MeanSeconds([&] { Chart.QueueRefresh(); });
  const client::TChartSetup Setup = View.Setup();
  size_t Count = 0;
  const double Aggregate = MeanSeconds([&] { Count = client::ChartCategories(Setup, {}).size(); });
  if (Count != size_t(Statuses))
    return 1;
  std::printf("chart_rebuild_20000: %.2f ms\n", Rebuild * 1000);
  std::printf("chart_aggregate_20000: %.2f ms\n", Aggregate * 1000);
  std::printf("ratio chart_rebuild/chart_aggregate: %.2f\n", Rebuild / Aggregate);
  return 0;
}
