// TSchedulerLayout: where the scheduler's views put their headers, cells and
// events, and what lies under a point; no painting, so it is tested
// headless. Also the arithmetic of a drag (move or resize to a hit).
#pragma once

#include "widgets/SchedulerStorage.h"

#include <QRect>
#include <QString>

#include <vector>

namespace zel::widgets {

enum class TSchedulerViewKind : uint8_t { vkDay, vkWeek, vkMonth, vkYear, vkTimeGrid };

// As stored in the settings: 0 default (by resource when there are
// resources), 1 none, 2 by date, 3 by resource.
enum class TSchedulerGrouping : uint8_t { sgDefault = 0, sgNone = 1, sgDate = 2, sgResource = 3 };

// Time-grid units, as stored: 0 hour ... 5 year.
enum class TSchedulerTimeUnit : uint8_t { tuHour, tuDay, tuWeek, tuMonth, tuQuarter, tuYear };

// The calendar day of a date-time and its milliseconds since 0:00, after
// rounding to the millisecond; day 0 for a value that is no date-time.
platform::TDay DayOfTime(double Time);
int64_t MSecOfDay(double Time);

// The start of the unit that holds Time, and the start of the next one.
double UnitStart(double Time, TSchedulerTimeUnit Unit);
double NextUnit(double Start, TSchedulerTimeUnit Unit);
// The caption of the unit starting at Start; Major gives the longer form.
QString UnitCaption(double Start, TSchedulerTimeUnit Unit, bool Major);

enum class TSchedulerHitKind : uint8_t {
  htNone,
  htEvent,          // an event (Event, Part, and the cell under it)
  htTimeCell,       // a cell of the day view's time area (Time, Resource)
  htAllDayCell,     // the all-day row of a day (Day, Resource)
  htDayCell,        // a day box of the week, month or year view (Day, Resource)
  htTimeGridCell,   // a cell of the time grid (Time, Resource)
  htDayHeader,      // a day's caption (Day)
  htResourceHeader, // a resource's caption (Resource)
  htUnitHeader,     // a time-grid unit caption (Time, Major)
  htTimeRuler,      // the day view's ruler (Time)
  htControl,        // a paging button (Control)
};

enum class TSchedulerEventPart : uint8_t { epBody, epStart, epFinish };
enum class TSchedulerControl : uint8_t { scNone, scPrevPage, scNextPage };

// What lies under a point. Time, CellStart and CellFinish are date-times of
// the cell under the point (the cell under an event too); Time is the
// cell's start, snapped to the scale. Resource 0: the view is not grouped.
struct TSchedulerHitInfo {
  TSchedulerHitKind Kind = TSchedulerHitKind::htNone;
  int Event = -1; // index into TSchedulerLayout::Events()
  TSchedulerEventKey Key;
  TSchedulerEventPart Part = TSchedulerEventPart::epBody;
  bool HasTime = false;
  double Time = 0;
  double CellStart = 0;
  double CellFinish = 0;
  platform::TDay Day = 0;
  int64_t Resource = 0;
  bool AllDayArea = false; // the all-day row or a day box: day-wide cells
  bool Major = false;
  TSchedulerControl Control = TSchedulerControl::scNone;
  bool IsEvent() const { return Kind == TSchedulerHitKind::htEvent; }
};

// Everything the layout depends on besides the storage.
struct TSchedulerLayoutParams {
  TSchedulerViewKind View = TSchedulerViewKind::vkWeek;
  std::vector<platform::TDay> SelectedDays; // sorted, none repeated; empty: day 0
  QSize Size{800, 600};
  int TimeScale = 30; // minutes per row of the day view, 5 to 60
  TSchedulerGrouping Grouping = TSchedulerGrouping::sgDefault;
  int ResourcesPerPage = 0; // 0: all on one page
  int Page = 0;
  TSchedulerTimeUnit MajorUnit = TSchedulerTimeUnit::tuMonth;
  TSchedulerTimeUnit MinorUnit = TSchedulerTimeUnit::tuDay;
  int FirstTimeRow = 16; // the day view's first row shown (scrolling)
  // Metrics, in pixels.
  int HeaderHeight = 20;
  int RowHeight = 20;
  int RulerWidth = 54;
  int ResourceWidth = 96; // the resource captions left of the week, month and time-grid bands
  int LaneHeight = 18;
  int MinorCellWidth = 36;
  int ControlHeight = 22;
  int EdgeWidth = 4; // the part of an event's end that resizes
};

enum class TSchedulerCellKind : uint8_t { ckTime, ckAllDay, ckDay, ckTimeGrid };

struct TSchedulerCell {
  TSchedulerCellKind Kind = TSchedulerCellKind::ckTime;
  QRect Rect;
  double Start = 0;
  double Finish = 0;
  int64_t Resource = 0;
  bool OtherMonth = false; // a month view's day outside the month shown
};

struct TSchedulerHeader {
  TSchedulerHitKind Kind = TSchedulerHitKind::htDayHeader;
  QRect Rect;
  QString Text;
  double Time = 0;
  int64_t Resource = 0;
  bool Major = false;
};

// One piece of an event on screen; an event may have several (one per
// resource it belongs to, per week row, per day column).
struct TSchedulerEventPiece {
  int Event = -1; // index into Events()
  QRect Rect;
  int64_t Resource = 0;
  bool Vertical = false; // in the day view's time area: ends at top and bottom
  bool CutStart = false; // the event goes on before the piece
  bool CutFinish = false;
  bool AllDayArea = false;
};

struct TSchedulerControlRect {
  TSchedulerControl Control;
  QRect Rect;
};

// Main thread only (reads the storage). Calculate again after any change.
class TSchedulerLayout {
public:
  void Calculate(const TSchedulerStorage &Storage, const TSchedulerLayoutParams &Params);

