#include "protocol/FieldValues.h"

#include "platform/DateTime.h"
#include "protocol/ProtocolTypes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace zel::protocol {

namespace {

template <typename T> T Load(std::string_view Bytes) {
  T V{};
  std::memcpy(&V, Bytes.data(), std::min(sizeof(T), Bytes.size()));
  return V;
}

template <typename T> std::string Store(T V) {
  return std::string(reinterpret_cast<const char *>(&V), sizeof(T));
}

// The stream's day number (0001-01-01 is day 1) of a civil date and back.
int32_t DayNumber(int Y, int M, int D) {
  return static_cast<int32_t>(platform::DayFromCivil(Y, M, D) + platform::StreamDayOfDayZero);
}

void CivilDate(int32_t DayNo, int &Y, int &M, int &D) {
  const platform::TCivil C = platform::CivilFromDay(DayNo - platform::StreamDayOfDayZero);
  Y = C.Year;
  M = C.Month;
  D = C.Day;
}

[[noreturn]] void NotANumber(const std::string &Text) {
  throw EConvertError("'" + Text + "' is not a valid number");
}

bool ParseInt(std::string_view Text, int64_t &V) {
  const auto R = std::from_chars(Text.data(), Text.data() + Text.size(), V);
  return R.ec == std::errc() && R.ptr == Text.data() + Text.size();
}

bool ParseDouble(std::string_view Text, double &V) {
  if (!Text.empty() && Text[0] == '+')
    Text.remove_prefix(1);
  const auto R = std::from_chars(Text.data(), Text.data() + Text.size(), V);
  return R.ec == std::errc() && R.ptr == Text.data() + Text.size();
}

std::string_view Trim(std::string_view S) {
  while (!S.empty() && (S.front() == ' ' || S.front() == '\t'))
    S.remove_prefix(1);
  while (!S.empty() && (S.back() == ' ' || S.back() == '\t'))
    S.remove_suffix(1);
  return S;
}

std::string FloatText(double V) {
  char Buf[64];
  const auto R = std::to_chars(Buf, Buf + sizeof Buf, V);
  return std::string(Buf, R.ptr);
}

} // namespace

TFieldValue DecodeValue(TFieldType Type, std::string_view B) {
  switch (Type) {
  case ftSmallint: return int64_t(Load<int16_t>(B));
  case ftInteger:
  case ftAutoInc: return int64_t(Load<int32_t>(B));
  case ftWord: return int64_t(Load<uint16_t>(B));
  case ftBoolean: return Load<uint16_t>(B) != 0;
  case ftFloat:
  case ftCurrency: return Load<double>(B);
  case ftLargeint: return Load<int64_t>(B);
  case ftBCD:
  case ftFMTBcd: {
    double V = 0;
    ParseDouble(BcdToText(B), V);
    return V;
  }
  case ftDate: return TimeStampToDateTime(Load<int32_t>(B), 0);
  case ftTime: return TimeStampToDateTime(platform::StreamDayOfDayZero, Load<int32_t>(B));
  case ftDateTime: {
    const double MSecs = Load<double>(B);
    const double PerDay = static_cast<double>(platform::MSecsPerDay);
    const double Days = std::trunc(MSecs / PerDay);
    // A stream's value past the day number's range (fault: undefined
    // conversion to int).
    if (!std::isfinite(Days) || std::fabs(Days) > double(INT32_MAX))
      throw EConvertError("Date-time value out of range");
    return TimeStampToDateTime(static_cast<int32_t>(Days),
                               static_cast<int32_t>(MSecs - Days * PerDay));
  }
  case ftTimeStamp: {
    const int16_t Y = Load<int16_t>(B.substr(0, 2));
    const uint16_t Mo = Load<uint16_t>(B.substr(2, 2)), D = Load<uint16_t>(B.substr(4, 2));
    const uint16_t H = Load<uint16_t>(B.substr(6, 2)), Mi = Load<uint16_t>(B.substr(8, 2));
    const uint16_t S = Load<uint16_t>(B.substr(10, 2));
    const uint32_t F = Load<uint32_t>(B.substr(12, 4));
    const int32_t Ms = ((H * 60 + Mi) * 60 + S) * 1000 + static_cast<int32_t>(F % 1000);
    return TimeStampToDateTime(DayNumber(Y, Mo ? Mo : 1, D ? D : 1), Ms);
  }
  case ftWideString:
  case ftWideMemo: return Utf16LeToUtf8(B);
  default: return std::string(B);
  }
}

