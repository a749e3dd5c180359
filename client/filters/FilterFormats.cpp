#include "client/filters/FilterFormats.h"

#include "client/core/Convert.h"
#include "client/core/Utils.h"
#include "protocol/qt/QtDateTime.h"

#include <QCoreApplication>
#include <QLocale>
#include <QString>

#include <cmath>

namespace zel::client {

namespace {

std::function<double()> &TodayFunc() {
  static std::function<double()> Func;
  return Func;
}

int GDurationStyle = 1;

std::string WithUserDecimal(std::string Text) {
  const QString Point = QLocale().decimalPoint();
  if (Point == QLatin1String("."))
    return Text;
  const std::string Sep = Point.toStdString();
  std::string Out;
  for (char C : Text) {
    if (C == '.')
      Out += Sep;
    else
      Out += C;
  }
  return Out;
}

} // namespace

std::string FilterTr(const char *Source) {
  return QCoreApplication::translate("zel::client::Filter", Source).toStdString();
}

std::string FormatFilterText(const std::string &Pattern, std::initializer_list<std::string> Args) {
  std::string Out;
  auto Next = Args.begin();
  for (size_t I = 0; I < Pattern.size(); ++I) {
    if (Pattern[I] == '%' && I + 1 < Pattern.size()) {
      if (Pattern[I + 1] == 's') {
        if (Next != Args.end())
          Out += *Next++;
        ++I;
        continue;
      }
      if (Pattern[I + 1] == '%') {
        Out += '%';
        ++I;
        continue;
      }
    }
    Out += Pattern[I];
  }
  return Out;
}

double FilterToday() {
  if (TodayFunc())
    return std::floor(TodayFunc()());
  return static_cast<double>(*protocol::QDateToDay(QDate::currentDate()));
}

void SetFilterTodayFunc(std::function<double()> Func) { TodayFunc() = std::move(Func); }

std::string ShortDateText(double Value) {
  // Rounded to the millisecond first: a value a fraction of a millisecond
  // short of midnight is the next day.
  const QDate Date = protocol::DateTimeToQDate(Value);
  return QLocale().toString(Date, QLocale::ShortFormat).toStdString();
}

std::string FixedNumberText(double Value, int Decimals) {
  if (!std::isfinite(Value))
    return QString::number(Value).toStdString();
  std::string Text = QString::number(Value, 'f', Decimals).toStdString();
  if (Text.size() > 1 && Text[0] == '-' && Text.find_first_not_of("-0.") == std::string::npos)
    Text.erase(0, 1); // no "-0.00"
  return WithUserDecimal(Text);
}

std::string CurrencyDisplayText(double Value) {
  if (!std::isfinite(Value))
    return QString::number(Value).toStdString();
  return WithUserDecimal(CurrencyToText(Value));
}

int GetFilterDurationStyle() { return GDurationStyle; }
void SetFilterDurationStyle(int Style) { GDurationStyle = Style; }

std::string DurationDisplayText(double Days) { return FormatDuration(GDurationStyle, Days); }

size_t Utf8Length(const std::string &Text) {
  size_t Count = 0;
  for (unsigned char C : Text)
    if ((C & 0xC0) != 0x80)
      ++Count;
  return Count;
}

std::string Utf8Left(const std::string &Text, size_t MaxChars) {
  size_t Count = 0;
  for (size_t I = 0; I < Text.size(); ++I) {
    if ((static_cast<unsigned char>(Text[I]) & 0xC0) != 0x80) {
      if (Count == MaxChars)
        return Text.substr(0, I);
      ++Count;
    }
  }
  return Text;
}

} // namespace zel::client
