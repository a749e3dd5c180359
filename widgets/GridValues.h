// Values of the grid: numbers by a display format, comparison and display
// texts of dataset values. Plain functions, safe from any thread.
#pragma once

#include "protocol/Field.h"

#include <QString>
#include <QVariant>

namespace zel::widgets {

// Value by a number format: "0" a digit always shown, "#" a digit shown
// when significant, "." the decimal point, "," thousands grouping, text in
// quotes and any other character as it stands ("#0 %" gives "57 %"). Up to
// three sections split by ";" for positive, negative and zero. An empty
// format gives the shortest exact text ("12.5", "3").
QString FormatFloat(const QString &Format, double Value);

// A number from a value: integers, floats and booleans; false otherwise.
bool ValueToNumber(const protocol::TFieldValue &Value, double &Number);

// Plain comparison: null before any value, numbers as numbers, text by
// bytes; numbers before text. Negative, 0 or positive.
int CompareValues(const protocol::TFieldValue &A, const protocol::TFieldValue &B);

// The text of a value by field type and display format (date types in the
// short local format).
QString ValueText(const protocol::TFieldValue &Value, protocol::TFieldType Type,
                  const QString &DisplayFormat);

} // namespace zel::widgets
