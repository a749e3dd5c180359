// A value of one of the types the client hands to the statement builder and
// the XML value helpers: nothing, null, boolean, integer, float, currency,
// date-time or text. A plain value type; copies are independent.
#pragma once

#include <string>
#include <utility>

namespace zel::client {

enum class TVariantType {
  vtEmpty,
  vtNull,
  vtBoolean,
  vtInteger,
  vtFloat,
  vtCurrency,
  vtDate,
  vtString
};

class TVariant {
public:
  TVariant() = default;
  TVariant(bool Value) : FType(TVariantType::vtBoolean), FInt(Value ? 1 : 0) {}
  TVariant(int Value) : FType(TVariantType::vtInteger), FInt(Value) {}
  TVariant(long long Value) : FType(TVariantType::vtInteger), FInt(Value) {}
  TVariant(double Value) : FType(TVariantType::vtFloat), FFloat(Value) {}
  TVariant(std::string Value) : FType(TVariantType::vtString), FText(std::move(Value)) {}
  TVariant(const char *Value) : FType(TVariantType::vtString), FText(Value) {}

  static TVariant Null() { return TVariant(TVariantType::vtNull); }
  // A date-time (days since 1899-12-30).
  static TVariant Date(double Value) {
    TVariant V(TVariantType::vtDate);
    V.FFloat = Value;
    return V;
  }
  static TVariant Currency(double Value) {
    TVariant V(TVariantType::vtCurrency);
    V.FFloat = Value;
    return V;
  }

  TVariantType Type() const { return FType; }
  bool IsNull() const { return FType == TVariantType::vtNull; }
  bool IsEmpty() const { return FType == TVariantType::vtEmpty; }

  // The stored value of the matching kind; other kinds give 0, false or "".
  long long AsInteger() const {
    return FType == TVariantType::vtInteger || FType == TVariantType::vtBoolean ? FInt : 0;
  }
  bool AsBool() const { return FType == TVariantType::vtBoolean && FInt != 0; }
  double AsFloat() const {
    return FType == TVariantType::vtFloat || FType == TVariantType::vtCurrency ||
                   FType == TVariantType::vtDate
               ? FFloat
               : 0.0;
  }
  const std::string &AsString() const { return FText; }

  bool operator==(const TVariant &Other) const = default;

private:
  explicit TVariant(TVariantType Type) : FType(Type) {}

  TVariantType FType = TVariantType::vtEmpty;
  long long FInt = 0;
  double FFloat = 0.0;
  std::string FText;
};

} // namespace zel::client
