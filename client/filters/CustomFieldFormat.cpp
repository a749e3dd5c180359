#include "client/filters/CustomFieldFormat.h"

#include "client/core/Convert.h"

#include <QLocale>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace zel::client {

namespace {

std::vector<std::string> SplitSections(const std::string &Mask) {
  std::vector<std::string> Sections(1);
  char Quote = 0;
  for (char C : Mask) {
    if (Quote) {
      if (C == Quote)
        Quote = 0;
    } else if (C == '\'' || C == '"') {
      Quote = C;
    } else if (C == ';') {
      Sections.emplace_back();
      continue;
    }
    Sections.back() += C;
  }
  return Sections;
}

std::string ReplaceDecimalPoint(std::string Text, const std::string &Point) {
  const size_t Pos = Text.find('.');
  if (Pos != std::string::npos)
    Text.replace(Pos, 1, Point);
  return Text;
}

// Value (not negative) rounded half away from zero to Decimals decimals,
// as the integer digits and exactly Decimals fraction digits. The rounding
// works on the 15 significant digits the value is shown with, so 1.005
// rounds up as its text suggests.
void RoundDecimal(double Value, int Decimals, std::string &Int, std::string &Frac) {
  char Buffer[64];
  std::snprintf(Buffer, sizeof Buffer, "%.14e", Value);
  std::string Digits;
  const char *P = Buffer;
  for (; *P && *P != 'e'; ++P)
    if (*P >= '0' && *P <= '9')
      Digits += *P;
  int Exponent = *P == 'e' ? std::atoi(P + 1) : 0; // the first digit's power of ten
  if (Value == 0)
    Exponent = 0;
  const int Keep = Exponent + 1 + Decimals; // significant digits kept
  if (Keep < 0) {
    Digits.clear();
  } else if (Keep < static_cast<int>(Digits.size())) {
    const bool Up = Digits[static_cast<size_t>(Keep)] >= '5';
    Digits.resize(static_cast<size_t>(Keep));
    if (Up) {
      int I = Keep - 1;
      for (; I >= 0 && Digits[static_cast<size_t>(I)] == '9'; --I)
        Digits[static_cast<size_t>(I)] = '0';
      if (I >= 0) {
        ++Digits[static_cast<size_t>(I)];
      } else {
        Digits.insert(0, 1, '1');
        ++Exponent;
      }
    }
  }
  // Place the point: Exponent + 1 integer digits.
  const int IntDigits = Exponent + 1;
  if (IntDigits <= 0) {
    Int = "0";
    Frac = std::string(static_cast<size_t>(-IntDigits), '0') + Digits;
  } else {
    if (static_cast<int>(Digits.size()) < IntDigits)
      Digits.append(static_cast<size_t>(IntDigits) - Digits.size(), '0');
    Int = Digits.substr(0, static_cast<size_t>(IntDigits));
    Frac = Digits.substr(static_cast<size_t>(IntDigits));
  }
  Frac.resize(static_cast<size_t>(Decimals), '0');
  if (Int.find_first_not_of('0') == std::string::npos)
    Int = "0";
  else
    Int.erase(0, Int.find_first_not_of('0'));
}

// One section applied to a non-negative value.
std::string ApplySection(const std::string &Section, double Value, const std::string &Point,
                         const std::string &Group) {
  std::string Prefix, Suffix;
  int IntZeros = 0, FracZeros = 0, FracDigits = 0;
  bool Seen = false, InFraction = false, Thousands = false, HasPoint = false;
  char Quote = 0;
  for (char C : Section) {
    std::string &Literal = Seen ? Suffix : Prefix;
    if (Quote) {
      if (C == Quote)
        Quote = 0;
      else
        Literal += C;
      continue;
    }
    if (C == '\'' || C == '"') {
      Quote = C;
    } else if (C == '0' || C == '#') {
      Seen = true;
      Suffix.clear(); // text between placeholders is not kept
      if (InFraction) {
        ++FracDigits;
        if (C == '0')
          FracZeros = FracDigits;
      } else if (C == '0') {
        ++IntZeros;
      }
    } else if (C == '.' && !InFraction) {
      InFraction = HasPoint = true;
    } else if (C == ',') {
      Thousands = true;
    } else {
      Literal += C;
    }
  }
  if (!Seen && !HasPoint)
    return Prefix;

  std::string Int, Frac;
  RoundDecimal(Value, FracDigits, Int, Frac);
  while (static_cast<int>(Frac.size()) > FracZeros && !Frac.empty() && Frac.back() == '0')
    Frac.pop_back();
  if (Int == "0" && IntZeros == 0)
    Int.clear();
  if (static_cast<int>(Int.size()) < IntZeros)
    Int.insert(0, static_cast<size_t>(IntZeros) - Int.size(), '0');
  if (Thousands)
    for (int Pos = static_cast<int>(Int.size()) - 3; Pos > 0; Pos -= 3)
      Int.insert(static_cast<size_t>(Pos), Group);
  return Prefix + Int + (Frac.empty() ? "" : Point + Frac) + Suffix;
}

} // namespace

std::string FormatNumberMask(const std::string &Mask, double Value) {
  const QLocale Locale;
  const std::string Point = Locale.decimalPoint().toStdString();
  const std::string Group = Locale.groupSeparator().toStdString();
  if (Mask.empty())
    return ReplaceDecimalPoint(FloatToText(Value), Point);
  if (!std::isfinite(Value))
    return FloatToText(Value);
  const std::vector<std::string> Sections = SplitSections(Mask);
  if (Value == 0 && Sections.size() > 2 && !Sections[2].empty())
    return ApplySection(Sections[2], 0, Point, Group);
  if (Value < 0 && Sections.size() > 1 && !Sections[1].empty())
    return ApplySection(Sections[1], -Value, Point, Group);
  const std::string Text = ApplySection(Sections[0], std::fabs(Value), Point, Group);
  // No sign when the shown digits are all zeros.
  const bool ShowsNonZero = Text.find_first_of("123456789") != std::string::npos;
  return Value < 0 && ShowsNonZero ? "-" + Text : Text;
}

} // namespace zel::client
