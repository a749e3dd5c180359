// The "Charts" panel: TOVChartView draws the figures of ChartData.h as one
// pie per series (slices captioned with their share, "#0 %"), ten
// categories a page with paging, and drill-down on a slice click with a
// way back. TOVChartCtrl follows the task view whose focused record
// changed last (event 34): it binds the chart to that view's in-memory
// rows, with the grid's grouping as drill-down levels (the calendar's
// assignment text; for a task tree the focused group's members), the
// value fields and summary kind chosen in its combos, and exports the
// shown categories and values as a spreadsheet (command 105). It loads
// nothing from the server.
//
// Main thread only.
#pragma once

#include "client/views/BaseViewCtrl.h"
#include "client/views/ChartData.h"
#include "widgets/ViewExporter.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QChart;
class QChartView;
class QComboBox;
class QGraphicsSimpleTextItem;
class QLabel;
class QToolButton;

namespace zel::client {

class TCFManager;
class TOVAppPropertiesMng;
class TOVBaseTaskViewCtrl;
class TOVStatusManager;

inline constexpr int32_t cmdChartFieldCombo1 = 101, cmdChartFieldCombo2 = 102,
                         cmdChartSumKind1 = 103, cmdChartSumKind2 = 104, cmdChartExport = 105;

// The chart widget: a QChartView under a row with the drill-down path, the
// way back and the paging buttons.
class TOVChartView : public QWidget {
public:
  explicit TOVChartView(QWidget *Parent = nullptr);
  ~TOVChartView() override;

  // Rebinds: the drill path and page start over. Texts gives the level and
  // series value texts. The chart follows later changes of the rows (once
  // per turn of the event loop); the dataset must outlive the binding.
  void SetSetup(TChartSetup Setup, TChartTextContext Texts);
  const TChartSetup &Setup() const { return FSetup; }
  const TChartTextContext &Texts() const { return FTexts; }
  // Level and series captions for the path line and the pies.
  void SetLevelCaptions(std::vector<std::string> Captions) { FLevelCaptions = std::move(Captions); }
  // Set by a click handler to refuse the drill-down of that click.
  std::function<void(const TChartCategory &Category, bool &Handled)> OnValueClick;

  // --- the shown step ---
  const std::vector<protocol::TFieldValue> &Path() const { return FPath; }
  // Every category of the step (all pages).
  const std::vector<TChartCategory> &Categories() const { return FCategories; }
  std::string CategoryText(const TChartCategory &Category) const;
  int Page() const { return FPage; }
  int PageCount() const { return ChartPageCount(static_cast<int>(FCategories.size())); }
  void SetPage(int Page);
  // Drills into category Index of the step (nothing below the last level
  // or when the click handler refuses it); true when it did.
  bool ClickCategory(int Index);
  // One level up; false at the top.
  bool DrillUp();
  // The step as a table: the category column, then one per series.
  widgets::TExportTable ExportTable() const;

  QChartView *ChartView() const { return FView; }
  QChart *Chart() const;
  // The slice labels of series S on the shown page, as drawn.
  std::vector<QString> SliceLabels(int S) const;
  // The legend's texts, one per category of the shown page.
  std::vector<QString> LegendLabels() const;

private:
  void Rebuild();
  void Draw();
  void PlaceCaptions();
  void Observe(const protocol::TMemData *Data);

  TChartSetup FSetup;
  TChartTextContext FTexts;
  std::vector<std::string> FLevelCaptions;
  std::vector<protocol::TFieldValue> FPath;
  std::vector<TChartCategory> FCategories;
  int FPage = 0;
  QChartView *FView;
  QLabel *FPathLabel, *FPageLabel;
  QToolButton *FBack, *FPrev, *FNext;
  std::vector<QGraphicsSimpleTextItem *> FCaptions; // owned by the chart
  protocol::TMemData *FObserved = nullptr;
  int FObserverID = 0;
  QTimer FDataTimer; // the rows changed: rebuild once they are in
};

class TOVChartCtrl : public TOVBaseViewCtrl {
public:
  // Registers commands 101 to 105, follows events 7, 9 and 10 and takes
  // its master from event 34.
  TOVChartCtrl(Tdm_bridge_client &Module, TBaseSimpleViewCtrlManager &Manager, TConnectionUI &UI,
               QObject *Owner = nullptr);
  ~TOVChartCtrl() override;
  std::string ClassName() const override { return "TOVChartCtrl"; }

  // --- parts (not owned; cleared when freed) ---
  void SetChartView(TOVChartView *View);
  TOVChartView *ChartView() const { return FChartView; }
  // Each fills its combo; a change of choice queues a refresh.
  void SetValueCombo1(QComboBox *Combo) { SetValueCombo(FCombo1, FCombo1Hook, Combo); }
  void SetValueCombo2(QComboBox *Combo) { SetValueCombo(FCombo2, FCombo2Hook, Combo); }
  void SetSummaryKindCombo(QComboBox *Combo);
  // --- what the value texts and the combos read (not owned) ---
  void SetCFManager(TCFManager *Manager) { FCFManager = Manager; }
  void SetStatusManager(TOVStatusManager *Statuses) { FStatuses = Statuses; }
  void SetAppProperties(TOVAppPropertiesMng *Props) { FProps = Props; }

  // The master's kind, decided from the view it has bound.
  enum TMasterKind { mkNone, mkGrid, mkTree, mkScheduler };
  TMasterKind MasterKind() const;
  // The parent id whose members a tree master's chart shows.
  int64_t ShownParentID() const { return FShownParentID; }

  // Events 7, 9 and 10: a tree master reloads for its record; any other
  // master rebuilds.
  void RecordEvent(TBusEventKind Kind, const TOVEventData &Data, const std::string &Text);
  // Command 105: asks for an .xlsx file and writes the shown categories and
  // values there; a failed write shows its reason.
  void Export();

  // --- overrides ---
  TBusEventKind GetChangeEventKind() const override { return ekTaskEdited; }
  void QueueRefresh() override;
  // Rebuilds the chart from the master's rows; sends no query.
  void QueueRefreshQuery() override;
  void RefreshData() override;
  void DockPanelShown() override;
  void MasterViewChanged() override;
  void CanExecuteActions(bool &Allow) override;

private:
  void SetValueCombo(QPointer<QComboBox> &Slot, QMetaObject::Connection &Hook, QComboBox *Combo);
  void FillValueCombo(QComboBox *Combo);
  void FillSummaryKindCombo();
  void Rebuild();
  TOVBaseTaskViewCtrl *TaskMaster() const;
  TChartTextContext TextContext(TMasterKind Kind, const protocol::TMemData *Data) const;
  std::vector<TChartSeriesDef> SeriesDefs() const;
  void RegisterChartCommands();

  QPointer<TOVChartView> FChartView;
  QPointer<QComboBox> FCombo1, FCombo2, FSumKind;
  QMetaObject::Connection FCombo1Hook, FCombo2Hook, FSumKindHook, FGroupingHook;
  TCFManager *FCFManager = nullptr;
  TOVStatusManager *FStatuses = nullptr;
  TOVAppPropertiesMng *FProps = nullptr;
  int64_t FShownParentID = -1;
};

} // namespace zel::client
