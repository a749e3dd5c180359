// Where the scheduler's views put events, cells and headers, what the hit
// test names, and what a drag does to an event.
#include "widgets/SchedulerLayout.h"

#include "SchedulerTestDates.h"

#include <gtest/gtest.h>

using namespace zel::widgets;
using namespace zel::protocol;
using zel::platform::DayFromCivil;
using zel::platform::TDay;

namespace {

using testdates::At;
using testdates::March4;

struct TEventRow {
  int ID;
  double Start, Finish;
  const char *Resources;
  int Options = 0;
};

// Events and five resources in datasets with the storage's default names.
struct TScene {
  TMemData Events, Resources;
  TSchedulerStorage Storage;

  explicit TScene(std::initializer_list<TEventRow> Rows, int ResourceCount = 5) {
    Events.AddField("ID", ftInteger);
    Events.AddField("Start", ftDateTime);
    Events.AddField("Finish", ftDateTime);
    Events.AddField("Options", ftInteger);
    Events.AddField("Caption", ftString, 60);
    Events.AddField("ResourceID", ftString, 60);
    Events.Open();
    for (const TEventRow &R : Rows) {
      Events.Append();
      Events.FieldByName("ID").SetAsInteger(R.ID);
      Events.FieldByName("Start").SetAsDateTime(R.Start);
      Events.FieldByName("Finish").SetAsDateTime(R.Finish);
      Events.FieldByName("Options").SetAsInteger(R.Options);
      Events.FieldByName("ResourceID").SetAsString(R.Resources);
      Events.Post();
    }
    Resources.AddField("ID", ftInteger);
    Resources.AddField("NAME", ftString, 30);
    Resources.Open();
    for (int I = 1; I <= ResourceCount; ++I) {
      Resources.Append();
      Resources.FieldByName("ID").SetAsInteger(I);
      Resources.FieldByName("NAME").SetAsString("R" + std::to_string(I));
      Resources.Post();
    }
    Storage.SetEventData(&Events);
    Storage.SetResourceData(&Resources);
  }

  TSchedulerLayout Lay(TSchedulerLayoutParams P) const {
    TSchedulerLayout L;
    L.Calculate(Storage, P);
    return L;
  }
};

TSchedulerLayoutParams Params(TSchedulerViewKind View, std::vector<TDay> Days,
                              TSchedulerGrouping Grouping = TSchedulerGrouping::sgNone) {
  TSchedulerLayoutParams P;
  P.View = View;
  P.SelectedDays = std::move(Days);
  P.Grouping = Grouping;
  P.Size = QSize(900, 700);
  P.TimeScale = 30;
  P.FirstTimeRow = 14; // 7:00
  return P;
}

std::vector<int64_t> ResourcesOf(const TSchedulerLayout &L, int ID) {
  std::vector<int64_t> Out;
  for (const auto *P : L.PiecesOf({ID, -1}))
    Out.push_back(P->Resource);
  return Out;
}

} // namespace

TEST(SchedulerLayout, DayViewTimedEventsCoverTheirCellsAndOverlapsSitSideBySide) {
  TScene S({{1, At(March4, 9), At(March4, 10, 30), "2"},
            {2, At(March4, 10), At(March4, 11), "2"},
            {3, At(March4, 14), At(March4, 15), "2"}});
  const TSchedulerLayout L = S.Lay(Params(TSchedulerViewKind::vkDay, {March4}));
  ASSERT_EQ(L.PiecesOf({1, -1}).size(), 1u);
  const QRect A = L.PiecesOf({1, -1})[0]->Rect;
  const QRect B = L.PiecesOf({2, -1})[0]->Rect;
  const QRect C = L.PiecesOf({3, -1})[0]->Rect;
  const TSchedulerCell *Nine = L.FindCell(TSchedulerCellKind::ckTime, At(March4, 9));
  const TSchedulerCell *Ten = L.FindCell(TSchedulerCellKind::ckTime, At(March4, 10));
  ASSERT_TRUE(Nine && Ten);
  // 9:00 to 10:30 at 30 minutes: three cells from the top of 9:00.
  EXPECT_EQ(A.top(), Nine->Rect.top());
  EXPECT_EQ(A.bottom() + 1, Nine->Rect.top() + 3 * Nine->Rect.height());
  EXPECT_EQ(B.top(), Ten->Rect.top());
  // Overlapping: side by side, each in half the column.
  EXPECT_LE(A.right(), B.left());
  EXPECT_LT(A.width(), Nine->Rect.width() / 2 + 1);
  // Not overlapping: the whole column width.
  EXPECT_GT(C.width(), Nine->Rect.width() / 2 + 1);
}

