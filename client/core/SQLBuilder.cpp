#include "client/core/SQLBuilder.h"

#include "client/core/Convert.h"
#include "platform/Text.h"

#include <clocale>
#include <cmath>

namespace zel::client {

void TSQLBuilder::Clear() {
  ClearFields();
  FTableName.clear();
  FWhere.clear();
}

void TSQLBuilder::ClearFields() {
  FFields.clear();
  FValues.clear();
}

int TSQLBuilder::IndexOfField(const std::string &Field) const {
  for (size_t I = 0; I < FFields.size(); ++I)
    if (FFields[I] == Field)
      return static_cast<int>(I);
  return -1;
}

void TSQLBuilder::SetField(const std::string &Field, TValue Value) {
  int I = IndexOfField(Field);
  if (I >= 0) {
    FValues[static_cast<size_t>(I)] = std::move(Value);
    return;
  }
  FFields.push_back(Field);
  FValues.push_back(std::move(Value));
}

void TSQLBuilder::AddParam(const std::string &Field, const std::string &Param) {
  SetField(Field, {":" + (Param.empty() ? Field : Param)});
}

void TSQLBuilder::AddString(const std::string &Field, const std::string &Text) {
  SetField(Field, {platform::QuoteDoubled(Text), true});
}

void TSQLBuilder::AddInteger(const std::string &Field, std::int32_t Value) {
  SetField(Field, {IntToText(Value)});
}

void TSQLBuilder::AddFloat(const std::string &Field, bool IsDateTime, std::uint8_t Kind,
                           double Value) {
  if (!IsDateTime) {
    SetField(Field, {FloatToText(Value)});
    return;
  }
  std::string Text;
  double Rounded = std::nearbyint(Value); // the default rounding mode: half to even
  if ((Rounded == 0 || Rounded == 1) && (Kind == 1 || Kind == 3))
    Text = TimeToText(Value);
  else if (Value == std::trunc(Value) && (Kind == 0 || Kind == 3))
    Text = DateToText(Value);
  else
    Text = DateTimeToFixedText(Value, ' ');
  SetField(Field, {"'" + Text + "'"});
}

void TSQLBuilder::AddCurrency(const std::string &Field, double Value) {
  SetField(Field, {CurrencyToText(Value)});
}

void TSQLBuilder::AddValue(const std::string &Field, const TVariant &Value) {
  switch (Value.Type()) {
  case TVariantType::vtString: AddString(Field, Value.AsString()); break;
  case TVariantType::vtDate: AddFloat(Field, true, 3, Value.AsFloat()); break;
  case TVariantType::vtFloat:
  case TVariantType::vtCurrency: AddFloat(Field, false, 3, Value.AsFloat()); break;
  case TVariantType::vtInteger:
  case TVariantType::vtBoolean: SetField(Field, {IntToText(Value.AsInteger())}); break;
  case TVariantType::vtNull: SetField(Field, {"NULL"}); break;
  case TVariantType::vtEmpty: break;
  }
}

std::string TSQLBuilder::Render(const TValue &Value) {
  if (!Value.IsString)
    return Value.Text;
  // Lines end at CR LF, a lone LF or a lone CR; they are joined with CR LF.
  std::string Joined;
  const std::string &T = Value.Text;
  for (size_t I = 0; I < T.size(); ++I) {
    if (T[I] == '\r' || T[I] == '\n') {
      if (T[I] == '\r' && I + 1 < T.size() && T[I + 1] == '\n')
        ++I;
      if (I + 1 < T.size())
        Joined += "\r\n";
      continue;
    }
    Joined += T[I];
  }
  return "'" + platform::TrimControls(Joined) + "'";
}

std::string TSQLBuilder::GetUpdateSQL() const {
  std::string Sql = "update " + FTableName + " set ";
  for (size_t I = 0; I < FFields.size(); ++I) {
    if (I > 0)
      Sql += ",";
    Sql += FFields[I] + "=" + Render(FValues[I]) + " ";
  }
  if (!FWhere.empty())
    Sql += " where " + FWhere;
  return Sql;
}

std::string TSQLBuilder::GetInsertSQL() const {
  std::string Names, Values;
  for (size_t I = 0; I < FFields.size(); ++I) {
    if (I > 0) {
      Names += ",";
      Values += ",";
    }
    Names += FFields[I];
    Values += Render(FValues[I]);
  }
  return "insert into " + FTableName + " (" + Names + ") values (" + Values + ")";
}

std::string TSQLBuilder::GetDeleteSQL() const {
  std::string Sql = "delete from " + FTableName;
  if (!FWhere.empty())
    Sql += " where " + FWhere;
  return Sql;
}

std::string FloatTextWithPoint(const std::string &Text) {
  const char *Sep = std::localeconv()->decimal_point;
  std::string S = Sep && *Sep ? Sep : ".";
  if (S == ".")
    return Text;
  std::string Out;
  for (size_t I = 0; I < Text.size();) {
    if (Text.compare(I, S.size(), S) == 0) {
      Out += '.';
      I += S.size();
    } else {
      Out += Text[I++];
    }
  }
  return Out;
}

long long StrToIntDef0(const std::string &Text) {
  long long V = 0;
  return TryTextToInt(Text, V) ? V : 0;
}

double StrToFloatDef0(const std::string &Text) {
  double V = 0;
  return TryTextToFloat(FloatTextWithPoint(Text), V) && std::isfinite(V) ? V : 0.0;
}

double StrToCurrDef0(const std::string &Text) {
  return std::round(StrToFloatDef0(Text) * 10000.0) / 10000.0;
}

} // namespace zel::client
