#include "protocol/Field.h"

#include "platform/DateTime.h"
#include "protocol/FieldValues.h"
#include "protocol/MemData.h"
#include "protocol/ProtocolTypes.h"

#include <cmath>

namespace zel::protocol {

TValueClass ValueClassOf(TFieldType Type) {
  if (IsStringType(Type))
    return TValueClass::String;
  if (IsBlobType(Type))
    return TValueClass::Blob;
  return TValueClass::Fixed;
}

int FixedDataSize(TFieldType Type) {
  switch (Type) {
  case ftSmallint:
  case ftWord:
  case ftBoolean: return 2;
  case ftInteger:
  case ftDate:
  case ftTime:
  case ftAutoInc: return 4;
  case ftFloat:
  case ftCurrency:
  case ftDateTime:
  case ftLargeint: return 8;
  case ftTimeStamp: return 16;
  case ftBCD:
  case ftFMTBcd: return 34;
  default: return 0;
  }
}

bool IsStringType(TFieldType Type) { return Type == ftString || Type == ftWideString; }

bool IsBlobType(TFieldType Type) {
  return (Type >= ftBlob && Type <= ftTypedBinary) || Type == ftWideMemo;
}

std::string FieldTypeName(TFieldType Type) {
  static const char *const Names[] = {
      "ftUnknown",    "ftString",   "ftSmallint",   "ftInteger",  "ftWord",
      "ftBoolean",    "ftFloat",    "ftCurrency",   "ftBCD",      "ftDate",
      "ftTime",       "ftDateTime", "ftAutoInc",    "ftBlob",     "ftMemo",
      "ftGraphic",    "ftFmtMemo",  "ftParadoxOle", "ftDBaseOle", "ftTypedBinary",
      "ftWideString", "ftLargeint", "ftTimeStamp",  "ftFMTBcd",   "ftWideMemo"};
  return Type < std::size(Names) ? Names[Type] : std::to_string(int(Type));
}

int TField::StreamSize() const {
  if (IsStringType(FType))
    return FSize;
  return FixedDataSize(FType);
}

bool TField::IsNull() const {
  bool Present = false;
  FDataSet->CurrentBytes(FIndex, Present);
  return !Present;
}

TFieldValue TField::AsVariant() const {
  bool Present = false;
  const std::string_view Bytes = FDataSet->CurrentBytes(FIndex, Present);
  return Present ? DecodeValue(FType, Bytes) : TFieldValue();
}

TFieldValue TField::ValueAt(int Row) const {
  bool Present = false;
  const std::string_view Bytes = FDataSet->CellBytes(Row, FIndex, Present);
  return Present ? DecodeValue(FType, Bytes) : TFieldValue();
}

bool TField::IsNullAt(int Row) const {
  bool Present = false;
  FDataSet->CellBytes(Row, FIndex, Present);
  return !Present;
}

int64_t TField::AsLargeInt() const { return VarToInt64(AsVariant()); }

int32_t TField::AsInteger() const { return static_cast<int32_t>(AsLargeInt()); }

double TField::AsFloat() const { return VarToDouble(AsVariant()); }

double TField::AsDateTime() const { return VarToDateTime(AsVariant()); }

bool TField::AsBoolean() const { return VarToBool(AsVariant()); }

std::string TField::AsString() const { return VarToText(FType, AsVariant()); }

void TField::SetAsDateTime(double Value) { SetAsVariant(TFieldValue(Value)); }

void TField::SetAsVariant(const TFieldValue &Value) {
  if (VarIsNull(Value)) {
    FDataSet->SetCurrentBytes(FIndex, false, {});
    return;
  }
  const std::string Bytes = EncodeValue(*this, Value);
  FDataSet->SetCurrentBytes(FIndex, true, Bytes);
}

// --- date-times ---

void DateTimeToTimeStamp(double DateTime, int32_t &Date, int32_t &Time) {
  platform::TDay Day = 0;
  int64_t MSecs = 0;
  // Out of the day number's range (fault: a stream's value converted
  // past int, undefined).
  if (!platform::SplitDateTime(DateTime, platform::MSecsPerDay, Day, MSecs) || Day < INT32_MIN ||
      Day > INT32_MAX - platform::StreamDayOfDayZero)
    throw EConvertError("Date-time value out of range");
  Time = static_cast<int32_t>(MSecs);
  Date = static_cast<int32_t>(Day + platform::StreamDayOfDayZero);
}

double TimeStampToDateTime(int32_t Date, int32_t Time) {
  return platform::ComposeDateTime(Date - platform::StreamDayOfDayZero,
                                   static_cast<double>(Time) / platform::MSecsPerDay);
}

// --- packed decimals: precision, sign-and-places, 32 bytes of nibbles ---

bool TextToBcd(std::string_view Text, std::string &Bcd) {
  bool Negative = false;
  size_t I = 0;
  if (I < Text.size() && (Text[I] == '-' || Text[I] == '+'))
    Negative = Text[I++] == '-';
  std::string IntDigits, FracDigits;
  bool Dot = false, Any = false;
  for (; I < Text.size(); ++I) {
    const char C = Text[I];
    if (C == '.' && !Dot) {
      Dot = true;
    } else if (C >= '0' && C <= '9') {
      (Dot ? FracDigits : IntDigits) += C;
      Any = true;
    } else {
      return false;
    }
  }
  if (!Any)
    return false;
  IntDigits.erase(0, std::min(IntDigits.find_first_not_of('0'), IntDigits.size()));
  while (!FracDigits.empty() && FracDigits.back() == '0')
    FracDigits.pop_back();
  if (IntDigits.empty())
    IntDigits = "0";
  const std::string Digits = IntDigits + FracDigits;
  if (Digits.size() > 64 || FracDigits.size() > 63)
    return false;
  if (Digits.find_first_not_of('0') == std::string::npos)
    Negative = false;
  Bcd.assign(34, '\0');
  Bcd[0] = static_cast<char>(Digits.size());
  Bcd[1] = static_cast<char>((Negative ? 0x80 : 0) | FracDigits.size());
  for (size_t D = 0; D < Digits.size(); ++D) {
    const int V = Digits[D] - '0';
    char &B = Bcd[2 + D / 2];
    B = static_cast<char>(D % 2 == 0 ? (V << 4) : (static_cast<unsigned char>(B) | V));
  }
  return true;
}

std::string BcdToText(std::string_view Bcd) {
  if (Bcd.size() < 34)
    return "0";
  const int Precision = std::min<int>(static_cast<unsigned char>(Bcd[0]), 64);
  const int Places = std::min(static_cast<unsigned char>(Bcd[1]) & 0x3F, Precision);
  const bool Negative = (static_cast<unsigned char>(Bcd[1]) & 0x80) != 0;
  std::string Digits;
  for (int D = 0; D < Precision; ++D) {
    const unsigned char B = static_cast<unsigned char>(Bcd[2 + D / 2]);
    Digits += static_cast<char>('0' + ((D % 2 == 0 ? B >> 4 : B & 15) % 10));
  }
  std::string Int = Digits.substr(0, Precision - Places);
  Int.erase(0, std::min(Int.find_first_not_of('0'), Int.size()));
  if (Int.empty())
    Int = "0";
  std::string Frac = Digits.substr(Precision - Places);
  while (!Frac.empty() && Frac.back() == '0')
    Frac.pop_back();
  std::string Text = Int + (Frac.empty() ? "" : "." + Frac);
  if (Negative && Text != "0")
    Text.insert(0, "-");
  return Text;
}

} // namespace zel::protocol
