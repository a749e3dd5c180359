#include "client/core/Convert.h"

#include "platform/Text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zel::client {

namespace {

std::string Pad(int Value, int Width) {
  char Buf[16];
  std::snprintf(Buf, sizeof Buf, "%0*d", Width, Value);
  return Buf;
}

[[noreturn]] void Fail(const char *What, const std::string &Text) {
  throw EConvertError("'" + Text + "' is not a valid " + What);
}

// Reads 1..MaxDigits decimal digits as the whole of Part.
bool ReadDigits(const std::string &Part, size_t MaxDigits, int &Value) {
  if (Part.empty() || Part.size() > MaxDigits)
    return false;
  for (char C : Part)
    if (C < '0' || C > '9')
      return false;
  Value = std::atoi(Part.c_str());
  return true;
}

bool SplitAt(const std::string &Text, char Sep, std::string Parts[], size_t MaxParts,
             size_t &Count) {
  Count = 0;
  size_t Pos = 0;
  while (true) {
    if (Count == MaxParts)
      return false;
    size_t End = Text.find(Sep, Pos);
    Parts[Count++] = Text.substr(Pos, End == std::string::npos ? std::string::npos : End - Pos);
    if (End == std::string::npos)
      return true;
    Pos = End + 1;
  }
}

bool TryParseDate(const std::string &Text, double &Value) {
  std::string Parts[3];
  size_t Count = 0;
  int Y, M, D;
  if (!SplitAt(Text, '-', Parts, 3, Count) || Count != 3 || !ReadDigits(Parts[0], 4, Y) ||
      !ReadDigits(Parts[1], 2, M) || !ReadDigits(Parts[2], 2, D))
    return false;
  if (!platform::IsValidDate(Y, M, D))
    return false;
  Value = EncodeDate(Y, M, D);
  return true;
}

bool TryParseTime(const std::string &Text, double &Value) {
  std::string Parts[3];
  size_t Count = 0;
  int H, N, S = 0, Ms = 0;
  if (!SplitAt(Text, ':', Parts, 3, Count) || Count < 2 || !ReadDigits(Parts[0], 2, H) ||
      !ReadDigits(Parts[1], 2, N))
    return false;
  if (Count == 3) {
    std::string Sec = Parts[2];
    size_t Dot = Sec.find('.');
    if (Dot != std::string::npos) {
      std::string Frac = Sec.substr(Dot + 1);
      if (!ReadDigits(Frac, 3, Ms))
        return false;
      for (size_t I = Frac.size(); I < 3; ++I)
        Ms *= 10;
      Sec.resize(Dot);
    }
    if (!ReadDigits(Sec, 2, S))
      return false;
  }
  if (H > 23 || N > 59 || S > 59)
    return false;
  Value = EncodeTime(H, N, S, Ms);
  return true;
}

} // namespace

double EncodeDate(int Year, int Month, int Day) {
  if (!platform::IsValidDate(Year, Month, Day))
    throw EConvertError("Invalid date " + std::to_string(Year) + "-" + std::to_string(Month) + "-" +
                        std::to_string(Day));
  return static_cast<double>(platform::DayFromCivil(Year, Month, Day));
}

double EncodeTime(int Hour, int Minute, int Second, int MSec) {
  if (!platform::IsValidTime(Hour, Minute, Second, MSec))
    throw EConvertError("Invalid time " + std::to_string(Hour) + ":" + std::to_string(Minute) +
                        ":" + std::to_string(Second));
  return platform::TimeFraction(Hour, Minute, Second, MSec);
}

void DecodeDateTime(double Value, TDateParts &Date, TTimeParts &Time) {
  if (!platform::TryDecodeDateTime(Value, Date, Time))
    throw EConvertError("Invalid date-time value " + FloatToText(Value));
}

std::string DateToText(double Value) {
  TDateParts D;
  TTimeParts T;
  DecodeDateTime(Value, D, T);
  return Pad(D.Year, 4) + "-" + Pad(D.Month, 2) + "-" + Pad(D.Day, 2);
}

std::string TimeToText(double Value) {
  TDateParts D;
  TTimeParts T;
  DecodeDateTime(Value, D, T);
  return Pad(T.Hour, 2) + ":" + Pad(T.Minute, 2) + ":" + Pad(T.Second, 2);
}

std::string DateTimeToFixedText(double Value, char Separator) {
  TDateParts D;
  TTimeParts T;
  DecodeDateTime(Value, D, T);
  return Pad(D.Year, 4) + "-" + Pad(D.Month, 2) + "-" + Pad(D.Day, 2) + Separator + Pad(T.Hour, 2) +
         ":" + Pad(T.Minute, 2) + ":" + Pad(T.Second, 2);
}

