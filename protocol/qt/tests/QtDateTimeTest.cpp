#include "protocol/qt/QtDateTime.h"

#include <gtest/gtest.h>

#include <limits>

using namespace zel;
using namespace zel::protocol;

namespace {

const double Ms = 1.0 / 86400000.0;

TEST(QtDateTimeTest, DayNumbersAndDates) {
  struct TCase {
    platform::TDay Day;
    QDate Date;
  } Cases[] = {
      {0, QDate(1899, 12, 30)},           {-1, QDate(1899, 12, 29)},
      {45000, QDate(2023, 3, 15)},        {36585, QDate(2000, 2, 29)},
      {platform::MinDay, QDate(1, 1, 1)}, {platform::MaxDay, QDate(9999, 12, 31)},
  };
  for (const TCase &C : Cases) {
    EXPECT_EQ(DayToQDate(C.Day), C.Date) << C.Day;
    EXPECT_EQ(QDateToDay(C.Date), C.Day) << C.Day;
  }
  EXPECT_FALSE(QDateToDay(QDate()));
}

TEST(QtDateTimeTest, DateTimesAndQDateTimes) {
  struct TCase {
    double Value;
    QDate Date;
    QTime Time;
    double Back; // the value read back from the QDateTime
  } Cases[] = {
      {45000.75, QDate(2023, 3, 15), QTime(18, 0), 45000.75},
      {-1.25, QDate(1899, 12, 29), QTime(6, 0), -1.25},
      {1.0 - Ms, QDate(1899, 12, 30), QTime(23, 59, 59, 999), 1.0 - Ms},
      {1.0 - Ms / 4, QDate(1899, 12, 31), QTime(0, 0), 1.0}, // rounded to the millisecond
      {static_cast<double>(platform::MaxDay) + 0.5, QDate(9999, 12, 31), QTime(12, 0),
       static_cast<double>(platform::MaxDay) + 0.5},
  };
  for (const TCase &C : Cases) {
    const QDateTime DT = DateTimeToQDateTime(C.Value);
    EXPECT_EQ(DT.date(), C.Date) << C.Value;
    EXPECT_EQ(DT.time(), C.Time) << C.Value;
    EXPECT_EQ(DT.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(DateTimeToQDate(C.Value), C.Date) << C.Value;
    EXPECT_EQ(DateTimeToQTime(C.Value), C.Time) << C.Value;
    const std::optional<double> Back = QDateTimeToDateTime(QDateTime(C.Date, C.Time));
    ASSERT_TRUE(Back) << C.Value;
    EXPECT_DOUBLE_EQ(*Back, C.Back);
  }
  for (double Bad : {std::numeric_limits<double>::quiet_NaN(), 3e6, -7e5}) {
    EXPECT_FALSE(DateTimeToQDateTime(Bad).isValid()) << Bad;
    EXPECT_FALSE(DateTimeToQDate(Bad).isValid()) << Bad;
    EXPECT_FALSE(DateTimeToQTime(Bad).isValid()) << Bad;
  }
  EXPECT_FALSE(QDateTimeToDateTime(QDateTime()));
  EXPECT_FALSE(QTimeToDateTime(QTime()));
  EXPECT_DOUBLE_EQ(*QTimeToDateTime(QTime(6, 0)), 0.25);
}

} // namespace
