// The scheduler's storage over datasets: the field mapping, resource-id
// texts, occurrences, writing a move back, and selection across refreshes.
#include "widgets/SchedulerStorage.h"
#include "protocol/MemoryStream.h"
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

// A dataset with the calendar's columns, mapped as the calendar maps them.
struct TCalendarData {
  TMemData Events;
  TMemData Resources;
  TSchedulerStorage Storage;

  TCalendarData() {
    Events.AddField("ID", ftInteger);
    Events.AddField("ID_PATTERN", ftInteger);
    Events.AddField("E_TYPE", ftInteger);
    Events.AddField("ACTUAL_FINISH", ftInteger);
    Events.AddField("ACTUAL_START", ftInteger);
    Events.AddField("START", ftDateTime);
    Events.AddField("FINISH", ftDateTime);
    Events.AddField("OPTIONS", ftInteger);
    Events.AddField("CAPTION", ftString, 255);
    Events.AddField("RECURRENCE_INDEX", ftInteger);
    Events.AddField("RECURRENCE_INFO", ftMemo);
    Events.AddField("ID_RESSOURCE", ftString, 255);
    Events.AddField("LOCATION", ftString, 255);
    Events.AddField("E_MESSAGE", ftMemo);
    Events.AddField("REMINDER_DATE", ftDateTime);
    Events.AddField("REMINDER_MINUTES", ftInteger);
    Events.AddField("STATE", ftInteger);
    Events.AddField("LABEL_COLOR", ftInteger);
    Events.AddField("ID_TASK", ftInteger);
    Events.AddField("PRIORITY", ftInteger);
    Events.AddField("RESOURCE_ID_LIST", ftString, 255);
    Events.Open();
    Resources.AddField("ID", ftInteger);
    Resources.AddField("NAME", ftString, 60);
    Resources.Open();
    for (auto [ID, Name] : {std::pair{1, "Unassigned"}, {2, "Ann"}, {5, "Bob"}}) {
      Resources.Append();
      Resources.FieldByName("ID").SetAsInteger(ID);
      Resources.FieldByName("NAME").SetAsString(Name);
      Resources.Post();
    }
    auto &N = Storage.FieldNames;
    N.ID = "ID";
    N.ParentID = "ID_PATTERN";
    N.EventType = "E_TYPE";
    N.Start = "START";
    N.Finish = "FINISH";
    N.ActualStart = "ACTUAL_START";
    N.ActualFinish = "ACTUAL_FINISH";
    N.Options = "OPTIONS";
    N.Caption = "CAPTION";
    N.RecurrenceIndex = "RECURRENCE_INDEX";
    N.RecurrenceInfo = "RECURRENCE_INFO";
    N.ResourceID = "ID_RESSOURCE";
    N.Location = "LOCATION";
    N.Message = "E_MESSAGE";
    N.ReminderDate = "REMINDER_DATE";
    N.ReminderMinutesBeforeStart = "REMINDER_MINUTES";
    N.State = "STATE";
    N.LabelColor = "LABEL_COLOR";
    Storage.AddCustomField("ID_TASK");
    Storage.AddCustomField("PRIORITY");
  }

  void Add(int ID, double Start, double Finish, const char *Resources, int Options = 0,
           int Type = 0) {
    Events.Append();
    Events.FieldByName("ID").SetAsInteger(ID);
    Events.FieldByName("E_TYPE").SetAsInteger(Type);
    Events.FieldByName("START").SetAsDateTime(Start);
    Events.FieldByName("FINISH").SetAsDateTime(Finish);
    Events.FieldByName("OPTIONS").SetAsInteger(Options);
    Events.FieldByName("CAPTION").SetAsString("Task " + std::to_string(ID));
    if (Resources)
      Events.FieldByName("ID_RESSOURCE").SetAsString(Resources);
    Events.FieldByName("ID_TASK").SetAsInteger(100 + ID);
    Events.FieldByName("PRIORITY").SetAsInteger(500);
    Events.FieldByName("LOCATION").SetAsString("Room 4");
    Events.FieldByName("LABEL_COLOR").SetAsInteger(0x00FF00);
    Events.Post();
  }

