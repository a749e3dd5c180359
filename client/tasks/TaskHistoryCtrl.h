// TOVTaskHistoryCtrl: the "Task history" panel, the change log of the task
// focused in the active task view (ekFocusedTaskChanged), one row per
// changed field, grouped by entry with "'<author>' at <date> <time>" as the
// group caption, filtered on the client by field, author and period
// (TOVTaskHistoryFilterHelper, owned). Main thread only.
#pragma once

#include "client/tasks/TaskHistoryFilterHelper.h"
#include "client/views/BaseTGViewCtrl.h"

class QComboBox;
class QMenu;

namespace zel::client {

inline constexpr int32_t cmdHistorySortDescending = 105, cmdHistorySortAscending = 106,
                         cmdHistoryFieldsMenu = 107, cmdHistoryInterval = 108,
                         cmdHistoryFilterClear = 109;

class TOVTaskHistoryCtrl : public TOVBaseTGViewCtrl {
public:
  TOVTaskHistoryCtrl(Tdm_bridge_client &Module, TBaseSimpleViewCtrlManager &Manager,
                     TConnectionUI &UI, QObject *Owner = nullptr);
  ~TOVTaskHistoryCtrl() override;
  std::string ClassName() const override { return "TOVTaskHistoryCtrl"; }

  TOVTaskHistoryFilterHelper &FilterHelper() { return FFilter; }
  // Binds the grid to the controller and to the filter; the grid's
  // ID_TASK_LOG column gets the entry caption, and a hidden ID column is
  // added when missing (the lines of an entry are ordered by it).
  void SetHistoryGridView(widgets::TGridView *View);
  void SetFieldsMenu(QMenu *Menu) { FFilter.SetFieldsMenu(Menu); }
  void SetIntervalCombo(QComboBox *Combo) { FFilter.SetIntervalCombo(Combo); }
  void SetAuthorsMenu(QMenu *Menu) { FFilter.SetAuthorsMenu(Menu); }
  void SetAction(int32_t ID, TCommandAction *Action) { SetActionByIndex(ID, Action); }

  // The grid column of ID_TASK_LOG, -1 without a grid or the column.
  int EntryColumn() const;
  // Flips the order of the entry column (ascending becomes descending,
  // anything else ascending).
  void FlipSort();
  // Sorts by the entry column, then by ID in the same direction.
  void SetEntryOrder(widgets::TSortOrder Order);

  // --- overrides ---
  TBusEventKind GetChangeEventKind() const override { return ekTaskEdited; }
  void PrepareQuery() override;
  void EndViewUpdate() override;
  void SaveSettings(const std::string &FileName) override;
  void LoadSettings(const std::string &FileName) override;

private:
  static void FitDateColumn(widgets::TGridView &View);
  void SortUpdate(TCommandAction &A, widgets::TSortOrder CheckedOrder);
  TOVTaskHistoryFilterHelper FFilter;
};

} // namespace zel::client