TEST(SchedulerLayout, AllDayAndMultiDayEventsSpanTheirDays) {
  TScene S(
      {{1, March4 + 1, March4 + 2, "2", soAllDay}, {2, At(March4, 12), At(March4 + 3, 12), "2"}});
  struct TCase {
    TSchedulerViewKind View;
    std::vector<TDay> Days;
    int ID;
    size_t Pieces;
    TDay FirstDay, LastDay; // the day cells the first piece spans
  } Cases[] = {
      {TSchedulerViewKind::vkDay, {March4, March4 + 1, March4 + 2}, 1, 1, March4 + 1, March4 + 1},
      {TSchedulerViewKind::vkWeek, {March4}, 2, 1, March4, March4 + 3},
      {TSchedulerViewKind::vkMonth, {March4}, 2, 1, March4, March4 + 3},
      {TSchedulerViewKind::vkWeek, {March4}, 1, 1, March4 + 1, March4 + 1},
  };
  for (const TCase &C : Cases) {
    SCOPED_TRACE(static_cast<int>(C.View));
    const TSchedulerLayout L = S.Lay(Params(C.View, C.Days));
    auto Pieces = L.PiecesOf({C.ID, -1});
    ASSERT_EQ(Pieces.size(), C.Pieces);
    const auto Kind = C.View == TSchedulerViewKind::vkDay ? TSchedulerCellKind::ckAllDay
                                                          : TSchedulerCellKind::ckDay;
    const TSchedulerCell *First = L.FindCell(Kind, static_cast<double>(C.FirstDay));
    const TSchedulerCell *Last = L.FindCell(Kind, static_cast<double>(C.LastDay));
    ASSERT_TRUE(First && Last);
    const QRect R = Pieces[0]->Rect;
    EXPECT_TRUE(Pieces[0]->AllDayArea);
    EXPECT_TRUE(First->Rect.contains(R.left(), R.center().y())) << R.left();
    EXPECT_TRUE(Last->Rect.contains(R.right(), R.center().y())) << R.right();
    // Not into the day after.
    EXPECT_LT(R.right(), Last->Rect.right());
    if (C.View == TSchedulerViewKind::vkDay) {
      // The all-day row lies above the time area.
      const TSchedulerCell *Morning = L.FindCell(TSchedulerCellKind::ckTime, At(March4 + 1, 7));
      ASSERT_TRUE(Morning);
      EXPECT_LT(R.bottom(), Morning->Rect.top());
    }
  }
}

TEST(SchedulerLayout, ResourcesArePagedAndAnEventShowsUnderEachOfItsResources) {
  TScene S({{1, At(March4, 9), At(March4, 10), "2,5"}});
  auto P = Params(TSchedulerViewKind::vkDay, {March4}, TSchedulerGrouping::sgResource);
  P.ResourcesPerPage = 2;
  struct TCase {
    int Page;
    std::vector<int64_t> Shown;
    std::vector<int64_t> Under;
  } Cases[] = {{0, {1, 2}, {2}}, {1, {3, 4}, {}}, {2, {5}, {5}}, {7, {5}, {5}}};
  for (const TCase &C : Cases) {
    P.Page = C.Page;
    const TSchedulerLayout L = S.Lay(P);
    EXPECT_EQ(L.PageCount(), 3);
    std::vector<int64_t> Shown;
    for (const auto &R : L.PageResources())
      Shown.push_back(R.ID);
    EXPECT_EQ(Shown, C.Shown) << C.Page;
    EXPECT_EQ(ResourcesOf(L, 1), C.Under) << C.Page;
    EXPECT_EQ(L.Controls().size(), 2u);
  }
  P.ResourcesPerPage = 0;
  P.Size = QSize(900, 1600); // room for a bar in each of five bands
  for (auto View : {TSchedulerViewKind::vkDay, TSchedulerViewKind::vkWeek,
                    TSchedulerViewKind::vkMonth, TSchedulerViewKind::vkTimeGrid}) {
    P.View = View;
    P.MinorUnit = TSchedulerTimeUnit::tuHour;
    P.MajorUnit = TSchedulerTimeUnit::tuDay;
    P.SelectedDays = {March4};
    const TSchedulerLayout L = S.Lay(P);
    EXPECT_EQ(L.PageCount(), 1);
    EXPECT_EQ(ResourcesOf(L, 1), (std::vector<int64_t>{2, 5})) << static_cast<int>(View);
  }
  // By date: the days outside, the resources inside.
  P.View = TSchedulerViewKind::vkDay;
  P.Grouping = TSchedulerGrouping::sgDate;
  P.SelectedDays = {March4, March4 + 1};
  const TSchedulerLayout L = S.Lay(P);
  const auto *R1Day2 = L.FindCell(TSchedulerCellKind::ckTime, At(March4 + 1, 9), 1);
  const auto *R5Day1 = L.FindCell(TSchedulerCellKind::ckTime, At(March4, 9), 5);
  ASSERT_TRUE(R1Day2 && R5Day1);
  EXPECT_LT(R5Day1->Rect.left(), R1Day2->Rect.left());
}