  void Bind() {
    Storage.SetEventData(&Events);
    Storage.SetResourceData(&Resources);
  }

  std::string Bytes() const {
    TMemoryStream Stream;
    Events.SaveDataToStream(Stream);
    return Stream.Bytes();
  }
};

} // namespace

TEST(SchedulerStorage, ReadsTheCalendarDatasetThroughTheMapping) {
  TCalendarData D;
  D.Add(7, At(March4, 9), At(March4, 10, 30), "2,5");
  D.Add(8, March4, March4 + 1, nullptr, soAllDay);
  D.Bind();
  ASSERT_EQ(D.Storage.Events().size(), 2u);
  const TSchedulerEvent &E = D.Storage.Events()[0];
  EXPECT_EQ(E.ID, 7);
  EXPECT_EQ(E.Caption, "Task 7");
  EXPECT_DOUBLE_EQ(E.Start, At(March4, 9));
  EXPECT_DOUBLE_EQ(E.Finish, At(March4, 10, 30));
  EXPECT_EQ(E.ResourceIDs, (std::vector<int64_t>{2, 5}));
  EXPECT_EQ(E.Location, "Room 4");
  EXPECT_EQ(E.LabelColor, 0x00FF00);
  EXPECT_FALSE(E.AllDay());
  EXPECT_EQ(std::get<int64_t>(E.CustomValue("ID_TASK")), 107);
  EXPECT_EQ(std::get<int64_t>(E.CustomValue("PRIORITY")), 500);
  EXPECT_TRUE(VarIsNull(E.CustomValue("NOT_CARRIED")));
  const TSchedulerEvent &AllDay = D.Storage.Events()[1];
  EXPECT_TRUE(AllDay.AllDay());
  EXPECT_EQ(AllDay.ResourceIDs, (std::vector<int64_t>{UnassignedResourceID}));
  ASSERT_EQ(D.Storage.Resources().size(), 3u);
  EXPECT_EQ(D.Storage.ResourceName(5), "Bob");
}

TEST(SchedulerStorage, ResourceIDTexts) {
  struct TCase {
    const char *Text;
    std::optional<std::vector<int64_t>> IDs;
  } Cases[] = {
      {"5", std::vector<int64_t>{5}},
      {"2,5,7", std::vector<int64_t>{2, 5, 7}},
      {" 2, 5 ", std::vector<int64_t>{2, 5}},
      {"", std::vector<int64_t>{}},
      {"2;5", std::nullopt},
      {"2,,5", std::nullopt},
      {"2,", std::nullopt},
      {"x", std::nullopt},
  };
  for (const TCase &C : Cases)
    EXPECT_EQ(ParseResourceIDs(C.Text), C.IDs) << C.Text;
  EXPECT_EQ(ResourceIDsToText({}), "1");
  EXPECT_EQ(ResourceIDsToText({5}), "5");
  EXPECT_EQ(ResourceIDsToText({2, 5, 7}), "2,5,7");
}

TEST(SchedulerStorage, AnUnreadableResourceIDAsksTheFallbackElseUnassigned) {
  TCalendarData D;
  D.Add(1, At(March4, 9), At(March4, 10), "<older image>");
  D.Add(2, At(March4, 9), At(March4, 10), "<older image>");
  std::vector<int> Asked;
  D.Storage.SetResourceFallbackHook([&](int Row) -> std::optional<std::vector<int64_t>> {
    Asked.push_back(Row);
    if (Row == 0)
      return std::vector<int64_t>{2, 5};
    return std::nullopt;
  });
  D.Bind();
  EXPECT_EQ(Asked, (std::vector<int>{0, 1}));
  EXPECT_EQ(D.Storage.Events()[0].ResourceIDs, (std::vector<int64_t>{2, 5}));
  EXPECT_EQ(D.Storage.Events()[1].ResourceIDs, (std::vector<int64_t>{1}));
}

