// Typed fields of the in-memory dataset (TMemData) and the value type they
// exchange with callers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace zel::protocol {

class TMemData;

// Field types. The values are the dataset stream's type codes (1 to 24), so
// a code read from a stream is a type; ftUnknown is never streamed.
enum TFieldType : uint8_t {
  ftUnknown = 0,
  ftString = 1,       // 8-bit (UTF-8) text of Size() characters
  ftSmallint = 2,     // signed 16-bit
  ftInteger = 3,      // signed 32-bit
  ftWord = 4,         // unsigned 16-bit
  ftBoolean = 5,      // 16-bit, 0 false
  ftFloat = 6,        // double (also NUMERIC and DECIMAL columns)
  ftCurrency = 7,     // double
  ftBCD = 8,          // 34-byte packed decimal
  ftDate = 9,         // 32-bit day number, 1 = 0001-01-01
  ftTime = 10,        // 32-bit ms since midnight
  ftDateTime = 11,    // double: day number * 86400000 + ms
  ftAutoInc = 12,     // signed 32-bit
  ftBlob = 13,        // raw bytes
  ftMemo = 14,        // 8-bit text of any length
  ftGraphic = 15,     // raw bytes
  ftFmtMemo = 16,     // 8-bit text
  ftParadoxOle = 17,  // raw bytes
  ftDBaseOle = 18,    // raw bytes
  ftTypedBinary = 19, // raw bytes
  ftWideString = 20,  // UTF-16LE text of Size() characters
  ftLargeint = 21,    // signed 64-bit (BIGINT)
  ftTimeStamp = 22,   // 16-byte broken-down date-time
  ftFMTBcd = 23,      // 34-byte packed decimal
  ftWideMemo = 24,    // UTF-16LE text of any length
};

// Data fields are streamed; calculated and lookup fields hold values that
// the owner sets and are never streamed.
enum TFieldKind : uint8_t { fkData, fkCalculated, fkLookup };

// A field value: null, boolean, integer, floating (date-times too) or text
// (bytes; blobs too).
using TFieldValue = std::variant<std::monostate, bool, int64_t, double, std::string>;
inline bool VarIsNull(const TFieldValue &V) { return std::holds_alternative<std::monostate>(V); }

// How a value is stored and streamed.
enum class TValueClass : uint8_t { Fixed, String, Blob };
TValueClass ValueClassOf(TFieldType Type);
// Bytes of one fixed value; 0 for strings, blobs and ftUnknown.
int FixedDataSize(TFieldType Type);
bool IsStringType(TFieldType Type);
bool IsBlobType(TFieldType Type);
// "ftInteger", ...
std::string FieldTypeName(TFieldType Type);

// One field (column) of a TMemData. The getters read the dataset's current
// record (its edit buffer while editing or inserting); the setters write
// the edit buffer and need the dataset in edit or insert state, except for
// calculated and lookup fields, whose values may be set at any time on the
// current record. Conversions between kinds follow the field's type; a text
// that is not a number raises Exception "'x' is not a valid number".
// Getting from an empty or closed dataset gives null. Owned by its dataset;
// the same thread rule as the dataset.
class TField {
public:
  const std::string &FieldName() const { return FName; }
  TFieldType DataType() const { return FType; }
  TFieldKind FieldKind() const { return FKind; }
  // Characters for string types, 0 for the others.
  int Size() const { return FSize; }
  // Bytes of one value as streamed for fixed types; the size in characters
  // for string types; 0 for blobs.
  int StreamSize() const;
  // Decimal places kept when a BCD field is set from a floating value
  // (default 4).
  int Scale() const { return FScale; }
  void SetScale(int Scale) { FScale = Scale; }
  int Index() const { return FIndex; }
  TMemData &DataSet() const { return *FDataSet; }
  bool IsStreamed() const { return FKind == fkData && FType != ftUnknown; }

  bool IsNull() const;
  int32_t AsInteger() const;
  int64_t AsLargeInt() const;
  double AsFloat() const;
  // Days since 1899-12-30 (date and time types; numbers as they are).
  double AsDateTime() const;
  bool AsBoolean() const;
  // Text of the value; the bytes of a blob; "" for null. Numbers use ".".
  std::string AsString() const;
  TFieldValue AsVariant() const;
  // The value of this field in record Row (0-based), without moving.
  TFieldValue ValueAt(int Row) const;
  bool IsNullAt(int Row) const;

  void SetAsInteger(int32_t Value) { SetAsVariant(TFieldValue(int64_t(Value))); }
  void SetAsLargeInt(int64_t Value) { SetAsVariant(TFieldValue(Value)); }
  void SetAsFloat(double Value) { SetAsVariant(TFieldValue(Value)); }
  void SetAsDateTime(double Value);
  void SetAsBoolean(bool Value) { SetAsVariant(TFieldValue(Value)); }
  // Strings are cut to Size() characters without splitting a UTF-8 sequence.
  void SetAsString(const std::string &Value) { SetAsVariant(TFieldValue(Value)); }
  void SetAsVariant(const TFieldValue &Value);
  // Makes the value null.
  void Clear() { SetAsVariant(TFieldValue()); }

private:
  friend class TMemData;
  TField(TMemData *DataSet, std::string Name, TFieldType Type, int Size, TFieldKind Kind, int Index)
      : FDataSet(DataSet), FName(std::move(Name)), FType(Type), FKind(Kind), FSize(Size),
        FIndex(Index) {}

  TMemData *FDataSet;
  std::string FName;
  TFieldType FType;
  TFieldKind FKind;
  int FSize;
  int FIndex;
  int FScale = 4;
};

// Day-number conversions of the stream (day 1 = 0001-01-01) and our
// date-times (days since 1899-12-30), rounded to the millisecond.
// Date part as a stream day number and the time of day in ms; EConvertError
// "Date-time value out of range" when the day number does not fit.
void DateTimeToTimeStamp(double DateTime, int32_t &Date, int32_t &Time);
double TimeStampToDateTime(int32_t Date, int32_t Time);

// Packed decimal (34 bytes) from and to text "-123.45"; false when the text
// is not a decimal number of at most 64 digits.
bool TextToBcd(std::string_view Text, std::string &Bcd);
std::string BcdToText(std::string_view Bcd);

} // namespace zel::protocol
