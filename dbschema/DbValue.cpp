#include "dbschema/DbValue.h"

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

std::string Trimmed(const std::string &S) {
  const auto B = S.find_first_not_of(" \t\r\n");
  if (B == std::string::npos)
    return {};
  const auto E = S.find_last_not_of(" \t\r\n");
  return S.substr(B, E - B + 1);
}

[[noreturn]] void NotANumber(const std::string &S) {
  throw std::invalid_argument("'" + S + "' is not a valid number");
}

double TextToFloat(const std::string &S) {
  const std::string T = Trimmed(S);
  double D = 0;
  auto [P, Ec] = std::from_chars(T.data(), T.data() + T.size(), D);
  if (T.empty() || Ec != std::errc() || P != T.data() + T.size())
    NotANumber(S);
  return D;
}

} // namespace

int64_t TDbValue::AsInteger() const {
  switch (FKind) {
  case dvNull:
    return 0;
  case dvInteger:
  case dvBoolean:
    return FInt;
  case dvFloat:
  case dvDateTime:
    return static_cast<int64_t>(std::llround(FFloat));
  case dvString:
  case dvBlob: {
    const std::string T = Trimmed(FText);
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
  case dvNull:
    return 0;
  case dvInteger:
  case dvBoolean:
    return static_cast<double>(FInt);
  case dvFloat:
  case dvDateTime:
    return FFloat;
  case dvString:
  case dvBlob:
    return TextToFloat(FText);
  }
  return 0;
}

std::string TDbValue::AsString() const {
  switch (FKind) {
  case dvNull:
    return {};
  case dvInteger:
    return std::to_string(FInt);
  case dvBoolean:
    return FInt ? "True" : "False";
  case dvFloat:
  case dvDateTime: {
    char Buf[64];
    auto [P, Ec] = std::to_chars(Buf, Buf + sizeof Buf, FFloat);
    return Ec == std::errc() ? std::string(Buf, P) : std::string();
  }
  case dvString:
  case dvBlob:
    return FText;
  }
  return {};
}

bool TDbValue::AsBoolean() const {
  if (FKind == dvString || FKind == dvBlob) {
    const std::string T = Trimmed(FText);
    if (T == "True" || T == "true" || T == "TRUE")
      return true;
    if (T == "False" || T == "false" || T == "FALSE" || T.empty())
      return false;
  }
  return AsFloat() != 0;
}

} // namespace zel::db
