#include "widgets/GridValues.h"

#include "protocol/qt/QtDateTime.h"

#include <QLocale>

#include <cmath>

namespace zel::widgets {

using protocol::TFieldValue;

namespace {

struct TSection {
  QString Prefix, Suffix;
  int MinInt = 0;  // "0" before the point
  int MinFrac = 0; // "0" after the point
  int MaxFrac = 0; // "0" and "#" after the point
  bool Thousands = false;
  bool HasDigits = false;
};

// Splits on ";" outside quotes.
QStringList SplitSections(const QString &Format) {
  QStringList Out;
  QString Cur;
  QChar Quote;
  for (const QChar C : Format) {
    if (!Quote.isNull()) {
      if (C == Quote)
        Quote = QChar();
      Cur += C;
    } else if (C == u'"' || C == u'\'') {
      Quote = C;
      Cur += C;
    } else if (C == u';') {
      Out << Cur;
      Cur.clear();
    } else {
      Cur += C;
    }
  }
  Out << Cur;
  return Out;
}

TSection ParseSection(const QString &S) {
  TSection R;
  bool InFrac = false;
  QChar Quote;
  for (const QChar C : S) {
    QString &Literal = R.HasDigits ? R.Suffix : R.Prefix;
    if (!Quote.isNull()) {
      if (C == Quote)
        Quote = QChar();
      else
        Literal += C;
      continue;
    }
    if (C == u'"' || C == u'\'') {
      Quote = C;
    } else if (C == u'0' || C == u'#') {
      // Digits after literal text that followed digits join the number's
      // end; keep it simple: all digit placeholders form one number.
      R.HasDigits = true;
      if (InFrac) {
        ++R.MaxFrac;
        if (C == u'0')
          R.MinFrac = R.MaxFrac;
      } else if (C == u'0') {
        ++R.MinInt;
      }
    } else if (C == u'.' && (R.HasDigits || R.Suffix.isEmpty())) {
      InFrac = true;
      R.HasDigits = true;
    } else if (C == u',' && !InFrac) {
      R.Thousands = true;
    } else {
      Literal += C;
    }
  }
  return R;
}

QString FormatSection(const TSection &S, double Value) {
  if (!S.HasDigits)
    return S.Prefix + S.Suffix;
  QString Digits = QString::number(std::fabs(Value), 'f', S.MaxFrac);
  QString Int = Digits, Frac;
  if (const qsizetype Dot = Digits.indexOf(u'.'); Dot >= 0) {
    Int = Digits.left(Dot);
    Frac = Digits.mid(Dot + 1);
  }
  while (Frac.size() > S.MinFrac && Frac.endsWith(u'0'))
    Frac.chop(1);
  if (Int == u"0" && S.MinInt == 0)
    Int.clear();
  while (Int.size() < S.MinInt)
    Int.prepend(u'0');
  if (S.Thousands)
    for (qsizetype I = Int.size() - 3; I > 0; I -= 3)
      Int.insert(I, u',');
  QString Number = Int;
  if (!Frac.isEmpty())
    Number += u'.' + Frac;
  if (Number.isEmpty())
    Number = QStringLiteral("0");
  return S.Prefix + Number + S.Suffix;
}

} // namespace

QString FormatFloat(const QString &Format, double Value) {
  if (Format.isEmpty())
    return QString::number(Value, 'g', 15);
  const QStringList Sections = SplitSections(Format);
  if (Value == 0 && Sections.size() >= 3)
    return FormatSection(ParseSection(Sections[2]), 0);
  if (Value < 0 && Sections.size() >= 2 && !Sections[1].isEmpty())
    return FormatSection(ParseSection(Sections[1]), -Value);
  const TSection S = ParseSection(Sections[0]);
  QString Text = FormatSection(S, Value);
  // A value that rounds to zero shows no minus sign.
  const bool Zero = QString::number(std::fabs(Value), 'f', S.MaxFrac).toDouble() == 0;
  if (Value < 0 && !Zero && S.HasDigits)
    Text.prepend(u'-');
  return Text;
}

static bool IsDateType(protocol::TFieldType Type) {
  using namespace protocol;
  return Type == ftDate || Type == ftTime || Type == ftDateTime || Type == ftTimeStamp;
}

bool ValueToNumber(const TFieldValue &Value, double &Number) {
  if (const auto *B = std::get_if<bool>(&Value))
    Number = *B ? 1 : 0;
  else if (const auto *I = std::get_if<int64_t>(&Value))
    Number = double(*I);
  else if (const auto *D = std::get_if<double>(&Value))
    Number = *D;
  else
    return false;
  return true;
}

int CompareValues(const TFieldValue &A, const TFieldValue &B) {
  const bool NA = protocol::VarIsNull(A), NB = protocol::VarIsNull(B);
  if (NA || NB)
    return NA == NB ? 0 : (NA ? -1 : 1);
  double X = 0, Y = 0;
  const bool XN = ValueToNumber(A, X), YN = ValueToNumber(B, Y);
  if (XN && YN) {
    // Large integers compare exactly.
    const auto *IA = std::get_if<int64_t>(&A), *IB = std::get_if<int64_t>(&B);
    if (IA && IB)
      return *IA < *IB ? -1 : (*IA > *IB ? 1 : 0);
    return X < Y ? -1 : (X > Y ? 1 : 0);
  }
  if (XN != YN)
    return XN ? -1 : 1;
  const int C = std::get<std::string>(A).compare(std::get<std::string>(B));
  return C < 0 ? -1 : (C > 0 ? 1 : 0);
}

QString ValueText(const TFieldValue &Value, protocol::TFieldType Type,
                  const QString &DisplayFormat) {
  using namespace protocol;
  if (VarIsNull(Value))
    return {};
  if (const auto *S = std::get_if<std::string>(&Value))
    return QString::fromUtf8(S->data(), qsizetype(S->size()));
  double N = 0;
  ValueToNumber(Value, N);
  if (IsDateType(Type)) {
    const QLocale L;
    if (Type == ftDate)
      return L.toString(protocol::DateTimeToQDate(N), QLocale::ShortFormat);
    if (Type == ftTime)
      return L.toString(protocol::DateTimeToQTime(N), QLocale::ShortFormat);
    return L.toString(protocol::DateTimeToQDateTime(N), QLocale::ShortFormat);
  }
  if (std::holds_alternative<bool>(Value) && DisplayFormat.isEmpty())
    return std::get<bool>(Value) ? QStringLiteral("True") : QStringLiteral("False");
  if (!DisplayFormat.isEmpty())
    return FormatFloat(DisplayFormat, N);
  if (const auto *I = std::get_if<int64_t>(&Value))
    return QString::number(*I);
  return QString::number(N, 'g', 15);
}

} // namespace zel::widgets
