// Speed of the grid's data controller over 100,000 rows (id, name,
// date-time, amount, status): loading, grouping by day and status sorted by
// name, a two-key sort, a filter pick, a one-row change and the summaries.
// Prints "name: value unit" lines and "ratio name: value" lines: the
// two-key sort against std::sort of the same key tuples (aim: at most 2),
// a one-column sort and a one-value filter against QSortFilterProxyModel
// over the same model (aim: below 1). A one-row change aims at under 1 ms.
#include "widgets/DataSetTableModel.h"
#include "widgets/GridDataController.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSortFilterProxyModel>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <tuple>

using namespace zel::widgets;
using namespace zel::protocol;
using TClock = std::chrono::steady_clock;

namespace {

constexpr int Rows = 100000;
enum { cId, cName, cWhen, cAmount, cStatus };

double Seconds(TClock::time_point T0) {
  return std::chrono::duration<double>(TClock::now() - T0).count();
}

// Best time of Runs runs; Prepare runs untimed before each.
double Best(int Runs, const std::function<void()> &Prepare, const std::function<void()> &Work) {
  double Min = 1e30;
  for (int I = 0; I < Runs; ++I) {
    Prepare();
    const auto T0 = TClock::now();
    Work();
    Min = std::min(Min, Seconds(T0));
  }
  return Min;
}

void Fill(TMemData &D) {
  D.AddField("id", ftInteger);
  D.AddField("name", ftString, 40);
  D.AddField("when", ftDateTime);
  D.AddField("amount", ftFloat);
  D.AddField("status", ftInteger);
  D.Open();
  std::mt19937 Rng(7);
  const char *Words[] = {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf",
                         "hotel", "india", "juliet",  "kilo",  "lima", "mike",    "november"};
  D.DisableControls();
  for (int I = 0; I < Rows; ++I) {
    D.Append();
    D.Field(1).SetAsInteger(I + 1);
    D.Field(2).SetAsString(std::string(Words[Rng() % 14]) + " " + Words[Rng() % 14] + " " +
                           std::to_string(Rng() % 1000));
    D.Field(3).SetAsDateTime(45000 + (Rng() % 1000) + (Rng() % 86400) / 86400.0);
    D.Field(4).SetAsFloat((Rng() % 100000) / 100.0);
    D.Field(5).SetAsInteger(int(Rng() % 5) + 1);
    D.Post();
  }
  D.EnableControls();
}

// Date-times compare by their day, as a client's date columns do.
std::optional<int> ByDay(const TCompareArgs &A) {
  if (A.Column != cWhen)
    return std::nullopt;
  const TFieldValue X = A.Value1(), Y = A.Value2();
  if (VarIsNull(X) || VarIsNull(Y))
    return VarIsNull(X) == VarIsNull(Y) ? 0 : (VarIsNull(X) ? -1 : 1);
  const double DX = std::floor(std::get<double>(X)), DY = std::floor(std::get<double>(Y));
  return DX < DY ? -1 : (DX > DY ? 1 : 0);
}

void Reset(TGridDataController &G) {
  G.BeginUpdate();
  G.ClearGrouping();
  G.ClearSorting();
  G.ClearFilters();
  G.SetCompareHook({});
  G.EndUpdate();
}

} // namespace

