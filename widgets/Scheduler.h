// TScheduler: the scheduler control over a TSchedulerStorage: five views,
// selection of events and time ranges, drag to move and resize, hooks for
// the owner's colours, pictures and hints. It creates, deletes and edits
// nothing itself: every change goes through the storage.
#pragma once

#include "widgets/SchedulerLayout.h"

#include <QColor>
#include <QIcon>
#include <QList>
#include <QWidget>

#include <functional>

class QMimeData;
class QPainter;

namespace zel::widgets {

// How an event is painted; the hook may change either colour.
struct TSchedulerEventStyle {
  QColor TextColor;
  QColor Background;
};

// One event as the exporter writes it.
struct TSchedulerExportRow {
  QString Caption;
  double Start = 0;
  double Finish = 0;
  bool AllDay = false;
  QString Resources; // names joined by ", "
  QString Location;
  QString Message;
};

// Main thread only. The storage must outlive the control.
class TScheduler : public QWidget {
  Q_OBJECT
public:
  // Selected is set for an event of the selection (painted in the
  // selection colours unless the hook changes them).
  using TEventStyleHook =
      std::function<void(const TSchedulerEvent &Event, bool Selected, TSchedulerEventStyle &Style)>;
  // Indexes into the picture list, painted left to right before the caption.
  using TEventImagesHook =
      std::function<void(const TSchedulerEvent &Event, std::vector<int> &Images)>;
  // The hint of an event; Text holds the default on entry.
  using THintHook = std::function<void(const TSchedulerEvent &Event, QString &Text)>;
  // The owner's data for a drag of the selected events out of the control;
  // nullptr keeps the drag inside. The drag owns what it returns.
  using TStartDragHook = std::function<QMimeData *(const TSchedulerHitInfo &Hit)>;
  // Whether a drop of Data at Hit is taken.
  using TDragOverHook = std::function<bool(const TSchedulerHitInfo &Hit, const QMimeData *Data)>;

  explicit TScheduler(TSchedulerStorage *Storage, QWidget *Parent = nullptr);
  ~TScheduler() override;

  TSchedulerStorage *Storage() const { return FStorage; }

  // --- update bracket: one layout and paint at the last EndUpdate ---
  void BeginUpdate();
  void EndUpdate();

  // --- settings ---
  TSchedulerViewKind ActiveView() const { return FParams.View; }
  void SetActiveView(TSchedulerViewKind View);
  int ResourcesPerPage() const { return FParams.ResourcesPerPage; }
  void SetResourcesPerPage(int Count);
  int Page() const { return Layout().Params().Page; }
  void SetPage(int Page);
  int PageCount() const { return Layout().PageCount(); }
  // The day view's minutes per row, 5 to 60.
  int TimeScale() const { return FParams.TimeScale; }
  void SetTimeScale(int Minutes);
  // 0 default, 1 none, 2 by date, 3 by resource.
  int GroupingKind() const { return static_cast<int>(FParams.Grouping); }
  void SetGroupingKind(int Kind);
  // 0 hour, 1 day, 2 week, 3 month, 4 quarter, 5 year.
  int TimeGridMajorUnit() const { return static_cast<int>(FParams.MajorUnit); }
  int TimeGridMinorUnit() const { return static_cast<int>(FParams.MinorUnit); }
  void SetTimeGridUnits(int Major, int Minor);
  // The day view's first row shown.
  void SetFirstTimeRow(int Row);

  // --- days ---
  const std::vector<platform::TDay> &SelectedDays() const { return FParams.SelectedDays; }
  // Sorted and made unique; an empty list selects today.
  void SetSelectedDays(std::vector<platform::TDay> Days);
  // Shows Date in View: the day alone for the day view, its week, month or
  // year for the others.
  void GoToDate(platform::TDay Date, TSchedulerViewKind View);
  void GoToToday();
  static platform::TDay Today();

  // --- selection ---
  std::vector<TSchedulerEvent> SelectedEvents() const;
  // The selected time range (half-open) and its resource (0 when the view
  // is not grouped); false when no range is selected.
  bool HasTimeSelection() const { return FHasRange; }
  double SelectionStart() const { return FRangeStart; }
  double SelectionFinish() const { return FRangeFinish; }
  int64_t SelectionResource() const { return FRangeResource; }
  // Selects the cells from Start to Finish in Resource, unselecting events.
  void SelectTimeRange(double Start, double Finish, int64_t Resource);