TEST(SchedulerStorage, OccurrencesAreAskedForTheShownRangeOnly) {
  TCalendarData D;
  D.Add(3, At(March4 - 30, 8), At(March4 - 30, 9), "2", 0, 1);
  D.Add(4, At(March4 + 2, 8), At(March4 + 2, 9), "2");
  D.Bind();
  std::vector<std::pair<double, double>> Asked;
  D.Storage.SetOccurrenceHook([&](const TSchedulerEvent &Pattern, double From, double To,
                                  std::vector<TSchedulerStorage::TOccurrence> &Out) {
    EXPECT_EQ(Pattern.ID, 3);
    Asked.emplace_back(From, To);
    // Daily at 8:00 within the range.
    for (double Day = From; Day < To; Day += 1)
      Out.push_back({Day + 8 / 24.0, Day + 9 / 24.0});
  });
  for (auto View :
       {TSchedulerViewKind::vkWeek, TSchedulerViewKind::vkMonth, TSchedulerViewKind::vkDay}) {
    Asked.clear();
    TSchedulerLayoutParams P;
    P.View = View;
    P.SelectedDays = {March4 + 1};
    TSchedulerLayout L;
    L.Calculate(D.Storage, P);
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_DOUBLE_EQ(Asked[0].first, L.RangeStart());
    EXPECT_DOUBLE_EQ(Asked[0].second, L.RangeFinish());
    int Occurrences = 0;
    for (const TSchedulerEvent &E : L.Events())
      Occurrences += E.Occurrence;
    EXPECT_EQ(Occurrences, static_cast<int>(L.RangeFinish() - L.RangeStart()));
    if (View == TSchedulerViewKind::vkWeek) {
      EXPECT_DOUBLE_EQ(L.RangeStart(), March4);
      EXPECT_DOUBLE_EQ(L.RangeFinish(), March4 + 7);
    }
    if (View == TSchedulerViewKind::vkDay) {
      EXPECT_DOUBLE_EQ(L.RangeStart(), March4 + 1);
      EXPECT_DOUBLE_EQ(L.RangeFinish(), March4 + 2);
    }
  }
}

TEST(SchedulerStorage, AHandledModificationLeavesTheDatasetAlone) {
  TCalendarData D;
  D.Add(7, At(March4, 9), At(March4, 10), "2");
  D.Bind();
  const std::string Before = D.Bytes();
  std::vector<std::pair<double, double>> Heard;
  D.Storage.OnEventModified = [&](const TSchedulerEvent &E, bool &Handled) {
    Heard.emplace_back(E.Start, E.Finish);
    Handled = true;
  };
  TSchedulerEvent Moved = *D.Storage.FindEvent(7);
  Moved.Start = At(March4, 10);
  Moved.Finish = At(March4, 11);
  ASSERT_TRUE(D.Storage.ModifyEvent(Moved));
  EXPECT_EQ(D.Bytes(), Before);
  ASSERT_EQ(Heard.size(), 1u);
  EXPECT_DOUBLE_EQ(Heard[0].first, At(March4, 10));
  // The event moved in memory all the same.
  EXPECT_DOUBLE_EQ(D.Storage.FindEvent(7)->Start, At(March4, 10));
}

TEST(SchedulerStorage, AnUnhandledModificationWritesTimesOptionsAndResources) {
  TCalendarData D;
  D.Add(6, At(March4, 8), At(March4, 9), "2");
  D.Add(7, At(March4, 9), At(March4, 10), "2");
  D.Bind();
  int Calls = 0;
  D.Storage.OnEventModified = [&](const TSchedulerEvent &, bool &) { ++Calls; };
  TSchedulerEvent Moved = *D.Storage.FindEvent(7);
  Moved.Start = March4 + 1;
  Moved.Finish = March4 + 2;
  Moved.Options = soAllDay;
  Moved.ResourceIDs = {2, 5, 7};
  Moved.Caption = "ignored";
  ASSERT_TRUE(D.Storage.ModifyEvent(Moved));
  EXPECT_EQ(Calls, 1);
  ASSERT_TRUE(D.Events.Locate("ID", TFieldValue(int64_t(7))));
  EXPECT_DOUBLE_EQ(D.Events.FieldByName("START").AsDateTime(), March4 + 1);
  EXPECT_DOUBLE_EQ(D.Events.FieldByName("FINISH").AsDateTime(), March4 + 2);
  EXPECT_EQ(D.Events.FieldByName("OPTIONS").AsInteger(), soAllDay);
  EXPECT_EQ(D.Events.FieldByName("ID_RESSOURCE").AsString(), "2,5,7");
  EXPECT_EQ(D.Events.FieldByName("CAPTION").AsString(), "Task 7");
  ASSERT_TRUE(D.Events.Locate("ID", TFieldValue(int64_t(6))));
  EXPECT_DOUBLE_EQ(D.Events.FieldByName("START").AsDateTime(), At(March4, 8));
  // An event that is not stored is refused.
  Moved.ID = 99;
  EXPECT_FALSE(D.Storage.ModifyEvent(Moved));
}