int main(int Argc, char **Argv) {
  QCoreApplication App(Argc, Argv);
  TMemData Data;
  const auto FillStart = TClock::now();
  Fill(Data);
  const double FillTime = Seconds(FillStart);
  TDataSetTableModel Model;
  Model.AddColumn("id", "Id");
  Model.AddColumn("name", "Name");
  Model.AddColumn("when", "When");
  Model.AddColumn("amount", "Amount");
  Model.AddColumn("status", "Status");
  Model.SetKeyFieldName("id");

  std::unique_ptr<TGridDataController> Grid;
  const double Load = Best(
      3,
      [&] {
        Grid.reset();
        Model.SetDataSet(nullptr);
      },
      [&] {
        Model.SetDataSet(&Data);
        Grid = std::make_unique<TGridDataController>(&Model);
      });
  std::printf("rows: %d\n", Rows);
  std::printf("dataset fill: %.1f ms\n", FillTime * 1e3);
  std::printf("load (model and controller over the filled dataset): %.1f ms\n", Load * 1e3);
  TGridDataController &G = *Grid;

  // Grouped by day and status, sorted by name.
  const double Group = Best(
      3, [&] { Reset(G); },
      [&] {
        G.BeginUpdate();
        G.SetCompareHook(ByDay);
        G.SetGroupIndex(cWhen, 0);
        G.SetGroupIndex(cStatus, 1);
        G.SetSortOrder(cName, soAscending);
        G.EndUpdate();
      });
  std::printf("group by day and status sorted by name: %.1f ms (%zu groups)\n", Group * 1e3,
              G.Groups().size());

  // Summaries in that state: a footer of every kind and group sums.
  G.DefaultSummaries() = {{cAmount, skSum, "0.00", spGroup, {}},
                          {cAmount, skCount, "", spFooter, {}}};
  G.FooterSummaries() = {{cAmount, skSum, "", spGroup, {}},
                         {cAmount, skMin, "", spGroup, {}},
                         {cAmount, skMax, "", spGroup, {}},
                         {cAmount, skCount, "", spGroup, {}},
                         {cAmount, skAverage, "", spGroup, {}}};
  const double Summaries = Best(
      5, [] {}, [&] { G.SummariesChanged(); });
  std::printf("summaries (5 footer, 2 per group): %.2f ms\n", Summaries * 1e3);

  // One row changed in that state: it moves to its new place.
  std::vector<double> Changes;
  std::mt19937 Rng(11);
  for (int I = 0; I < 201; ++I) {
    Data.SetRecNo(int(Rng() % Rows) + 1);
    Data.Edit();
    Data.Field(2).SetAsString("changed " + std::to_string(Rng() % 100000));
    Data.Field(4).SetAsFloat((Rng() % 1000) / 10.0);
    const auto T0 = TClock::now();
    Data.Post();
    Changes.push_back(Seconds(T0));
  }
  std::sort(Changes.begin(), Changes.end());
  std::printf("one-row change (median of %zu): %.3f ms\n", Changes.size(),
              Changes[Changes.size() / 2] * 1e3);
  G.DefaultSummaries().clear();
  G.FooterSummaries().clear();
  G.SummariesChanged();

  // Two-key sort against std::sort of the same (status, name, row) tuples.
  const double TwoKeys = Best(
      5, [&] { Reset(G); },
      [&] {
        G.BeginUpdate();
        G.SetSortOrder(cStatus, soAscending);
        G.SetSortOrder(cName, soAscending, true);
        G.EndUpdate();
      });
  std::vector<std::tuple<int64_t, std::string, int>> Tuples, Work;
  for (int R = 0; R < Rows; ++R)
    Tuples.emplace_back(
        Data.Field(5).ValueAt(R).index() == 2 ? std::get<int64_t>(Data.Field(5).ValueAt(R)) : 0,
        std::get<std::string>(Data.Field(2).ValueAt(R)), R);
  const double Std = Best(
      5, [&] { Work = Tuples; }, [&] { std::sort(Work.begin(), Work.end()); });
  // The first sort after a reload also reads the keys' values.
  const double Cold = Best(
      3,
      [&] {
        Reset(G);
        Data.DisableControls();
        Data.EnableControls(); // a reload: the controller forgets its values
      },
      [&] {
        G.BeginUpdate();
        G.SetSortOrder(cStatus, soAscending);
        G.SetSortOrder(cName, soAscending, true);
        G.EndUpdate();
      });
  std::printf("two-key sort: %.1f ms\n", TwoKeys * 1e3);
  std::printf("two-key sort after a reload (values read): %.1f ms\n", Cold * 1e3);
  std::printf("std::sort of the key tuples: %.1f ms\n", Std * 1e3);
  std::printf("ratio two-key sort: %.2f\n", TwoKeys / Std);

  // One-column sort against QSortFilterProxyModel over the same model.
  const double OneKey = Best(
      3, [&] { Reset(G); }, [&] { G.SetSortOrder(cName, soAscending); });
  QSortFilterProxyModel Proxy;
  Proxy.setSourceModel(&Model);
  const double ProxySort = Best(
      3, [&] { Proxy.sort(-1); }, [&] { Proxy.sort(cName); });
  std::printf("one-column sort: %.1f ms\n", OneKey * 1e3);
  std::printf("proxy one-column sort: %.1f ms\n", ProxySort * 1e3);
  std::printf("ratio one-column sort: %.2f\n", OneKey / ProxySort);

  // A one-value filter pick: status 3 only.
  const TFilterValue Three{TFieldValue(int64_t(3)), "3"};
  const double Pick = Best(
      3, [&] { Reset(G); }, [&] { G.PickFilterValue(cStatus, Three); });
  const size_t Kept = G.SortedRecords().size();
  Proxy.sort(-1);
  Proxy.setFilterKeyColumn(cStatus);
  const double ProxyFilter = Best(
      3, [&] { Proxy.setFilterRegularExpression(QString()); },
      [&] { Proxy.setFilterRegularExpression(QRegularExpression(QStringLiteral("^3$"))); });
  std::printf("filter pick: %.1f ms (%zu rows kept, proxy %d)\n", Pick * 1e3, Kept,
              Proxy.rowCount());
  std::printf("proxy one-value filter: %.1f ms\n", ProxyFilter * 1e3);
  std::printf("ratio one-value filter: %.2f\n", Pick / ProxyFilter);
  return 0;
}
