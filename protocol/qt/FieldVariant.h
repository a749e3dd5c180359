// Field values of the in-memory dataset as QVariant, for the dataset
// adaptors of the widget kit and the client: the one table from field
// types to Qt's types. Null is an invalid QVariant; texts are UTF-8 bytes
// read as QString; blobs are QByteArray; date and time fields are QDate,
// QTime and (date-times, time stamps) local QDateTime through
// protocol/qt/QtDateTime.h; BIGINT is qlonglong, the other integers int.
// Plain functions; the field ones follow the dataset's thread rule.
#pragma once

#include "protocol/Field.h"

#include <QVariant>

namespace zel::protocol {

// Value as a field of type Type holds it. A value of another kind than the
// type keeps its own kind (a text in an integer field stays a QString).
QVariant FieldValueToQVariant(const TFieldValue &Value, TFieldType Type);
// Value by its own kind alone: bool, qlonglong, double or QString.
QVariant FieldValueToQVariant(const TFieldValue &Value);
// The field's value at the dataset's current record.
QVariant FieldToQVariant(const TField &Field);
// The field's value in record Row (0-based), without moving.
QVariant FieldToQVariantAt(const TField &Field, int Row);

} // namespace zel::protocol
