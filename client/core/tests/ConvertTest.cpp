#include "client/core/Convert.h"

#include "CommaLocale.h"

#include <gtest/gtest.h>

using namespace zel::client;

TEST(Convert, DateTimeTexts) {
  const double Ms = 1.0 / 86400000.0;
  struct {
    double Value;
    const char *Text;
  } Cases[] = {
      {0.0, "1899-12-30 00:00:00"},
      {45000.0, "2023-03-15 00:00:00"},
      {45000.5, "2023-03-15 12:00:00"},
      {45001.0 - Ms / 4, "2023-03-16 00:00:00"}, // a fraction of a millisecond short of midnight
      {-1.25, "1899-12-29 06:00:00"},
      {-2.0 + Ms / 4, "1899-12-28 00:00:00"},
      {2.0 / 3.0 + 1, "1899-12-31 16:00:00"},
      {36526.0, "2000-01-01 00:00:00"},
      {EncodeDate(2024, 2, 29), "2024-02-29 00:00:00"},
      {EncodeDate(9999, 12, 31) + EncodeTime(23, 59, 59), "9999-12-31 23:59:59"},
      {EncodeDate(1, 1, 1), "0001-01-01 00:00:00"},
  };
  for (const auto &C : Cases) {
    EXPECT_EQ(DateTimeToFixedText(C.Value), C.Text) << C.Value;
    EXPECT_NEAR(TextToDateTime(C.Text), C.Value, 1e-6) << C.Text;
  }
  EXPECT_EQ(DateTimeToFixedText(45000.5, 'T'), "2023-03-15T12:00:00");
  EXPECT_EQ(DateToText(45000.75), "2023-03-15");
  EXPECT_EQ(TimeToText(45000.75), "18:00:00");
}

TEST(Convert, ParsingTheFixedForms) {
  EXPECT_EQ(TextToDate("2023-3-5"), EncodeDate(2023, 3, 5));
  EXPECT_DOUBLE_EQ(TextToTime("7:05"), EncodeTime(7, 5, 0));
  EXPECT_DOUBLE_EQ(TextToTime("07:05:09.5"), EncodeTime(7, 5, 9, 500));
  EXPECT_DOUBLE_EQ(TextToDateTime(" 2023-03-15  12:30:05 "),
                   EncodeDate(2023, 3, 15) + EncodeTime(12, 30, 5));
  EXPECT_DOUBLE_EQ(TextToDateTime("12:30"), EncodeTime(12, 30, 0));
  EXPECT_EQ(TextToDateTime("2023-03-15"), EncodeDate(2023, 3, 15));
  const char *Bad[] = {"",
                       "2023-02-29",
                       "2023-13-01",
                       "2023/03/15",
                       "15.03.2023",
                       "2023-03-15 24:00:00",
                       "2023-03-15 12:60",
                       "12",
                       "2023-03-15T12:00:00",
                       "x2023-03-15",
                       "10000-01-01"};
  for (const char *T : Bad)
    EXPECT_THROW(TextToDateTime(T), EConvertError) << T;
  EXPECT_THROW(DateTimeToFixedText(3e6), EConvertError);
  EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
}

TEST(Convert, NumberTexts) {
  struct {
    double Value;
    const char *Text;
  } Cases[] = {{0.0, "0"},           {-0.0, "0"},
               {2.5, "2.5"},         {-2.5, "-2.5"},
               {0.1, "0.1"},         {1.0 / 3, "0.333333333333333"},
               {100.0, "100"},       {123456789012345.0, "123456789012345"},
               {1e15, "1E15"},       {1.5e20, "1.5E20"},
               {0.00001, "0.00001"}, {0.000001, "1E-6"},
               {1.25e-7, "1.25E-7"}, {999999999999999.9, "1E15"}};
  for (const auto &C : Cases) {
    EXPECT_EQ(FloatToText(C.Value), C.Text);
    EXPECT_EQ(TextToFloat(C.Text), std::stod(C.Text)) << C.Text;
  }
  EXPECT_EQ(CurrencyToText(2.25), "2.25");
  EXPECT_EQ(CurrencyToText(-0.00004), "0");
  EXPECT_EQ(CurrencyToText(10.0), "10");
  EXPECT_EQ(TextToInt(" -12 "), -12);
  EXPECT_EQ(TextToInt("+7"), 7);
  const char *BadInts[] = {"", "1.0", "1 2", "+-1", "--1", "0x10", "99999999999999999999"};
  for (const char *T : BadInts)
    EXPECT_THROW(TextToInt(T), EConvertError) << T;
  const char *BadFloats[] = {"", "1,5", "abc", "1.5x", "inf", "nan", "+-1"};
  for (const char *T : BadFloats)
    EXPECT_THROW(TextToFloat(T), EConvertError) << T;
  EXPECT_EQ(TextToFloat("1e3"), 1000.0);
}

TEST(Convert, NumberTextsUnderACommaDecimalLocale) {
  zel::client::testing::TCommaLocale Locale;
  EXPECT_EQ(FloatToText(1234.5), "1234.5");
  EXPECT_EQ(CurrencyToText(1234.5), "1234.5");
  EXPECT_EQ(TextToFloat("1234.5"), 1234.5);
  EXPECT_THROW(TextToFloat("1234,5"), EConvertError);
  EXPECT_EQ(IntToText(-1234567), "-1234567");
}