TEST(SchedulerLayout, TimeGridPutsMajorCellsOverTheMinorCellsTheyHold) {
  TScene S({{1, At(March4, 0), At(March4 + 2, 0), "2"}});
  struct TCase {
    TSchedulerTimeUnit Major, Minor;
    double MajorStart; // a major unit wholly shown
    int MinorCount;    // the minor cells under it
  } Cases[] = {
      {TSchedulerTimeUnit::tuMonth, TSchedulerTimeUnit::tuDay,
       static_cast<double>(DayFromCivil(2024, 4, 1)), 30},
      {TSchedulerTimeUnit::tuDay, TSchedulerTimeUnit::tuHour, static_cast<double>(March4 + 1), 24},
      {TSchedulerTimeUnit::tuWeek, TSchedulerTimeUnit::tuDay, static_cast<double>(March4 + 7), 7},
      {TSchedulerTimeUnit::tuYear, TSchedulerTimeUnit::tuQuarter,
       static_cast<double>(DayFromCivil(2025, 1, 1)), 4},
      {TSchedulerTimeUnit::tuQuarter, TSchedulerTimeUnit::tuMonth,
       static_cast<double>(DayFromCivil(2024, 4, 1)), 3},
  };
  for (const TCase &C : Cases) {
    auto P = Params(TSchedulerViewKind::vkTimeGrid, {March4});
    P.MajorUnit = C.Major;
    P.MinorUnit = C.Minor;
    P.Size = QSize(54 + 36 * 80, 300);
    const TSchedulerLayout L = S.Lay(P);
    const TSchedulerHeader *Major = nullptr;
    std::vector<const TSchedulerHeader *> Minor;
    for (const auto &H : L.Headers())
      if (H.Kind == TSchedulerHitKind::htUnitHeader && H.Major &&
          std::abs(H.Time - C.MajorStart) < 1e-9)
        Major = &H;
    ASSERT_TRUE(Major) << static_cast<int>(C.Major);
    for (const auto &H : L.Headers())
      if (H.Kind == TSchedulerHitKind::htUnitHeader && !H.Major &&
          H.Rect.left() >= Major->Rect.left() && H.Rect.right() <= Major->Rect.right())
        Minor.push_back(&H);
    ASSERT_EQ(static_cast<int>(Minor.size()), C.MinorCount) << static_cast<int>(C.Major);
    EXPECT_LT(Major->Rect.bottom(), Minor.front()->Rect.top());
    EXPECT_EQ(Minor.front()->Rect.left(), Major->Rect.left());
    EXPECT_EQ(Minor.back()->Rect.right(), Major->Rect.right());
  }
  auto P = Params(TSchedulerViewKind::vkTimeGrid, {March4});
  const TSchedulerLayout L = S.Lay(P);
  EXPECT_EQ(L.Headers().front().Text,
            UnitCaption(static_cast<double>(March4), TSchedulerTimeUnit::tuMonth, true));
  // The two-day event spans two day cells.
  ASSERT_EQ(L.PiecesOf({1, -1}).size(), 1u);
  const QRect R = L.PiecesOf({1, -1})[0]->Rect;
  EXPECT_NEAR(R.width(), 2 * P.MinorCellWidth, 5);
}