TEST(SchedulerStorage, TheModifyBracketOpensAndClosesOnceWhenNested) {
  TCalendarData D;
  D.Bind();
  std::string Trace;
  D.Storage.OnModifyBegin = [&] { Trace += "["; };
  D.Storage.OnModifyEnd = [&] { Trace += "]"; };
  D.Storage.BeginModify();
  D.Storage.BeginModify();
  D.Storage.EndModify();
  D.Storage.EndModify();
  D.Storage.EndModify(); // unbalanced: ignored
  EXPECT_EQ(Trace, "[]");
}

TEST(SchedulerStorage, ARefreshKeepsTheSelectedEventById) {
  TCalendarData D;
  D.Add(6, At(March4, 8), At(March4, 9), "2");
  D.Add(7, At(March4, 9), At(March4, 10), "2");
  D.Add(8, At(March4, 9), At(March4, 10), "2");
  D.Bind();
  D.Storage.Select({7, -1}, false);
  D.Storage.Select({8, -1}, true);
  // The dataset is reloaded in another order, without event 8, with its
  // controls disabled as a refresh does.
  D.Events.DisableControls();
  D.Events.EmptyTable();
  D.Add(9, At(March4, 8), At(March4, 9), "2");
  D.Add(7, At(March4, 11), At(March4, 12), "5");
  D.Events.EnableControls();
  EXPECT_EQ(D.Storage.Selection(), (std::set<TSchedulerEventKey>{{7, -1}}));
  EXPECT_DOUBLE_EQ(D.Storage.FindEvent(7)->Start, At(March4, 11));
}

TEST(SchedulerStorage, AMovedOccurrenceStaysInMemoryAndNeverMovesTheSeries) {
  TCalendarData D;
  D.Add(3, At(March4, 8), At(March4, 9), "2", 0, 1);
  D.Bind();
  D.Storage.SetOccurrenceHook([](const TSchedulerEvent &, double From, double To,
                                 std::vector<TSchedulerStorage::TOccurrence> &Out) {
    for (double Day = From; Day < To; Day += 1)
      Out.push_back({Day + 8 / 24.0, Day + 9 / 24.0});
  });
  const std::string Before = D.Bytes();
  int Heard = 0;
  D.Storage.OnEventModified = [&](const TSchedulerEvent &E, bool &) {
    ++Heard;
    EXPECT_TRUE(E.Occurrence);
  };
  auto Shown = D.Storage.EventsInRange(March4, March4 + 2);
  ASSERT_EQ(Shown.size(), 2u);
  TSchedulerEvent Moved = Shown[1];
  Moved.Start = At(March4 + 1, 14);
  Moved.Finish = At(March4 + 1, 15);
  ASSERT_TRUE(D.Storage.ModifyEvent(Moved));
  EXPECT_EQ(Heard, 1);
  // Unhandled, and still the pattern's row is left as it was.
  EXPECT_EQ(D.Bytes(), Before);
  Shown = D.Storage.EventsInRange(March4, March4 + 2);
  EXPECT_DOUBLE_EQ(Shown[0].Start, At(March4, 8));
  EXPECT_DOUBLE_EQ(Shown[1].Start, At(March4 + 1, 14));
  // A reload of the dataset forgets the move.
  D.Storage.Refresh();
  EXPECT_DOUBLE_EQ(D.Storage.EventsInRange(March4, March4 + 2)[1].Start, At(March4 + 1, 8));
}
