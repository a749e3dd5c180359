// One value read from or bound to the database: the processor's variant.
#pragma once

#include <cstdint>
#include <string>

namespace zel::db {

enum TDbValueKind : uint8_t {
  dvNull,
  dvInteger,  // 64-bit signed
  dvFloat,    // double
  dvDateTime, // double, days since 1899-12-30 (date-only and time-only too)
  dvString,   // 8-bit text (UTF-8 bytes)
  dvBlob,     // raw bytes
  dvBoolean
};

// A small tagged value. Thread rule: a value type.
class TDbValue {
public:
  TDbValue() = default; // SQL NULL
  static TDbValue Integer(int64_t Value);
  static TDbValue Float(double Value);
  static TDbValue DateTime(double Value);
  static TDbValue String(std::string Value);
  static TDbValue Blob(std::string Bytes);
  static TDbValue Boolean(bool Value);

  TDbValueKind Kind() const { return FKind; }
  bool IsNull() const { return FKind == dvNull; }

  // Conversions. Null gives 0, 0.0, "" and false. A text that is no number
  // fails with std::invalid_argument naming the text.
  int64_t AsInteger() const;
  double AsFloat() const;
  // Numbers use "." and no thousands separator; a date-time is its number.
  std::string AsString() const;
  bool AsBoolean() const;
  // The bytes of a text or BLOB (the same as AsString for those kinds).
  const std::string &Bytes() const { return FText; }

  bool operator==(const TDbValue &Other) const = default;

private:
  TDbValueKind FKind = dvNull;
  int64_t FInt = 0;
  double FFloat = 0;
  std::string FText;
};

} // namespace zel::db