std::string EncodeValue(const TField &Field, const TFieldValue &V) {
  const TFieldType Type = Field.DataType();
  switch (Type) {
  case ftSmallint: return Store(static_cast<int16_t>(VarToInt64(V)));
  case ftInteger:
  case ftAutoInc: return Store(static_cast<int32_t>(VarToInt64(V)));
  case ftWord: return Store(static_cast<uint16_t>(VarToInt64(V)));
  case ftBoolean: return Store(static_cast<uint16_t>(VarToBool(V) ? 1 : 0));
  case ftFloat:
  case ftCurrency: return Store(VarToDouble(V));
  case ftLargeint: return Store(VarToInt64(V));
  case ftBCD:
  case ftFMTBcd: {
    std::string Text;
    if (const auto *S = std::get_if<std::string>(&V)) {
      Text = std::string(Trim(*S));
    } else if (std::holds_alternative<double>(V)) {
      char Buf[400];
      std::snprintf(Buf, sizeof Buf, "%.*f", std::clamp(Field.Scale(), 0, 30), std::get<double>(V));
      Text = Buf;
    } else {
      Text = std::to_string(VarToInt64(V));
    }
    std::string Bcd;
    if (!TextToBcd(Text, Bcd))
      NotANumber(Text);
    return Bcd;
  }
  case ftDate:
  case ftTime:
  case ftDateTime:
  case ftTimeStamp: {
    int32_t Date = 0, Time = 0;
    DateTimeToTimeStamp(VarToDateTime(V), Date, Time);
    if (Type == ftDate)
      return Store(Date);
    if (Type == ftTime)
      return Store(Time);
    if (Type == ftDateTime)
      return Store(static_cast<double>(Date) * static_cast<double>(platform::MSecsPerDay) + Time);
    int Y, M, D;
    CivilDate(Date, Y, M, D);
    std::string B = Store(static_cast<int16_t>(Y));
    for (int Part : {M, D, Time / 3600000, Time / 60000 % 60, Time / 1000 % 60})
      B += Store(static_cast<uint16_t>(Part));
    return B + Store(static_cast<uint32_t>(Time % 1000));
  }
  case ftString: return std::string(CutUtf8(VarToText(Type, V), static_cast<size_t>(Field.Size())));
  case ftWideString: {
    std::string W = Utf8ToUtf16Le(VarToText(Type, V));
    size_t Max = static_cast<size_t>(Field.Size()) * 2;
    if (W.size() > Max) {
      // Do not keep the first half of a surrogate pair.
      if (Max >= 2 && (static_cast<unsigned char>(W[Max - 1]) & 0xFC) == 0xD8)
        Max -= 2;
      W.resize(Max);
    }
    return W;
  }
  case ftWideMemo: return Utf8ToUtf16Le(VarToText(Type, V));
  default: return VarToText(Type, V);
  }
}

int64_t VarToInt64(const TFieldValue &V) {
  switch (V.index()) {
  case 1: return std::get<bool>(V) ? 1 : 0;
  case 2: return std::get<int64_t>(V);
  case 3: return std::llround(std::get<double>(V));
  case 4: {
    const std::string_view T = Trim(std::get<std::string>(V));
    int64_t I;
    if (ParseInt(T, I))
      return I;
    double D;
    if (ParseDouble(T, D))
      return std::llround(D);
    NotANumber(std::string(T));
  }
  default: return 0;
  }
}

double VarToDouble(const TFieldValue &V) {
  switch (V.index()) {
  case 1: return std::get<bool>(V) ? 1 : 0;
  case 2: return static_cast<double>(std::get<int64_t>(V));
  case 3: return std::get<double>(V);
  case 4: {
    const std::string_view T = Trim(std::get<std::string>(V));
    double D;
    if (ParseDouble(T, D))
      return D;
    NotANumber(std::string(T));
  }
  default: return 0;
  }
}

double VarToDateTime(const TFieldValue &V) {
  if (const auto *S = std::get_if<std::string>(&V)) {
    double D;
    if (TextToDateTime(*S, D))
      return D;
    throw EConvertError("'" + *S + "' is not a valid date and time");
  }
  return VarToDouble(V);
}

bool VarToBool(const TFieldValue &V) {
  if (const auto *S = std::get_if<std::string>(&V)) {
    const std::string_view T = Trim(*S);
    if (T.size() == 4 && (T[0] == 't' || T[0] == 'T'))
      return true;
    if (T.size() == 5 && (T[0] == 'f' || T[0] == 'F'))
      return false;
    return VarToDouble(V) != 0;
  }
  return VarToDouble(V) != 0;
}

std::string VarToText(TFieldType Type, const TFieldValue &V) {
  switch (V.index()) {
  case 1: return std::get<bool>(V) ? "True" : "False";
  case 2: return std::to_string(std::get<int64_t>(V));
  case 3: {
    const double D = std::get<double>(V);
    if (Type == ftDate || Type == ftTime || Type == ftDateTime || Type == ftTimeStamp)
      return DateTimeToText(D, Type != ftTime, Type != ftDate);
    return FloatText(D);
  }
  case 4: return std::get<std::string>(V);
  default: return {};
  }
}

