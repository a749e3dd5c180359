#include "widgets/SchedulerLayout.h"

#include "protocol/qt/QtDateTime.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <map>

namespace zel::widgets {

using platform::TDay;

namespace {

// Half a millisecond: times closer than that are the same time.
constexpr double TimeEpsilon = 0.5 / platform::MSecsPerDay;

TDay DayNo(double Time) { return DayOfTime(Time); }

// The last day an event covers (its finish is exclusive); its start day for
// an event of no length.
TDay LastDay(const TSchedulerEvent &E) {
  if (E.Finish <= E.Start + TimeEpsilon)
    return DayNo(E.Start);
  return std::max(DayNo(E.Start), DayNo(E.Finish - 2 * TimeEpsilon));
}

TDay MondayOf(TDay Day) { return Day - (platform::IsoWeekday(Day) - 1); }

bool IsWideEvent(const TSchedulerEvent &E) {
  return E.AllDay() || E.Finish - E.Start >= 1 - TimeEpsilon;
}

QString Tr(const char *Text) { return QCoreApplication::translate("TSchedulerLayout", Text); }

QString DayCaption(TDay Day, const char *Format) {
  return QLocale().toString(protocol::DayToQDate(Day), QString::fromLatin1(Format));
}

// Equal-width slices of Total.
int SliceEdge(int Left, int Total, int Count, int Index) {
  return Left + static_cast<int>(static_cast<int64_t>(Total) * Index / std::max(1, Count));
}

} // namespace

TDay DayOfTime(double Time) {
  TDay Day = 0;
  int64_t MSec = 0;
  return platform::SplitDateTime(Time, platform::MSecsPerDay, Day, MSec) ? Day : 0;
}

int64_t MSecOfDay(double Time) {
  TDay Day = 0;
  int64_t MSec = 0;
  return platform::SplitDateTime(Time, platform::MSecsPerDay, Day, MSec) ? MSec : 0;
}

double UnitStart(double Time, TSchedulerTimeUnit Unit) {
  const TDay Day = DayNo(Time);
  const auto C = platform::CivilFromDay(Day);
  switch (Unit) {
  case TSchedulerTimeUnit::tuHour:
    return platform::ComposeDateTime(Day, static_cast<double>(MSecOfDay(Time) / 3600000) / 24);
  case TSchedulerTimeUnit::tuDay: return static_cast<double>(Day);
  case TSchedulerTimeUnit::tuWeek: return static_cast<double>(MondayOf(Day));
  case TSchedulerTimeUnit::tuMonth:
    return static_cast<double>(platform::DayFromCivil(C.Year, C.Month, 1));
  case TSchedulerTimeUnit::tuQuarter:
    return static_cast<double>(platform::DayFromCivil(C.Year, (C.Month - 1) / 3 * 3 + 1, 1));
  case TSchedulerTimeUnit::tuYear: return static_cast<double>(platform::DayFromCivil(C.Year, 1, 1));
  }
  return Time;
}

double NextUnit(double Start, TSchedulerTimeUnit Unit) {
  const TDay Day = DayNo(Start);
  const auto C = platform::CivilFromDay(Day);
  switch (Unit) {
  case TSchedulerTimeUnit::tuHour: return UnitStart(Start + 1.0 / 24 + TimeEpsilon, Unit);
  case TSchedulerTimeUnit::tuDay: return static_cast<double>(Day + 1);
  case TSchedulerTimeUnit::tuWeek: return static_cast<double>(MondayOf(Day) + 7);
  case TSchedulerTimeUnit::tuMonth:
    return static_cast<double>(platform::DayFromCivil(C.Year, C.Month + 1, 1));
  case TSchedulerTimeUnit::tuQuarter:
    return static_cast<double>(platform::DayFromCivil(C.Year, (C.Month - 1) / 3 * 3 + 4, 1));
  case TSchedulerTimeUnit::tuYear:
    return static_cast<double>(platform::DayFromCivil(C.Year + 1, 1, 1));
  }
  return Start + 1;
}

QString UnitCaption(double Start, TSchedulerTimeUnit Unit, bool Major) {
  const TDay Day = DayNo(Start);
  const auto C = platform::CivilFromDay(Day);
  switch (Unit) {
  case TSchedulerTimeUnit::tuHour: {
    const int Hour = static_cast<int>(MSecOfDay(Start) / 3600000);
    return QStringLiteral("%1:00").arg(Hour);
  }
  case TSchedulerTimeUnit::tuDay:
    return Major ? DayCaption(Day, "ddd d MMM yyyy") : QString::number(C.Day);
  case TSchedulerTimeUnit::tuWeek: return DayCaption(Day, Major ? "d MMM yyyy" : "d MMM");
  case TSchedulerTimeUnit::tuMonth: return DayCaption(Day, Major ? "MMMM yyyy" : "MMM");
  case TSchedulerTimeUnit::tuQuarter:
    return Major ? Tr("Q%1 %2").arg((C.Month - 1) / 3 + 1).arg(C.Year)
                 : Tr("Q%1").arg((C.Month - 1) / 3 + 1);
  case TSchedulerTimeUnit::tuYear: return QString::number(C.Year);
  }
  return {};
}

std::vector<const TSchedulerEventPiece *>
TSchedulerLayout::PiecesOf(const TSchedulerEventKey &Key) const {
  std::vector<const TSchedulerEventPiece *> Out;
  for (const TSchedulerEventPiece &P : FPieces)
    if (KeyOf(FEvents[P.Event]) == Key)
      Out.push_back(&P);
  return Out;
}

const TSchedulerCell *TSchedulerLayout::FindCell(TSchedulerCellKind Kind, double Start,
                                                 int64_t Resource) const {
  for (const TSchedulerCell &C : FCells)
    if (C.Kind == Kind && std::abs(C.Start - Start) < TimeEpsilon && C.Resource == Resource)
      return &C;
  return nullptr;
}

std::vector<int64_t> TSchedulerLayout::GroupResources() const {
  if (FGrouping == TSchedulerGrouping::sgNone)
    return {0};
  std::vector<int64_t> IDs;
  for (const TSchedulerResource &R : FPageResources)
    IDs.push_back(R.ID);
  return IDs;
}

bool TSchedulerLayout::InGroup(const TSchedulerEvent &E, int64_t Resource) const {
  return Resource == 0 || E.HasResource(Resource);
}

void TSchedulerLayout::Calculate(const TSchedulerStorage &Storage,
                                 const TSchedulerLayoutParams &Params) {
  FParams = Params;
  FParams.TimeScale = std::clamp(FParams.TimeScale, 5, 60);
  if (FParams.SelectedDays.empty())
    FParams.SelectedDays.push_back(0);
  std::sort(FParams.SelectedDays.begin(), FParams.SelectedDays.end());
  FParams.SelectedDays.erase(std::unique(FParams.SelectedDays.begin(), FParams.SelectedDays.end()),
                             FParams.SelectedDays.end());
  FEvents.clear();
  FPieces.clear();
  FCells.clear();
  FHeaders.clear();
  FRuler.clear();
  FControls.clear();

  const auto &All = Storage.Resources();
  FGrouping = FParams.Grouping;
  if (FGrouping == TSchedulerGrouping::sgDefault)
    FGrouping = All.empty() ? TSchedulerGrouping::sgNone : TSchedulerGrouping::sgResource;
  if (All.empty() || FParams.View == TSchedulerViewKind::vkYear)
    FGrouping = TSchedulerGrouping::sgNone;
  FPageResources.clear();
  FPageCount = 1;
  if (FGrouping != TSchedulerGrouping::sgNone) {
    const int PerPage =
        FParams.ResourcesPerPage > 0 ? FParams.ResourcesPerPage : static_cast<int>(All.size());
    FPageCount = static_cast<int>((All.size() + PerPage - 1) / PerPage);
    FParams.Page = std::clamp(FParams.Page, 0, FPageCount - 1);
    const size_t First = static_cast<size_t>(FParams.Page) * PerPage;
    for (size_t I = First; I < All.size() && I < First + PerPage; ++I)
      FPageResources.push_back(All[I]);
  } else {
    FParams.Page = 0;
  }

  const TDay FirstDay = FParams.SelectedDays.front();
  switch (FParams.View) {
  case TSchedulerViewKind::vkDay:
    FRangeStart = static_cast<double>(FirstDay);
    FRangeFinish = static_cast<double>(FParams.SelectedDays.back() + 1);
    break;
  case TSchedulerViewKind::vkWeek:
    FRangeStart = static_cast<double>(MondayOf(FirstDay));
    FRangeFinish = FRangeStart + 7;
    break;
  case TSchedulerViewKind::vkMonth: {
    const auto C = platform::CivilFromDay(FirstDay);
    const TDay MonthFirst = platform::DayFromCivil(C.Year, C.Month, 1);
    const TDay MonthLast = platform::DayFromCivil(C.Year, C.Month + 1, 0);
    const TDay From = MondayOf(std::min(MonthFirst, FirstDay));
    const TDay To = std::max(MonthLast, FParams.SelectedDays.back());
    FRangeStart = static_cast<double>(From);
    FRangeFinish = static_cast<double>(MondayOf(To) + 7);
    break;
  }
  case TSchedulerViewKind::vkYear: {
    const auto C = platform::CivilFromDay(FirstDay);
    FRangeStart = static_cast<double>(platform::DayFromCivil(C.Year, 1, 1));
    FRangeFinish = static_cast<double>(platform::DayFromCivil(C.Year + 1, 1, 1));
    break;
  }
  case TSchedulerViewKind::vkTimeGrid: {
    FRangeStart = UnitStart(static_cast<double>(FirstDay), FParams.MinorUnit);
    const int Width = std::max(1, FParams.Size.width() - (FGrouping != TSchedulerGrouping::sgNone
                                                              ? FParams.ResourceWidth
                                                              : FParams.RulerWidth));
    const int Count = std::max(1, (Width + FParams.MinorCellWidth - 1) / FParams.MinorCellWidth);
    double T = FRangeStart;
    for (int I = 0; I < Count; ++I)
      T = NextUnit(T, FParams.MinorUnit);
    FRangeFinish = T;
    break;
  }
  }
  // Occurrences are asked for the shown range only.
  FEvents = Storage.EventsInRange(FRangeStart, FRangeFinish);

  switch (FParams.View) {
  case TSchedulerViewKind::vkDay: LayDay(); break;
  case TSchedulerViewKind::vkWeek:
  case TSchedulerViewKind::vkMonth: {
    const auto C = platform::CivilFromDay(FirstDay);
    const bool Month = FParams.View == TSchedulerViewKind::vkMonth;
    LayWeeks(DayNo(FRangeStart), static_cast<int>((FRangeFinish - FRangeStart) / 7 + 0.5),
             Month ? platform::DayFromCivil(C.Year, C.Month, 1) : DayNo(FRangeStart),
             Month ? platform::DayFromCivil(C.Year, C.Month + 1, 0) : DayNo(FRangeFinish) - 1);
    break;
  }
  case TSchedulerViewKind::vkYear: LayYear(); break;
  case TSchedulerViewKind::vkTimeGrid: LayTimeGrid(); break;
  }
  LayControls();
}

static int BottomOf(const TSchedulerLayoutParams &P, int PageCount) {
  return P.Size.height() - (PageCount > 1 ? P.ControlHeight : 0);
}

void TSchedulerLayout::LayControls() {
  if (FPageCount <= 1)
    return;
  const int Top = FParams.Size.height() - FParams.ControlHeight;
  const int W = FParams.ControlHeight * 2;
  FControls.push_back({TSchedulerControl::scPrevPage, QRect(0, Top, W, FParams.ControlHeight)});
  FControls.push_back({TSchedulerControl::scNextPage,
                       QRect(FParams.Size.width() - W, Top, W, FParams.ControlHeight)});
}

void TSchedulerLayout::LayDay() {
  const TSchedulerLayoutParams &P = FParams;
  const auto &Days = P.SelectedDays;
  const std::vector<int64_t> Groups = GroupResources();
  struct TColumn {
    TDay Day;
    int64_t Resource;
    QRect Rect; // x and width
  };
  std::vector<TColumn> Columns;
  if (FGrouping == TSchedulerGrouping::sgDate) {
    for (TDay D : Days)
      for (int64_t R : Groups)
        Columns.push_back({D, R, {}});
  } else {
    for (int64_t R : Groups)
      for (TDay D : Days)
        Columns.push_back({D, R, {}});
  }
  const int Left = P.RulerWidth;
  const int Width = std::max(1, P.Size.width() - Left);
  const int N = static_cast<int>(Columns.size());
  for (int I = 0; I < N; ++I) {
    const int X0 = SliceEdge(Left, Width, N, I), X1 = SliceEdge(Left, Width, N, I + 1);
    Columns[I].Rect = QRect(X0, 0, X1 - X0, 0);
  }

  // Headers: the outer grouping above the inner one.
  int Y = 0;
  auto AddRun = [&](bool ByResource, int Top) {
    int I = 0;
    while (I < N) {
      int J = I;
      const auto Same = [&](int K) {
        return ByResource ? Columns[K].Resource == Columns[I].Resource
                          : Columns[K].Day == Columns[I].Day;
      };
      while (J + 1 < N && Same(J + 1))
        ++J;
      TSchedulerHeader H;
      H.Rect = QRect(Columns[I].Rect.left(), Top,
                     Columns[J].Rect.right() - Columns[I].Rect.left() + 1, P.HeaderHeight);
      if (ByResource) {
        H.Kind = TSchedulerHitKind::htResourceHeader;
        H.Resource = Columns[I].Resource;
        for (const auto &R : FPageResources)
          if (R.ID == H.Resource)
            H.Text = R.Name;
      } else {
        H.Kind = TSchedulerHitKind::htDayHeader;
        H.Time = static_cast<double>(Columns[I].Day);
        H.Text = DayCaption(Columns[I].Day, "ddd d MMM");
      }
      FHeaders.push_back(H);
      I = J + 1;
    }
  };
  if (FGrouping == TSchedulerGrouping::sgNone) {
    AddRun(false, Y);
    Y += P.HeaderHeight;
  } else {
    const bool ResourceOuter = FGrouping == TSchedulerGrouping::sgResource;
    AddRun(ResourceOuter, Y);
    Y += P.HeaderHeight;
    AddRun(!ResourceOuter, Y);
    Y += P.HeaderHeight;
  }

  // All-day row: wide events as bars over runs of adjacent columns.
  const int AllDayTop = Y;
  std::vector<std::vector<bool>> Lanes(N); // Lanes[column][lane] taken
  struct TWide {
    int Event, Lane;
    std::vector<int> Cols;
  };
  std::vector<TWide> Wide;
  for (int E = 0; E < static_cast<int>(FEvents.size()); ++E) {
    const TSchedulerEvent &Ev = FEvents[E];
    if (!IsWideEvent(Ev))
      continue;
    std::vector<int> Cols;
    for (int C = 0; C < N; ++C)
      if (Columns[C].Day >= DayNo(Ev.Start) && Columns[C].Day <= LastDay(Ev) &&
          InGroup(Ev, Columns[C].Resource))
        Cols.push_back(C);
    if (Cols.empty())
      continue;
    int Lane = 0;
    for (;; ++Lane) {
      bool Free = true;
      for (int C : Cols)
        if (Lane < static_cast<int>(Lanes[C].size()) && Lanes[C][Lane])
          Free = false;
      if (Free)
        break;
    }
    for (int C : Cols) {
      if (static_cast<int>(Lanes[C].size()) <= Lane)
        Lanes[C].resize(Lane + 1);
      Lanes[C][Lane] = true;
    }
    Wide.push_back({E, Lane, std::move(Cols)});
  }
  int LaneCount = 1;
  for (const TWide &W : Wide)
    LaneCount = std::max(LaneCount, W.Lane + 1);
  const int AllDayHeight = LaneCount * P.LaneHeight + 4;
  for (int C = 0; C < N; ++C)
    FCells.push_back(
        {TSchedulerCellKind::ckAllDay,
         QRect(Columns[C].Rect.left(), AllDayTop, Columns[C].Rect.width(), AllDayHeight),
         static_cast<double>(Columns[C].Day), static_cast<double>(Columns[C].Day + 1),
         Columns[C].Resource, false});
  for (const TWide &W : Wide) {
    const TSchedulerEvent &Ev = FEvents[W.Event];
    size_t I = 0;
    while (I < W.Cols.size()) {
      size_t J = I;
      while (J + 1 < W.Cols.size() && W.Cols[J + 1] == W.Cols[J] + 1 &&
             Columns[W.Cols[J + 1]].Resource == Columns[W.Cols[I]].Resource)
        ++J;
      const TColumn &A = Columns[W.Cols[I]], &B = Columns[W.Cols[J]];
      TSchedulerEventPiece Piece;
      Piece.Event = W.Event;
      Piece.Rect = QRect(A.Rect.left() + 2, AllDayTop + 2 + W.Lane * P.LaneHeight,
                         B.Rect.right() - A.Rect.left() - 3, P.LaneHeight - 2);
      Piece.Resource = A.Resource;
      Piece.CutStart = DayNo(Ev.Start) < A.Day;
      Piece.CutFinish = LastDay(Ev) > B.Day;
      Piece.AllDayArea = true;
      FPieces.push_back(Piece);
      I = J + 1;
    }
  }

  // Time area.
  const int TimeTop = AllDayTop + AllDayHeight;
  const int Bottom = BottomOf(P, FPageCount);
  FTimeRows = 1440 / P.TimeScale + (1440 % P.TimeScale ? 1 : 0);
  FVisibleRows = std::max(0, (Bottom - TimeTop) / P.RowHeight);
  FParams.FirstTimeRow = std::clamp(P.FirstTimeRow, 0, std::max(0, FTimeRows - FVisibleRows));
  const int FirstRow = FParams.FirstTimeRow;
  const int LastRow = std::min(FTimeRows, FirstRow + FVisibleRows + 1);
  const double RowDays = P.TimeScale / 1440.0;
  for (int R = FirstRow; R < LastRow; ++R) {
    const int RowY = TimeTop + (R - FirstRow) * P.RowHeight;
    const double T0 = R * RowDays;
    const double T1 = std::min(1.0, (R + 1) * RowDays);
    TSchedulerHeader Mark;
    Mark.Kind = TSchedulerHitKind::htTimeRuler;
    Mark.Rect = QRect(0, RowY, P.RulerWidth, P.RowHeight);
    Mark.Time = T0;
    const int Minutes = R * P.TimeScale;
    Mark.Text = QStringLiteral("%1:%2").arg(Minutes / 60).arg(Minutes % 60, 2, 10, QChar('0'));
    FRuler.push_back(Mark);
    for (const TColumn &C : Columns)
      FCells.push_back(
          {TSchedulerCellKind::ckTime, QRect(C.Rect.left(), RowY, C.Rect.width(), P.RowHeight),
           static_cast<double>(C.Day) + T0, static_cast<double>(C.Day) + T1, C.Resource, false});
  }
  auto YOf = [&](double DayFraction) {
    const double Rows = DayFraction * 1440.0 / P.TimeScale - FirstRow;
    return TimeTop + static_cast<int>(std::lround(Rows * P.RowHeight));
  };
  // Timed events: per column, overlapping ones side by side.
  for (const TColumn &C : Columns) {
    const double D0 = static_cast<double>(C.Day), D1 = D0 + 1;
    struct TSeg {
      int Event;
      double S, F;
      int Lane = 0;
    };
    std::vector<TSeg> Segs;
    for (int E = 0; E < static_cast<int>(FEvents.size()); ++E) {
      const TSchedulerEvent &Ev = FEvents[E];
      if (IsWideEvent(Ev) || !InGroup(Ev, C.Resource))
        continue;
      const double S = std::max(Ev.Start, D0);
      double F = std::min(Ev.Finish, D1);
      if (S >= D1 - TimeEpsilon || (F <= S + TimeEpsilon && !(Ev.Finish <= Ev.Start + TimeEpsilon &&
                                                              Ev.Start >= D0 - TimeEpsilon)))
        continue;
      // A zero-length event is as high as one row.
      if (F <= S + TimeEpsilon)
        F = std::min(D1, S + RowDays);
      Segs.push_back({E, S, F});
    }
    // Clusters of segments that overlap each other, lanes within them.
    size_t I = 0;
    while (I < Segs.size()) {
      size_t J = I;
      double ClusterEnd = Segs[I].F;
      std::vector<double> LaneEnds;
      while (J < Segs.size() && (J == I || Segs[J].S < ClusterEnd - TimeEpsilon)) {
        int Lane = 0;
        while (Lane < static_cast<int>(LaneEnds.size()) && LaneEnds[Lane] > Segs[J].S + TimeEpsilon)
          ++Lane;
        if (Lane == static_cast<int>(LaneEnds.size()))
          LaneEnds.push_back(0);
        LaneEnds[Lane] = Segs[J].F;
        Segs[J].Lane = Lane;
        ClusterEnd = std::max(ClusterEnd, Segs[J].F);
        ++J;
      }
      const int LaneN = static_cast<int>(LaneEnds.size());
      for (size_t K = I; K < J; ++K) {
        const TSeg &S = Segs[K];
        const int X0 = SliceEdge(C.Rect.left() + 1, C.Rect.width() - 6, LaneN, S.Lane);
        const int X1 = SliceEdge(C.Rect.left() + 1, C.Rect.width() - 6, LaneN, S.Lane + 1);
        const int Y0 = YOf(S.S - D0), Y1 = YOf(S.F - D0);
        const int Top = std::max(Y0, TimeTop - P.RowHeight);
        const int Bot = std::min(Y1, Bottom + P.RowHeight);
        if (Bot <= Top)
          continue;
        TSchedulerEventPiece Piece;
        Piece.Event = S.Event;
        Piece.Rect = QRect(X0, Top, std::max(1, X1 - X0 - 1), Bot - Top);
        Piece.Resource = C.Resource;
        Piece.Vertical = true;
        Piece.CutStart = FEvents[S.Event].Start < D0 - TimeEpsilon;
        Piece.CutFinish = FEvents[S.Event].Finish > D1 + TimeEpsilon;
        FPieces.push_back(Piece);
      }
      I = J;
    }
  }
}

template <typename XOf> void TSchedulerLayout::LayBars(const TBarRow &Row, XOf &&X) {
  std::vector<std::vector<std::pair<double, double>>> Lanes; // per lane: the spans laid
  const int MaxLanes = std::max(0, Row.Rect.height() / FParams.LaneHeight);
  for (int E = 0; E < static_cast<int>(FEvents.size()); ++E) {
    const TSchedulerEvent &Ev = FEvents[E];
    if (!InGroup(Ev, Row.Resource))
      continue;
    double S, F;
    if (Row.WholeDays) {
      S = static_cast<double>(DayNo(Ev.Start));
      F = static_cast<double>(LastDay(Ev) + 1);
    } else {
      S = Ev.Start;
      F = std::max(Ev.Finish, Ev.Start + TimeEpsilon);
    }
    S = std::max(S, Row.From);
    F = std::min(F, Row.To);
    if (F <= S + TimeEpsilon / 2)
      continue;
    int Lane = 0;
    for (;; ++Lane) {
      if (Lane == static_cast<int>(Lanes.size())) {
        Lanes.emplace_back();
        break;
      }
      bool Free = true;
      for (auto [A, B] : Lanes[Lane])
        if (S < B - TimeEpsilon / 2 && A < F - TimeEpsilon / 2)
          Free = false;
      if (Free)
        break;
    }
    Lanes[Lane].emplace_back(S, F);
    if (Lane >= MaxLanes)
      continue; // no room: the day box shows what fits
    TSchedulerEventPiece Piece;
    Piece.Event = E;
    const int X0 = X(S), X1 = X(F);
    Piece.Rect = QRect(X0 + 2, Row.Rect.top() + Lane * FParams.LaneHeight, std::max(3, X1 - X0 - 4),
                       FParams.LaneHeight - 2);
    Piece.Resource = Row.Resource;
    Piece.CutStart = Ev.Start < Row.From - TimeEpsilon;
    Piece.CutFinish = Ev.Finish > Row.To + TimeEpsilon;
    Piece.AllDayArea = Row.WholeDays;
    FPieces.push_back(Piece);
  }
}

void TSchedulerLayout::LayWeeks(TDay First, int Weeks, TDay MonthFirst, TDay MonthLast) {
  const TSchedulerLayoutParams &P = FParams;
  const std::vector<int64_t> Groups = GroupResources();
  const bool Grouped = FGrouping != TSchedulerGrouping::sgNone;
  const int Left = Grouped ? P.ResourceWidth : 0;
  const int Width = std::max(7, P.Size.width() - Left);
  const int Top = P.HeaderHeight;
  const int Bottom = BottomOf(P, FPageCount);
  Weeks = std::max(1, Weeks);
  auto ColX = [&](int I) { return SliceEdge(Left, Width, 7, I); };
  // Weekday captions over the columns; the week view names the dates too.
  const bool WeekView = P.View == TSchedulerViewKind::vkWeek;
  for (int I = 0; I < 7; ++I) {
    TSchedulerHeader H;
    H.Kind = TSchedulerHitKind::htDayHeader;
    H.Rect = QRect(ColX(I), 0, ColX(I + 1) - ColX(I), P.HeaderHeight);
    H.Time = static_cast<double>(First + I);
    H.Text = DayCaption(First + I, WeekView ? "dddd d MMM" : "dddd");
    FHeaders.push_back(H);
  }
  const int Bands = static_cast<int>(Groups.size());
  for (int B = 0; B < Bands; ++B) {
    const int BandTop = SliceEdge(Top, Bottom - Top, Bands, B);
    const int BandBottom = SliceEdge(Top, Bottom - Top, Bands, B + 1);
    if (Grouped) {
      TSchedulerHeader H;
      H.Kind = TSchedulerHitKind::htResourceHeader;
      H.Rect = QRect(0, BandTop, P.ResourceWidth, BandBottom - BandTop);
      H.Resource = Groups[B];
      for (const auto &R : FPageResources)
        if (R.ID == H.Resource)
          H.Text = R.Name;
      FHeaders.push_back(H);
    }
    for (int W = 0; W < Weeks; ++W) {
      const int RowTop = SliceEdge(BandTop, BandBottom - BandTop, Weeks, W);
      const int RowBottom = SliceEdge(BandTop, BandBottom - BandTop, Weeks, W + 1);
      const TDay WeekStart = First + 7 * W;
      for (int I = 0; I < 7; ++I) {
        const TDay D = WeekStart + I;
        FCells.push_back({TSchedulerCellKind::ckDay,
                          QRect(ColX(I), RowTop, ColX(I + 1) - ColX(I), RowBottom - RowTop),
                          static_cast<double>(D), static_cast<double>(D + 1), Groups[B],
                          D < MonthFirst || D > MonthLast});
      }
      TBarRow Row;
      Row.Rect = QRect(Left, RowTop + P.LaneHeight, Width, RowBottom - RowTop - P.LaneHeight);
      Row.From = static_cast<double>(WeekStart);
      Row.To = Row.From + 7;
      Row.Resource = Groups[B];
      LayBars(Row, [&](double T) {
        return ColX(static_cast<int>(std::lround(T - static_cast<double>(WeekStart))));
      });
    }
  }
}

void TSchedulerLayout::LayYear() {
  const TSchedulerLayoutParams &P = FParams;
  const auto C = platform::CivilFromDay(DayNo(FRangeStart));
  const int Left = P.RulerWidth;
  const int Width = std::max(31, P.Size.width() - Left);
  const int Top = P.HeaderHeight;
  const int Bottom = BottomOf(P, FPageCount);
  auto ColX = [&](int I) { return SliceEdge(Left, Width, 31, I); };
  for (int I = 0; I < 31; ++I) {
    TSchedulerHeader H;
    H.Kind = TSchedulerHitKind::htDayHeader;
    H.Rect = QRect(ColX(I), 0, ColX(I + 1) - ColX(I), P.HeaderHeight);
    H.Text = QString::number(I + 1);
    H.Time = static_cast<double>(platform::DayFromCivil(C.Year, 1, I + 1));
    FHeaders.push_back(H);
  }
  for (int M = 1; M <= 12; ++M) {
    const int RowTop = SliceEdge(Top, Bottom - Top, 12, M - 1);
    const int RowBottom = SliceEdge(Top, Bottom - Top, 12, M);
    const TDay MonthFirst = platform::DayFromCivil(C.Year, M, 1);
    TSchedulerHeader H;
    H.Kind = TSchedulerHitKind::htUnitHeader;
    H.Major = true;
    H.Rect = QRect(0, RowTop, Left, RowBottom - RowTop);
    H.Time = static_cast<double>(MonthFirst);
    H.Text = UnitCaption(H.Time, TSchedulerTimeUnit::tuMonth, false);
    FHeaders.push_back(H);
    const int Days = platform::DaysInMonth(C.Year, M);
    for (int D = 0; D < Days; ++D)
      FCells.push_back({TSchedulerCellKind::ckDay,
                        QRect(ColX(D), RowTop, ColX(D + 1) - ColX(D), RowBottom - RowTop),
                        static_cast<double>(MonthFirst + D),
                        static_cast<double>(MonthFirst + D + 1), 0, false});
    TBarRow Row;
    Row.Rect = QRect(Left, RowTop + 2, Width, RowBottom - RowTop - 2);
    Row.From = static_cast<double>(MonthFirst);
    Row.To = Row.From + Days;
    LayBars(Row, [&](double T) {
      return ColX(static_cast<int>(std::lround(T - static_cast<double>(MonthFirst))));
    });
  }
}

void TSchedulerLayout::LayTimeGrid() {
  const TSchedulerLayoutParams &P = FParams;
  const std::vector<int64_t> Groups = GroupResources();
  const int Left = FGrouping != TSchedulerGrouping::sgNone ? P.ResourceWidth : P.RulerWidth;
  std::vector<double> Edges; // minor unit starts, then the range's end
  for (double T = FRangeStart; T < FRangeFinish - TimeEpsilon; T = NextUnit(T, P.MinorUnit))
    Edges.push_back(T);
  Edges.push_back(FRangeFinish);
  const int Count = static_cast<int>(Edges.size()) - 1;
  auto CellX = [&](int I) { return Left + I * P.MinorCellWidth; };
  auto XOf = [&](double T) {
    auto It = std::upper_bound(Edges.begin(), Edges.end(), T + TimeEpsilon);
    int I = std::clamp(static_cast<int>(It - Edges.begin()) - 1, 0, Count);
    if (I == Count)
      return CellX(Count);
    const double Frac = (T - Edges[I]) / (Edges[I + 1] - Edges[I]);
    return CellX(I) + static_cast<int>(std::lround(Frac * P.MinorCellWidth));
  };
  // Major captions over the minor cells they hold.
  int I = 0;
  while (I < Count) {
    const double Major = UnitStart(Edges[I] + TimeEpsilon, P.MajorUnit);
    const double MajorEnd = NextUnit(Major, P.MajorUnit);
    int J = I;
    while (J + 1 < Count && Edges[J + 1] < MajorEnd - TimeEpsilon)
      ++J;
    TSchedulerHeader H;
    H.Kind = TSchedulerHitKind::htUnitHeader;
    H.Major = true;
    H.Rect = QRect(CellX(I), 0, CellX(J + 1) - CellX(I), P.HeaderHeight);
    H.Time = Major;
    H.Text = UnitCaption(Major, P.MajorUnit, true);
    FHeaders.push_back(H);
    I = J + 1;
  }
  for (int K = 0; K < Count; ++K) {
    TSchedulerHeader H;
    H.Kind = TSchedulerHitKind::htUnitHeader;
    H.Rect = QRect(CellX(K), P.HeaderHeight, P.MinorCellWidth, P.HeaderHeight);
    H.Time = Edges[K];
    H.Text = UnitCaption(Edges[K], P.MinorUnit, false);
    FHeaders.push_back(H);
  }
  const int Top = 2 * P.HeaderHeight;
  const int Bottom = BottomOf(P, FPageCount);
  const int Bands = static_cast<int>(Groups.size());
  const bool WholeDays = P.MinorUnit != TSchedulerTimeUnit::tuHour;
  for (int B = 0; B < Bands; ++B) {
    const int BandTop = SliceEdge(Top, Bottom - Top, Bands, B);
    const int BandBottom = SliceEdge(Top, Bottom - Top, Bands, B + 1);
    if (FGrouping != TSchedulerGrouping::sgNone) {
      TSchedulerHeader H;
      H.Kind = TSchedulerHitKind::htResourceHeader;
      H.Rect = QRect(0, BandTop, Left, BandBottom - BandTop);
      H.Resource = Groups[B];
      for (const auto &R : FPageResources)
        if (R.ID == H.Resource)
          H.Text = R.Name;
      FHeaders.push_back(H);
    }
    for (int K = 0; K < Count; ++K)
      FCells.push_back({TSchedulerCellKind::ckTimeGrid,
                        QRect(CellX(K), BandTop, P.MinorCellWidth, BandBottom - BandTop), Edges[K],
                        Edges[K + 1], Groups[B], false});
    TBarRow Row;
    Row.Rect = QRect(Left, BandTop + 2, CellX(Count) - Left, BandBottom - BandTop - 2);
    Row.From = FRangeStart;
    Row.To = FRangeFinish;
    Row.Resource = Groups[B];
    Row.WholeDays = WholeDays;
    LayBars(Row, XOf);
  }
}

void TSchedulerLayout::FillCellHit(const TSchedulerCell &Cell, TSchedulerHitInfo &Hit) const {
  Hit.HasTime = true;
  Hit.Time = Cell.Start;
  Hit.CellStart = Cell.Start;
  Hit.CellFinish = Cell.Finish;
  Hit.Day = DayNo(Cell.Start);
  Hit.Resource = Cell.Resource;
  Hit.AllDayArea = Cell.Kind == TSchedulerCellKind::ckAllDay ||
                   Cell.Kind == TSchedulerCellKind::ckDay ||
                   (Cell.Kind == TSchedulerCellKind::ckTimeGrid &&
                    FParams.MinorUnit != TSchedulerTimeUnit::tuHour);
}

TSchedulerHitInfo TSchedulerLayout::HitTest(const QPoint &Point) const {
  TSchedulerHitInfo Hit;
  for (const TSchedulerControlRect &C : FControls)
    if (C.Rect.contains(Point)) {
      Hit.Kind = TSchedulerHitKind::htControl;
      Hit.Control = C.Control;
      return Hit;
    }
  const TSchedulerCell *Under = nullptr;
  for (const TSchedulerCell &C : FCells)
    if (C.Rect.contains(Point)) {
      Under = &C;
      break;
    }
  // Later pieces are painted over earlier ones.
  for (auto It = FPieces.rbegin(); It != FPieces.rend(); ++It) {
    const TSchedulerEventPiece &P = *It;
    if (!P.Rect.contains(Point))
      continue;
    Hit.Kind = TSchedulerHitKind::htEvent;
    Hit.Event = P.Event;
    Hit.Key = KeyOf(FEvents[P.Event]);
    const int Edge =
        std::min(FParams.EdgeWidth, (P.Vertical ? P.Rect.height() : P.Rect.width()) / 3);
    if (P.Vertical) {
      if (!P.CutStart && Point.y() < P.Rect.top() + Edge)
        Hit.Part = TSchedulerEventPart::epStart;
      else if (!P.CutFinish && Point.y() > P.Rect.bottom() - Edge)
        Hit.Part = TSchedulerEventPart::epFinish;
    } else {
      if (!P.CutStart && Point.x() < P.Rect.left() + Edge)
        Hit.Part = TSchedulerEventPart::epStart;
      else if (!P.CutFinish && Point.x() > P.Rect.right() - Edge)
        Hit.Part = TSchedulerEventPart::epFinish;
    }
    if (Under)
      FillCellHit(*Under, Hit);
    Hit.Resource = P.Resource;
    return Hit;
  }
  if (Under) {
    switch (Under->Kind) {
    case TSchedulerCellKind::ckTime: Hit.Kind = TSchedulerHitKind::htTimeCell; break;
    case TSchedulerCellKind::ckAllDay: Hit.Kind = TSchedulerHitKind::htAllDayCell; break;
    case TSchedulerCellKind::ckDay: Hit.Kind = TSchedulerHitKind::htDayCell; break;
    case TSchedulerCellKind::ckTimeGrid: Hit.Kind = TSchedulerHitKind::htTimeGridCell; break;
    }
    FillCellHit(*Under, Hit);
    return Hit;
  }
  for (const TSchedulerHeader &H : FHeaders)
    if (H.Rect.contains(Point)) {
      Hit.Kind = H.Kind;
      Hit.Resource = H.Resource;
      Hit.Major = H.Major;
      if (H.Kind != TSchedulerHitKind::htResourceHeader) {
        Hit.HasTime = true;
        Hit.Time = H.Time;
        Hit.Day = DayNo(H.Time);
      }
      return Hit;
    }
  for (const TSchedulerHeader &H : FRuler)
    if (H.Rect.contains(Point)) {
      Hit.Kind = TSchedulerHitKind::htTimeRuler;
      Hit.HasTime = true;
      Hit.Time = H.Time; // a time of day
      return Hit;
    }
  return Hit;
}

TSchedulerEvent DragResult(const TSchedulerEvent &Event, TSchedulerDragKind Kind,
                           const TSchedulerHitInfo &From, const TSchedulerHitInfo &To,
                           int TimeScale) {
  TSchedulerEvent E = Event;
  if (!From.HasTime || !To.HasTime)
    return E;
  const double Cell = To.CellFinish - To.CellStart;
  if (Kind == TSchedulerDragKind::dkMove) {
    if (To.AllDayArea && !From.AllDayArea) {
      // Into the all-day row: the whole day of the drop.
      E.Start = static_cast<double>(To.Day);
      E.Finish = E.Start + 1;
      E.Options |= soAllDay;
    } else if (!To.AllDayArea && From.AllDayArea && E.AllDay()) {
      E.Options &= ~soAllDay;
      E.Start = To.CellStart;
      E.Finish = E.Start + std::max(Cell, TimeScale / 1440.0);
    } else {
      double Delta = To.CellStart - From.CellStart;
      // Whole days from day cells (keeping the time of day), and for an
      // all-day event wherever it goes, so that it still starts at 0:00.
      if (From.AllDayArea || E.AllDay())
        Delta = std::round(Delta);
      E.Start += Delta;
      E.Finish += Delta;
    }
    if (To.Resource != From.Resource && To.Resource != 0 && From.Resource != 0) {
      std::vector<int64_t> IDs;
      if (To.Resource == UnassignedResourceID) {
        IDs.push_back(UnassignedResourceID);
      } else {
        for (int64_t ID : E.ResourceIDs) {
          const int64_t New = ID == From.Resource ? To.Resource : ID;
          if (New != UnassignedResourceID && std::find(IDs.begin(), IDs.end(), New) == IDs.end())
            IDs.push_back(New);
        }
        if (std::find(IDs.begin(), IDs.end(), To.Resource) == IDs.end())
          IDs.push_back(To.Resource);
      }
      E.ResourceIDs = IDs;
    }
  } else if (Kind == TSchedulerDragKind::dkResizeFinish) {
    if (To.AllDayArea)
      E.Finish = static_cast<double>(std::max(To.Day, DayNo(E.Start)) + 1);
    else
      E.Finish = std::max(To.CellFinish, E.Start + Cell);
  } else {
    if (To.AllDayArea)
      E.Start = static_cast<double>(std::min(To.Day, LastDay(Event)));
    else
      E.Start = std::min(To.CellStart, E.Finish - Cell);
  }
  return E;
}

} // namespace zel::widgets
