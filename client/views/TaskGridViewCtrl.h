// TOVTaskGridViewCtrl: the "Task List" page's flat grid of tasks. Over the
// task view controller it adds the grid's own orderings (date columns
// grouped by day, the status by its workflow place, the task group by name
// then id), date group captions, summary texts (durations and percentages
// with "Min: ", "Max: ", "AVG: "), row colours, manual order and the grid's
// part of a layout. Main thread only.
#pragma once

#include "client/views/TaskViewCtrl.h"

#include <QColor>

namespace zel::client {

// Tags of the main window's grid columns that the task grid treats
// specially.
inline constexpr int tgcDate = 1, tgcStatus = 2, tgcTaskGroup = 3;

class TOVTaskGridViewCtrl : public TOVBaseTaskViewCtrl {
public:
  TOVTaskGridViewCtrl(Tdm_bridge_client &Module, TBaseSimpleViewCtrlManager &Manager,
                      TConnectionUI &UI, QObject *Owner = nullptr);
  std::string ClassName() const override { return "TOVTaskGridViewCtrl"; }

  // The grid's comparison of two dataset rows in a column; nothing for the
  // plain comparison.
  std::optional<int> GridCompare(int Row1, int Row2, int Column) const;
  // A group row's text, after the kit's "Caption: value".
  void GroupText(const widgets::TGridGroup &Group, QString &Text) const;
  // Summary texts for the columns that show durations and percentages.
  void AfterSummary(widgets::TGridDataController &Controller);
  // The colours of a cell (invalid: the grid's own), as the draw hook
  // applies them.
  QColor CellTextColor(int Record, int Column, bool Selected, bool Focused) const;
  QColor CellBackground(int Record, bool Selected) const;

  bool IsFollowSorted() const override;
  void ToggleFollowSort() override;

  void StoreLayout(TOVLayout &Layout) override;
  void ApplyLayout(TOVLayoutControlHelper &Helper, TOVLayout &Layout) override;
  void ViewAttached() override;
  void ActionMoveUpdate(TCommandAction &A, int Direction);

private:
  bool IsDayColumn(int Column) const;
  int FollowColumn() const;
  bool InLayout(int Column) const;
  protocol::TFieldValue ValueAt(int Record, const char *Field) const;
};

} // namespace zel::client