  // --- hooks ---
  void SetEventStyleHook(TEventStyleHook Hook) { FOnEventStyle = std::move(Hook); }
  void SetEventImagesHook(TEventImagesHook Hook) { FOnEventImages = std::move(Hook); }
  void SetHintHook(THintHook Hook) { FOnHint = std::move(Hook); }
  void SetStartDragHook(TStartDragHook Hook) { FOnStartDrag = std::move(Hook); }
  void SetDragOverHook(TDragOverHook Hook) { FOnDragOver = std::move(Hook); }
  void SetImages(QList<QIcon> Images);

  // --- geometry ---
  const TSchedulerLayout &Layout() const;
  TSchedulerHitInfo HitTest(const QPoint &Pos) const;
  // The hint an event shows (after the hook).
  QString HintText(const TSchedulerEvent &Event) const;

  // --- output ---
  // Paints the active view into Target as it would show at that size.
  void Render(QPainter &Painter, const QRect &Target) const;
  // Every event in the shown range, in start order.
  std::vector<TSchedulerExportRow> ExportRows() const;

signals:
  // Events or the time range selected.
  void SelectionChanged();
  void SelectedDaysChanged();
  void ActiveViewChanged();
  void DoubleClicked(const TSchedulerHitInfo &Hit);
  void ContextPopup(const TSchedulerHitInfo &Hit, const QPoint &GlobalPos);
  // Before the control handles a key; set *Handled to keep it from it.
  void KeyDown(int Key, Qt::KeyboardModifiers Modifiers, bool *Handled);
  void Dropped(const TSchedulerHitInfo &Hit, const QMimeData *Data);

protected:
  void paintEvent(QPaintEvent *Event) override;
  void resizeEvent(QResizeEvent *Event) override;
  void mousePressEvent(QMouseEvent *Event) override;
  void mouseMoveEvent(QMouseEvent *Event) override;
  void mouseReleaseEvent(QMouseEvent *Event) override;
  void mouseDoubleClickEvent(QMouseEvent *Event) override;
  void contextMenuEvent(QContextMenuEvent *Event) override;
  void keyPressEvent(QKeyEvent *Event) override;
  void wheelEvent(QWheelEvent *Event) override;
  void dragEnterEvent(QDragEnterEvent *Event) override;
  void dragMoveEvent(QDragMoveEvent *Event) override;
  void dropEvent(QDropEvent *Event) override;
  bool event(QEvent *Event) override;

private:
  struct TDrag {
    enum TState { None, Pending, Events, Range } State = None;
    TSchedulerDragKind Kind = TSchedulerDragKind::dkMove;
    QPoint PressPos;
    TSchedulerHitInfo From;
    TSchedulerHitInfo To;
    bool Valid = false; // To is a cell the drop may land on
  };

  void Changed();
  void Relayout() const;
  void PaintLayout(QPainter &Painter, const TSchedulerLayout &Layout) const;
  std::vector<TSchedulerEvent> DraggedEvents() const;
  // The events as the drag leaves them (for the preview and the drop).
  std::vector<TSchedulerEvent> DragPreview() const;
  void FinishDrag();
  void CancelDrag();

  TSchedulerStorage *FStorage;
  int FStorageListener = 0;
  TSchedulerLayoutParams FParams;
  mutable TSchedulerLayout FLayout;
  mutable bool FDirty = true;
  int FUpdateDepth = 0;
  bool FHasRange = false;
  double FRangeStart = 0, FRangeFinish = 0;
  int64_t FRangeResource = 0;
  TSchedulerHitInfo FRangeAnchor;
  TDrag FDrag;
  QList<QIcon> FImages;
  TEventStyleHook FOnEventStyle;
  TEventImagesHook FOnEventImages;
  THintHook FOnHint;
  TStartDragHook FOnStartDrag;
  TDragOverHook FOnDragOver;
};

} // namespace zel::widgets
