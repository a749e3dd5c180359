#include "protocol/qt/FieldVariant.h"

#include "protocol/MemData.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <string>

using namespace zel::protocol;

namespace {

std::string Text(const QVariant &V) {
  return std::string(V.typeName() ? V.typeName() : "invalid") + " " + V.toString().toStdString();
}

TEST(FieldVariantTest, EveryFieldTypeMapsToItsQtType) {
  const std::string Bytes("\x00\x01\xFF", 3);
  const QByteArray QBytes(Bytes.data(), 3);
  const QDateTime Evening(QDate(2023, 3, 15), QTime(18, 0), Qt::LocalTime);
  struct TCase {
    TFieldType Type;
    TFieldValue Value;
    QVariant Expected;
  } Cases[] = {
      {ftString,
       std::string("Gr\xC3\xBC\xC3\x9F"
                   "e"),
       QString::fromUtf8("Gr\xC3\xBC\xC3\x9F"
                         "e")},
      {ftSmallint, int64_t(-5), -5},
      {ftInteger, int64_t(123456), 123456},
      {ftWord, int64_t(65535), 65535},
      {ftBoolean, true, true},
      {ftFloat, 2.5, 2.5},
      {ftCurrency, 12.3456, 12.3456},
      {ftBCD, -12.25, -12.25},
      {ftDate, 45000.75, QDate(2023, 3, 15)},
      {ftTime, 0.75, QTime(18, 0)},
      {ftDateTime, 45000.75, Evening},
      {ftAutoInc, int64_t(7), 7},
      {ftBlob, Bytes, QBytes},
      {ftMemo, std::string("memo"), QString("memo")},
      {ftGraphic, Bytes, QBytes},
      {ftFmtMemo, std::string("fmt"), QString("fmt")},
      {ftParadoxOle, Bytes, QBytes},
      {ftDBaseOle, Bytes, QBytes},
      {ftTypedBinary, Bytes, QBytes},
      {ftWideString, std::string("\xCE\xA9mega"), QString::fromUtf8("\xCE\xA9mega")},
      {ftLargeint, int64_t(1) << 40, QVariant(qlonglong(1) << 40)},
      {ftTimeStamp, 45000.5 + 1.0 / 86400000, QDateTime(QDate(2023, 3, 15), QTime(12, 0, 0, 1))},
      {ftFMTBcd, 1.5, 1.5},
      {ftWideMemo, std::string("\xCE\xA9"), QString::fromUtf8("\xCE\xA9")},
  };
  TMemData D;
  for (const TCase &C : Cases)
    D.AddField(FieldTypeName(C.Type), C.Type, 20);
  D.Append();
  for (const TCase &C : Cases)
    D.FieldByName(FieldTypeName(C.Type)).SetAsVariant(C.Value);
  D.Post();
  D.Append(); // a record of nulls
  D.Post();

  for (const TCase &C : Cases) {
    const TField &F = D.FieldByName(FieldTypeName(C.Type));
    D.First();
    const QVariant Got = FieldToQVariant(F);
    EXPECT_EQ(Got.typeId(), C.Expected.typeId()) << FieldTypeName(C.Type) << ": " << Text(Got);
    EXPECT_EQ(Got, C.Expected) << FieldTypeName(C.Type) << ": " << Text(Got);
    EXPECT_EQ(FieldToQVariantAt(F, 0), C.Expected) << FieldTypeName(C.Type);
    EXPECT_FALSE(FieldToQVariantAt(F, 1).isValid()) << FieldTypeName(C.Type);
    D.Last();
    EXPECT_FALSE(FieldToQVariant(F).isValid()) << FieldTypeName(C.Type);
  }
}

TEST(FieldVariantTest, ValuesWithoutATypeKeepTheirOwnKind) {
  struct TCase {
    TFieldValue Value;
    QVariant Expected;
  } Cases[] = {
      {TFieldValue(), QVariant()},
      {true, true},
      {int64_t(1) << 40, QVariant(qlonglong(1) << 40)},
      {45000.75, 45000.75},
      {std::string("\xC3\xBC"), QString::fromUtf8("\xC3\xBC")},
  };
  for (const TCase &C : Cases) {
    const QVariant Got = FieldValueToQVariant(C.Value);
    EXPECT_EQ(Got.typeId(), C.Expected.typeId()) << Text(Got);
    EXPECT_EQ(Got, C.Expected) << Text(Got);
  }
  // A date field whose value has no date is null rather than a wrong date.
  EXPECT_FALSE(FieldValueToQVariant(3e6, ftDateTime).isValid());
  EXPECT_FALSE(FieldValueToQVariant(3e6, ftDate).isValid());
}

} // namespace
