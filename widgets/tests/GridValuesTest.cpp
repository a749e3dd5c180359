// Number formats, comparison and display texts of the grid's values.
#include "widgets/GridValues.h"

#include <gtest/gtest.h>

using namespace zel::widgets;
using zel::protocol::TFieldValue;

TEST(GridValuesTest, FormatFloatByFormat) {
  struct TCase {
    const char *Format;
    double Value;
    const char *Text;
  } Cases[] = {
      {"#0 %", 57, "57 %"},
      {"#0 %", 56.6, "57 %"},
      {"0.00", 3.14159, "3.14"},
      {"0.00", -2, "-2.00"},
      {"#,##0.00", 1234567.891, "1,234,567.89"},
      {"#.##", 0.5, ".5"},
      {"0.##", 2, "2"},
      {"000", 7, "007"},
      {"0", -0.4, "0"}, // no minus before a zero
      {"0.0;(0.0)", -2.5, "(2.5)"},
      {"0.00;;'zero'", 0, "zero"},
      {"'Sum: '0", 3, "Sum: 3"},
      {"\"AVG\" 0.0", 1.25, "AVG 1.3"},
      {"", 12.5, "12.5"},
      {"", 3, "3"},
  };
  for (const TCase &C : Cases)
    EXPECT_EQ(FormatFloat(C.Format, C.Value).toStdString(), C.Text) << C.Format << " " << C.Value;
}

TEST(GridValuesTest, CompareValuesOrdersNullNumbersText) {
  const TFieldValue Null, One(int64_t(1)), Half(0.5), Big(int64_t(INT64_MAX)),
      BigLess(int64_t(INT64_MAX - 1)), A(std::string("a")), B(std::string("b"));
  EXPECT_LT(CompareValues(Null, Half), 0);
  EXPECT_EQ(CompareValues(Null, Null), 0);
  EXPECT_LT(CompareValues(Half, One), 0);
  EXPECT_EQ(CompareValues(One, TFieldValue(1.0)), 0);
  EXPECT_GT(CompareValues(Big, BigLess), 0); // exact, not through doubles
  EXPECT_LT(CompareValues(One, A), 0);
  EXPECT_LT(CompareValues(A, B), 0);
  EXPECT_GT(CompareValues(TFieldValue(true), TFieldValue(false)), 0);
}
