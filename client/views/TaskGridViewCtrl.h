// TOVTaskGridViewCtrl: the "Task List" page's flat grid of tasks. Over the
// task view controller it adds the grid's own orderings (date columns
// grouped by day, the status by its workflow place, the task group by name
// then id), date group captions, summary texts (durations and percentages
// with "Min: ", "Max: ", "AVG: "), row colours, manual order and the grid's
// part of a layout. In preview mode 2 the preview row shows the note as
// rich text, read through our RTF codec. Main thread only.
#pragma once

#include "client/views/TaskViewCtrl.h"

#include <QColor>

#include <memory>
#include <unordered_map>

class QPainter;
class QTextDocument;

namespace zel::client {

class TOVStatusManager;

// Tags of the main window's grid columns that the task grid treats
// specially.
inline constexpr int tgcDate = 1, tgcStatus = 2, tgcTaskGroup = 3;

class TOVTaskGridViewCtrl : public TOVBaseTaskViewCtrl {
public:
  TOVTaskGridViewCtrl(Tdm_bridge_client &Module, TBaseSimpleViewCtrlManager &Manager,
                      TConnectionUI &UI, QObject *Owner = nullptr);
  ~TOVTaskGridViewCtrl() override;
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
  // The status model whose colours rows take; not owned, may be none.
  void SetStatusManager(const TOVStatusManager *Statuses) { FStatuses = Statuses; }

  // The preview mode of the current grid layout (0 without a layout
  // manager).
  uint8_t PreviewMode() const;
  // The note of a record as the preview shows it in mode 2, laid out to
  // Width; nullptr without a preview column or a note. Kept until the note
  // changes.
  QTextDocument *RtfPreview(int Record, int Width);

  bool IsFollowSorted() const override;
  void ToggleFollowSort() override;

  void StoreLayout(TOVLayout &Layout) override;
  void ApplyLayout(TOVLayoutControlHelper &Helper, TOVLayout &Layout) override;
  void ViewAttached() override;
  void ActionMoveUpdate(TCommandAction &A, int Direction);
  // Commands 18 and 19: every group row expanded or collapsed; enabled
  // when grouped and the groups are not kept expanded.
  void ActionExpandAllUpdate(TCommandAction &A);
  void ActionExpandAllExecute(bool Expand);
  // Command 20: keeps every group expanded, or no longer.
  void ActionAlwaysExpandUpdate(TCommandAction &A);
  void ActionAlwaysExpandExecute();
  // Inherited, plus "AlwaysExpand" under the class's section.
  void SaveSettings(const std::string &FileName) override;
  void LoadSettings(const std::string &FileName) override;

private:
  bool IsDayColumn(int Column) const;
  int FollowColumn() const;
  bool InLayout(int Column) const;
  protocol::TFieldValue ValueAt(int Record, const char *Field) const;
  void PaintRtfPreview(QPainter &Painter, const QRect &Rect, int Record, bool Selected,
                       const QColor &Background);

  const TOVStatusManager *FStatuses = nullptr;
  struct TRtfPreviewEntry {
    std::string Source;
    std::unique_ptr<QTextDocument> Document;
  };
  std::unordered_map<int, TRtfPreviewEntry> FRtfPreviews;
};

} // namespace zel::client
