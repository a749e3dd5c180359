// Values of the grid: numbers by a display format, and dataset values in
// Qt's types. Main thread or any thread (pure functions).
#pragma once

#include "protocol/Field.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace zel::widgets {

// Value by a number format: "0" a digit always shown, "#" a digit shown
// when significant, "." the decimal point, "," thousands grouping, text in
// quotes and any other character as it stands ("#0 %" gives "57 %"). Up to
// three sections split by ";" for positive, negative and zero. An empty
// format gives the shortest exact text ("12.5", "3").
QString FormatFloat(const QString &Format, double Value);

// Date-times of the dataset (days since 1899-12-30) in local time and back.
QDateTime DateTimeToQt(double Days);
double QtToDateTime(const QDateTime &Value);

// A dataset value as a QVariant: null invalid, integers qlonglong, floats
// double, text QString (from UTF-8), date-times QDateTime when Type is a
// date or time type.
QVariant ValueToQVariant(const protocol::TVariant &Value, protocol::TFieldType Type);

// A number from a value: integers, floats and booleans; false otherwise.
bool ValueToNumber(const protocol::TVariant &Value, double &Number);

// Plain comparison: null before any value, numbers as numbers, text by
// bytes; numbers before text. Negative, 0 or positive.
int CompareValues(const protocol::TVariant &A, const protocol::TVariant &B);

// The text of a value by field type and display format (date types in the
// short local format).
QString ValueText(const protocol::TVariant &Value, protocol::TFieldType Type,
                  const QString &DisplayFormat);

} // namespace zel::widgets
