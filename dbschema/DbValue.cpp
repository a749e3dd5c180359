#include "dbschema/DbValue.h"

#include "dbschema/SqlText.h"
#include "platform/Text.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace zel::db {

TDbValue TDbValue::Integer(int64_t Value) {
  TDbValue V;
  V.FKind = dvInteger;
  V.FInt = Value;
  return V;
}

TDbValue TDbValue::Float(double Value) {
  TDbValue V;
  V.FKind = dvFloat;
  V.FFloat = Value;
  return V;
}

TDbValue TDbValue::DateTime(double Value) {
  TDbValue V;
  V.FKind = dvDateTime;
  V.FFloat = Value;
  return V;
}

TDbValue TDbValue::String(std::string Value) {
  TDbValue V;
  V.FKind = dvString;
  V.FText = std::move(Value);
  return V;
}

TDbValue TDbValue::Blob(std::string Bytes) {
  TDbValue V;
  V.FKind = dvBlob;
  V.FText = std::move(Bytes);
  return V;
}

TDbValue TDbValue::Boolean(bool Value) {
  TDbValue V;
  V.FKind = dvBoolean;
  V.FInt = Value ? 1 : 0;
  return V;
}

namespace {

[[noreturn]] void NotANumber(const std::string &S) {
  throw std::invalid_argument("'" + S + "' is not a valid number");
}

double TextToFloat(const std::string &S) {
  const std::string T = platform::Trim(S);
  double D = 0;
  auto [P, Ec] = std::from_chars(T.data(), T.data() + T.size(), D);
  if (T.empty() || Ec != std::errc() || P != T.data() + T.size())
    NotANumber(S);
  return D;
}

} // namespace

int64_t TDbValue::AsInteger() const {
  switch (FKind) {
  case dvNull: return 0;
  case dvInteger:
  case dvBoolean: return FInt;
  case dvFloat:
  case dvDateTime: return static_cast<int64_t>(std::llround(FFloat));
  case dvString:
  case dvBlob: {
    const std::string T = platform::Trim(FText);
    int64_t I = 0;
    auto [P, Ec] = std::from_chars(T.data(), T.data() + T.size(), I);
    if (!T.empty() && Ec == std::errc() && P == T.data() + T.size())
      return I;
    return static_cast<int64_t>(std::llround(TextToFloat(FText)));
  }
  }
  return 0;
}

double TDbValue::AsFloat() const {
  switch (FKind) {
  case dvNull: return 0;
  case dvInteger:
  case dvBoolean: return static_cast<double>(FInt);
  case dvFloat:
  case dvDateTime: return FFloat;
  case dvString:
  case dvBlob: return TextToFloat(FText);
  }
  return 0;
}

std::string TDbValue::AsString() const {
  switch (FKind) {
  case dvNull: return {};
  case dvInteger: return std::to_string(FInt);
  case dvBoolean: return FInt ? "True" : "False";
  case dvFloat:
  case dvDateTime: {
    char Buf[64];
    auto [P, Ec] = std::to_chars(Buf, Buf + sizeof Buf, FFloat);
    return Ec == std::errc() ? std::string(Buf, P) : std::string();
  }
  case dvString:
  case dvBlob: return FText;
  }
  return {};
}

bool TDbValue::AsBoolean() const {
  if (FKind == dvString || FKind == dvBlob) {
    const std::string T = platform::Trim(FText);
    if (T == "True" || T == "true" || T == "TRUE")
      return true;
    if (T == "False" || T == "false" || T == "FALSE" || T.empty())
      return false;
  }
  return AsFloat() != 0;
}

} // namespace zel::db