TEST(SchedulerLayout, HitTestsNameTheEventEdgeAndTheCellTimeAndResource) {
  TScene S({{1, At(March4, 9), At(March4, 10), "2"}, {2, March4, March4 + 1, "3", soAllDay}});
  auto P = Params(TSchedulerViewKind::vkDay, {March4}, TSchedulerGrouping::sgResource);
  P.ResourcesPerPage = 3;
  const TSchedulerLayout L = S.Lay(P);
  const QRect E = L.PiecesOf({1, -1})[0]->Rect;
  const TSchedulerCell *Cell = L.FindCell(TSchedulerCellKind::ckTime, At(March4, 11), 3);
  const TSchedulerCell *AllDay = L.FindCell(TSchedulerCellKind::ckAllDay, March4, 1);
  ASSERT_TRUE(Cell && AllDay);
  struct TCase {
    QPoint At;
    TSchedulerHitKind Kind;
    TSchedulerEventPart Part;
    double Time;
    int64_t Resource;
  } Cases[] = {
      {{E.center().x(), E.top() + E.height() * 3 / 4},
       TSchedulerHitKind::htEvent,
       TSchedulerEventPart::epBody,
       At(March4, 9, 30),
       2},
      {{E.center().x(), E.top() + 1},
       TSchedulerHitKind::htEvent,
       TSchedulerEventPart::epStart,
       At(March4, 9),
       2},
      {{E.center().x(), E.bottom() - 1},
       TSchedulerHitKind::htEvent,
       TSchedulerEventPart::epFinish,
       At(March4, 9, 30),
       2},
      {Cell->Rect.center(), TSchedulerHitKind::htTimeCell, TSchedulerEventPart::epBody,
       At(March4, 11), 3},
      {AllDay->Rect.center(), TSchedulerHitKind::htAllDayCell, TSchedulerEventPart::epBody,
       static_cast<double>(March4), 1},
  };
  for (const TCase &C : Cases) {
    const TSchedulerHitInfo H = L.HitTest(C.At);
    EXPECT_EQ(H.Kind, C.Kind) << C.At.x() << "," << C.At.y();
    EXPECT_EQ(H.Part, C.Part) << C.At.x() << "," << C.At.y();
    EXPECT_TRUE(H.HasTime);
    EXPECT_NEAR(H.Time, C.Time, 1e-9) << C.At.x() << "," << C.At.y();
    EXPECT_EQ(H.Resource, C.Resource);
  }
  EXPECT_EQ(L.HitTest(E.center()).Key, (TSchedulerEventKey{1, -1}));
  // Headers, the ruler and the paging buttons.
  EXPECT_EQ(L.HitTest({P.RulerWidth + 5, 5}).Kind, TSchedulerHitKind::htResourceHeader);
  EXPECT_EQ(L.HitTest({P.RulerWidth + 5, 5}).Resource, 1);
  EXPECT_EQ(L.HitTest({P.RulerWidth + 5, P.HeaderHeight + 5}).Kind, TSchedulerHitKind::htDayHeader);
  const TSchedulerHitInfo Ruler = L.HitTest({5, Cell->Rect.center().y()});
  EXPECT_EQ(Ruler.Kind, TSchedulerHitKind::htTimeRuler);
  EXPECT_NEAR(Ruler.Time, 11 / 24.0, 1e-9);
  ASSERT_EQ(L.Controls().size(), 2u);
  const TSchedulerHitInfo Next = L.HitTest(L.Controls()[1].Rect.center());
  EXPECT_EQ(Next.Kind, TSchedulerHitKind::htControl);
  EXPECT_EQ(Next.Control, TSchedulerControl::scNextPage);
}