double TextToDate(const std::string &Text) {
  double V;
  if (!TryParseDate(platform::TrimControls(Text), V))
    Fail("date", Text);
  return V;
}

double TextToTime(const std::string &Text) {
  double V;
  if (!TryParseTime(platform::TrimControls(Text), V))
    Fail("time", Text);
  return V;
}

double TextToDateTime(const std::string &Text) {
  std::string T = platform::TrimControls(Text);
  size_t Blank = T.find(' ');
  double D = 0, Tm = 0;
  bool Ok;
  if (Blank != std::string::npos) {
    size_t TimeAt = T.find_first_not_of(' ', Blank);
    Ok = TryParseDate(T.substr(0, Blank), D) && TryParseTime(T.substr(TimeAt), Tm);
  } else if (T.find(':') != std::string::npos) {
    Ok = TryParseTime(T, Tm);
  } else {
    Ok = TryParseDate(T, D);
  }
  if (!Ok)
    Fail("date and time", Text);
  return platform::ComposeDateTime(static_cast<platform::TDay>(D), Tm);
}

std::string FloatToText(double Value) {
  if (std::isnan(Value))
    return "NAN";
  if (std::isinf(Value))
    return Value < 0 ? "-INF" : "INF";
  if (Value == 0)
    return "0";
  char Buf[64];
  // 15 significant digits: one before the point, 14 after.
  auto Res =
      std::to_chars(Buf, Buf + sizeof Buf, std::fabs(Value), std::chars_format::scientific, 14);
  std::string Sci(Buf, Res.ptr);
  size_t EPos = Sci.find('e');
  int Exp = std::atoi(Sci.c_str() + EPos + 1);
  std::string Digits = Sci.substr(0, 1) + Sci.substr(2, EPos - 2);
  while (Digits.size() > 1 && Digits.back() == '0')
    Digits.pop_back();

  std::string Out = Value < 0 ? "-" : "";
  if (Exp >= 15 || Exp < -5) {
    Out += Digits.substr(0, 1);
    if (Digits.size() > 1)
      Out += "." + Digits.substr(1);
    Out += "E" + std::to_string(Exp);
  } else if (Exp >= 0) {
    size_t IntLen = static_cast<size_t>(Exp) + 1;
    if (Digits.size() <= IntLen)
      Out += Digits + std::string(IntLen - Digits.size(), '0');
    else
      Out += Digits.substr(0, IntLen) + "." + Digits.substr(IntLen);
  } else {
    Out += "0." + std::string(static_cast<size_t>(-Exp - 1), '0') + Digits;
  }
  return Out;
}

std::string CurrencyToText(double Value) {
  if (!std::isfinite(Value) || std::fabs(Value) >= 9.2e14)
    return FloatToText(Value);
  long long Scaled = std::llround(Value * 10000.0);
  std::string Out = Scaled < 0 ? "-" : "";
  unsigned long long A = Scaled < 0 ? 0ULL - static_cast<unsigned long long>(Scaled)
                                    : static_cast<unsigned long long>(Scaled);
  Out += std::to_string(A / 10000);
  std::string Frac = Pad(static_cast<int>(A % 10000), 4);
  while (!Frac.empty() && Frac.back() == '0')
    Frac.pop_back();
  if (!Frac.empty())
    Out += "." + Frac;
  return Out;
}

std::string IntToText(long long Value) { return std::to_string(Value); }

bool TryTextToFloat(const std::string &Text, double &Value) {
  std::string T = platform::TrimControls(Text);
  const char *B = T.data(), *E = T.data() + T.size();
  bool Minus = false;
  if (B != E && (*B == '+' || *B == '-')) {
    Minus = *B == '-';
    ++B;
  }
  if (B == E || !((*B >= '0' && *B <= '9') || *B == '.'))
    return false;
  double V = 0;
  auto Res = std::from_chars(B, E, V, std::chars_format::general);
  if (Res.ec != std::errc() || Res.ptr != E)
    return false;
  Value = Minus ? -V : V;
  return true;
}

double TextToFloat(const std::string &Text) {
  double V;
  if (!TryTextToFloat(Text, V))
    Fail("floating point value", Text);
  return V;
}

bool TryTextToInt(const std::string &Text, long long &Value) {
  std::string T = platform::TrimControls(Text);
  const char *B = T.data(), *E = T.data() + T.size();
  if (B != E && *B == '+')
    ++B;
  if (B == E || *B == '+' || (B != T.data() && *B == '-'))
    return false;
  auto Res = std::from_chars(B, E, Value, 10);
  return Res.ec == std::errc() && Res.ptr == E;
}

long long TextToInt(const std::string &Text) {
  long long V;
  if (!TryTextToInt(Text, V))
    Fail("integer value", Text);
  return V;
}

} // namespace zel::client