std::string_view CutUtf8(std::string_view Text, size_t Max) {
  if (Text.size() <= Max)
    return Text;
  size_t N = Max;
  // Step back over continuation bytes to the start of the cut sequence.
  while (N > 0 && (static_cast<unsigned char>(Text[N]) & 0xC0) == 0x80)
    --N;
  return Text.substr(0, N);
}

std::string Utf16LeToUtf8(std::string_view B) {
  std::string Out;
  Out.reserve(B.size());
  for (size_t I = 0; I + 1 < B.size(); I += 2) {
    uint32_t C = static_cast<unsigned char>(B[I]) | (static_cast<unsigned char>(B[I + 1]) << 8);
    if (C >= 0xD800 && C < 0xDC00 && I + 3 < B.size()) {
      const uint32_t Lo =
          static_cast<unsigned char>(B[I + 2]) | (static_cast<unsigned char>(B[I + 3]) << 8);
      if (Lo >= 0xDC00 && Lo < 0xE000) {
        C = 0x10000 + ((C - 0xD800) << 10) + (Lo - 0xDC00);
        I += 2;
      }
    }
    if (C < 0x80) {
      Out += static_cast<char>(C);
    } else if (C < 0x800) {
      Out += static_cast<char>(0xC0 | (C >> 6));
      Out += static_cast<char>(0x80 | (C & 0x3F));
    } else if (C < 0x10000) {
      Out += static_cast<char>(0xE0 | (C >> 12));
      Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
      Out += static_cast<char>(0x80 | (C & 0x3F));
    } else {
      Out += static_cast<char>(0xF0 | (C >> 18));
      Out += static_cast<char>(0x80 | ((C >> 12) & 0x3F));
      Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
      Out += static_cast<char>(0x80 | (C & 0x3F));
    }
  }
  return Out;
}

std::string Utf8ToUtf16Le(std::string_view T) {
  std::string Out;
  auto Put = [&Out](uint32_t U) {
    Out += static_cast<char>(U & 0xFF);
    Out += static_cast<char>(U >> 8);
  };
  for (size_t I = 0; I < T.size();) {
    const unsigned char C = static_cast<unsigned char>(T[I]);
    uint32_t Cp = 0xFFFD;
    size_t Len = 1;
    if (C < 0x80) {
      Cp = C;
    } else if ((C & 0xE0) == 0xC0) {
      Len = 2, Cp = C & 0x1F;
    } else if ((C & 0xF0) == 0xE0) {
      Len = 3, Cp = C & 0x0F;
    } else if ((C & 0xF8) == 0xF0) {
      Len = 4, Cp = C & 0x07;
    }
    if (Len > 1) {
      if (I + Len > T.size()) {
        Cp = 0xFFFD, Len = 1;
      } else {
        for (size_t K = 1; K < Len; ++K)
          Cp = (Cp << 6) | (static_cast<unsigned char>(T[I + K]) & 0x3F);
      }
    }
    I += Len;
    if (Cp >= 0x10000) {
      Cp -= 0x10000;
      Put(0xD800 + (Cp >> 10));
      Put(0xDC00 + (Cp & 0x3FF));
    } else {
      Put(Cp);
    }
  }
  return Out;
}

std::string DateTimeToText(double DateTime, bool WithDate, bool WithTime) {
  int32_t Date, Time;
  DateTimeToTimeStamp(DateTime, Date, Time);
  int Y, M, D;
  CivilDate(Date, Y, M, D);
  char Buf[64];
  std::string Text;
  if (WithDate) {
    std::snprintf(Buf, sizeof Buf, "%04d-%02d-%02d", Y, M, D);
    Text = Buf;
  }
  if (WithTime && (!WithDate || Time != 0)) {
    std::snprintf(Buf, sizeof Buf, "%02d:%02d:%02d", Time / 3600000, Time / 60000 % 60,
                  Time / 1000 % 60);
    if (!Text.empty())
      Text += ' ';
    Text += Buf;
    if (Time % 1000) {
      std::snprintf(Buf, sizeof Buf, ".%03d", Time % 1000);
      Text += Buf;
    }
  }
  return Text;
}

bool TextToDateTime(std::string_view Text, double &DateTime) {
  Text = Trim(Text);
  int Y = 0, Mo = 0, D = 0, H = 0, Mi = 0, S = 0, Ms = 0;
  char Tail = 0;
  const std::string T(Text);
  const int Got =
      std::sscanf(T.c_str(), "%d-%d-%d%*[ T]%d:%d:%d.%d%c", &Y, &Mo, &D, &H, &Mi, &S, &Ms, &Tail);
  if (Got >= 3 && Got <= 7 && Got != 4 && Mo >= 1 && Mo <= 12 && D >= 1 && D <= 31) {
    DateTime = TimeStampToDateTime(DayNumber(Y, Mo, D), ((H * 60 + Mi) * 60 + S) * 1000 + Ms);
    return true;
  }
  return ParseDouble(Text, DateTime);
}

} // namespace zel::protocol