  const TSchedulerLayoutParams &Params() const { return FParams; }
  // The range shown, half-open; the storage was asked for occurrences in it.
  double RangeStart() const { return FRangeStart; }
  double RangeFinish() const { return FRangeFinish; }
  // The grouping in force (sgNone, sgDate or sgResource).
  TSchedulerGrouping Grouping() const { return FGrouping; }
  // The resources of the page shown, and the number of pages.
  const std::vector<TSchedulerResource> &PageResources() const { return FPageResources; }
  int PageCount() const { return FPageCount; }
  // The day view's rows in a day, and how many fit on screen.
  int TimeRows() const { return FTimeRows; }
  int VisibleTimeRows() const { return FVisibleRows; }

  const std::vector<TSchedulerEvent> &Events() const { return FEvents; }
  const std::vector<TSchedulerEventPiece> &Pieces() const { return FPieces; }
  const std::vector<TSchedulerCell> &Cells() const { return FCells; }
  const std::vector<TSchedulerHeader> &Headers() const { return FHeaders; }
  // The day view's ruler: one entry per shown row (Time, its rect).
  const std::vector<TSchedulerHeader> &Ruler() const { return FRuler; }
  const std::vector<TSchedulerControlRect> &Controls() const { return FControls; }

  // The pieces of the event with Key, in layout order.
  std::vector<const TSchedulerEventPiece *> PiecesOf(const TSchedulerEventKey &Key) const;
  // The first cell of Kind that starts at Start in Resource; nullptr.
  const TSchedulerCell *FindCell(TSchedulerCellKind Kind, double Start, int64_t Resource = 0) const;

  TSchedulerHitInfo HitTest(const QPoint &Point) const;

private:
  void LayDay();
  void LayWeeks(platform::TDay First, int Weeks, platform::TDay MonthFirst,
                platform::TDay MonthLast);
  void LayYear();
  void LayTimeGrid();
  void LayControls();
  // Horizontal bars of the events in [From, To) over cells laid left to
  // right, Left(t) giving the x of a time inside the row.
  struct TBarRow {
    QRect Rect; // the area for bars
    double From = 0, To = 0;
    int64_t Resource = 0;
    bool WholeDays = true;
  };
  template <typename XOf> void LayBars(const TBarRow &Row, XOf &&X);
  std::vector<int64_t> GroupResources() const;
  bool InGroup(const TSchedulerEvent &E, int64_t Resource) const;
  void FillCellHit(const TSchedulerCell &Cell, TSchedulerHitInfo &Hit) const;

  TSchedulerLayoutParams FParams;
  TSchedulerGrouping FGrouping = TSchedulerGrouping::sgNone;
  double FRangeStart = 0, FRangeFinish = 0;
  std::vector<TSchedulerResource> FPageResources;
  int FPageCount = 1;
  int FTimeRows = 48, FVisibleRows = 0;
  std::vector<TSchedulerEvent> FEvents;
  std::vector<TSchedulerEventPiece> FPieces;
  std::vector<TSchedulerCell> FCells;
  std::vector<TSchedulerHeader> FHeaders;
  std::vector<TSchedulerHeader> FRuler;
  std::vector<TSchedulerControlRect> FControls;
};

// What a drag does to an event.
enum class TSchedulerDragKind : uint8_t { dkMove, dkResizeStart, dkResizeFinish };

// Event as a drag of Kind from the hit From to the hit To leaves it:
// times moved by the cells between the hits (snapped to the scale), into or
// out of the all-day row, and the resource From named replaced by the one
// To names (Unassigned alone when dropped there). A resize never makes an
// event shorter than one cell. TimeScale (minutes) is the length an event
// taken out of the all-day row gets.
TSchedulerEvent DragResult(const TSchedulerEvent &Event, TSchedulerDragKind Kind,
                           const TSchedulerHitInfo &From, const TSchedulerHitInfo &To,
                           int TimeScale);

} // namespace zel::widgets
