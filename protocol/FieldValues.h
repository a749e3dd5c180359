// Internal to the dataset: conversions between stored field bytes, values
// and text. Not for callers outside protocol/ (the text helpers they may
// use are in protocol/Utf8Text.h, included here).
#pragma once

#include "protocol/Field.h"
#include "protocol/Utf8Text.h"

#include <string>
#include <string_view>

namespace zel::protocol {

// The value of present bytes of a field of Type.
TFieldValue DecodeValue(TFieldType Type, std::string_view Bytes);
// The bytes stored for a non-null Value in Field (strings cut to the
// field's size). Raises Exception for text that is not a number or date.
std::string EncodeValue(const TField &Field, const TFieldValue &Value);

int64_t VarToInt64(const TFieldValue &V);
double VarToDouble(const TFieldValue &V);
double VarToDateTime(const TFieldValue &V);
bool VarToBool(const TFieldValue &V);
// Text of a value as a field of Type shows it; "" for null.
std::string VarToText(TFieldType Type, const TFieldValue &V);

// "YYYY-MM-DD HH:MM:SS[.mmm]" of a date-time; parsing accepts that form,
// its date alone, or a number.
std::string DateTimeToText(double DateTime, bool WithDate, bool WithTime);
bool TextToDateTime(std::string_view Text, double &DateTime);

} // namespace zel::protocol