TEST(SchedulerLayout, DragResults) {
  TSchedulerEvent E;
  E.ID = 1;
  E.Start = At(March4, 9);
  E.Finish = At(March4, 10);
  E.ResourceIDs = {2, 4};
  auto Cell = [](double Start, double Minutes, int64_t Resource, bool AllDay = false) {
    TSchedulerHitInfo H;
    H.HasTime = true;
    H.Time = H.CellStart = Start;
    H.CellFinish = Start + Minutes / 1440;
    H.Day = static_cast<TDay>(Start);
    H.Resource = Resource;
    H.AllDayArea = AllDay;
    return H;
  };
  const auto Nine = Cell(At(March4, 9), 30, 2);
  struct TCase {
    const char *Name;
    TSchedulerDragKind Kind;
    TSchedulerHitInfo To;
    double Start, Finish;
    bool AllDay;
    std::vector<int64_t> Resources;
  } Cases[] = {
      {"an hour later",
       TSchedulerDragKind::dkMove,
       Cell(At(March4, 10), 30, 2),
       At(March4, 10),
       At(March4, 11),
       false,
       {2, 4}},
      {"to another resource",
       TSchedulerDragKind::dkMove,
       Cell(At(March4, 9), 30, 3),
       At(March4, 9),
       At(March4, 10),
       false,
       {3, 4}},
      {"to one it has",
       TSchedulerDragKind::dkMove,
       Cell(At(March4, 9), 30, 4),
       At(March4, 9),
       At(March4, 10),
       false,
       {4}},
      {"to Unassigned",
       TSchedulerDragKind::dkMove,
       Cell(At(March4, 9), 30, 1),
       At(March4, 9),
       At(March4, 10),
       false,
       {1}},
      {"into the all-day row",
       TSchedulerDragKind::dkMove,
       Cell(March4 + 1, 1440, 2, true),
       static_cast<double>(March4 + 1),
       static_cast<double>(March4 + 2),
       true,
       {2, 4}},
      {"bottom edge down",
       TSchedulerDragKind::dkResizeFinish,
       Cell(At(March4, 11), 30, 2),
       At(March4, 9),
       At(March4, 11, 30),
       false,
       {2, 4}},
      {"bottom edge above the start",
       TSchedulerDragKind::dkResizeFinish,
       Cell(At(March4, 7), 30, 2),
       At(March4, 9),
       At(March4, 9, 30),
       false,
       {2, 4}},
      {"top edge up",
       TSchedulerDragKind::dkResizeStart,
       Cell(At(March4, 8), 30, 2),
       At(March4, 8),
       At(March4, 10),
       false,
       {2, 4}},
  };
  for (const TCase &C : Cases) {
    const TSchedulerEvent R = DragResult(E, C.Kind, Nine, C.To, 30);
    EXPECT_NEAR(R.Start, C.Start, 1e-9) << C.Name;
    EXPECT_NEAR(R.Finish, C.Finish, 1e-9) << C.Name;
    EXPECT_EQ(R.AllDay(), C.AllDay) << C.Name;
    EXPECT_EQ(R.ResourceIDs, C.Resources) << C.Name;
  }
  // Out of the all-day row: one cell long at the drop.
  TSchedulerEvent A = E;
  A.Start = March4;
  A.Finish = March4 + 1;
  A.Options = soAllDay;
  const TSchedulerEvent Out = DragResult(A, TSchedulerDragKind::dkMove, Cell(March4, 1440, 2, true),
                                         Cell(At(March4, 14), 30, 2), 30);
  EXPECT_FALSE(Out.AllDay());
  EXPECT_NEAR(Out.Start, At(March4, 14), 1e-9);
  EXPECT_NEAR(Out.Finish, At(March4, 14, 30), 1e-9);
  // An all-day event moved in an hour grid still starts at 0:00.
  const TSchedulerEvent Hours =
      DragResult(A, TSchedulerDragKind::dkMove, Cell(At(March4, 0), 60, 0),
                 Cell(At(March4 + 1, 5), 60, 0), 30);
  EXPECT_NEAR(Hours.Start, March4 + 1, 1e-9);
  EXPECT_TRUE(Hours.AllDay());
  // A month view move by days keeps the time of day.
  const TSchedulerEvent Days =
      DragResult(E, TSchedulerDragKind::dkMove, Cell(March4, 1440, 0, true),
                 Cell(March4 + 9, 1440, 0, true), 30);
  EXPECT_NEAR(Days.Start, At(March4 + 9, 9), 1e-9);
  EXPECT_FALSE(Days.AllDay());
}
