#include "protocol/qt/FieldVariant.h"

#include "protocol/qt/QtDateTime.h"

#include <QByteArray>
#include <QString>

namespace zel::protocol {

namespace {

QVariant TextOf(const std::string &Bytes, TFieldType Type) {
  if (IsBlobType(Type) && Type != ftMemo && Type != ftFmtMemo && Type != ftWideMemo)
    return QByteArray(Bytes.data(), static_cast<qsizetype>(Bytes.size()));
  return QString::fromUtf8(Bytes.data(), static_cast<qsizetype>(Bytes.size()));
}

QVariant IntegerOf(int64_t Value, TFieldType Type) {
  switch (Type) {
  case ftSmallint:
  case ftInteger:
  case ftWord:
  case ftAutoInc: return static_cast<int>(Value);
  case ftBoolean: return Value != 0;
  case ftFloat:
  case ftCurrency:
  case ftBCD:
  case ftFMTBcd: return static_cast<double>(Value);
  default: return static_cast<qlonglong>(Value);
  }
}

QVariant FloatOf(double Value, TFieldType Type) {
  switch (Type) {
  case ftDate: {
    const std::optional<platform::TDay> Day = platform::DayOf(Value);
    return Day ? QVariant(DayToQDate(*Day)) : QVariant();
  }
  case ftTime: {
    const QTime Time = DateTimeToQTime(Value);
    return Time.isValid() ? QVariant(Time) : QVariant();
  }
  case ftDateTime:
  case ftTimeStamp: {
    const QDateTime DateTime = DateTimeToQDateTime(Value);
    return DateTime.isValid() ? QVariant(DateTime) : QVariant();
  }
  default: return Value;
  }
}

} // namespace

QVariant FieldValueToQVariant(const TFieldValue &Value, TFieldType Type) {
  if (const auto *B = std::get_if<bool>(&Value))
    return *B;
  if (const auto *I = std::get_if<int64_t>(&Value))
    return IntegerOf(*I, Type);
  if (const auto *F = std::get_if<double>(&Value))
    return FloatOf(*F, Type);
  if (const auto *S = std::get_if<std::string>(&Value))
    return TextOf(*S, Type);
  return {};
}

QVariant FieldValueToQVariant(const TFieldValue &Value) {
  return FieldValueToQVariant(Value, ftUnknown);
}

QVariant FieldToQVariant(const TField &Field) {
  return FieldValueToQVariant(Field.AsVariant(), Field.DataType());
}

QVariant FieldToQVariantAt(const TField &Field, int Row) {
  return FieldValueToQVariant(Field.ValueAt(Row), Field.DataType());
}

} // namespace zel::protocol
