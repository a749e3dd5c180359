// Display forms of custom-field values that the client core does not
// provide: a number through a field's display mask. Main thread only (the
// user's locale).
#pragma once

#include <string>

namespace zel::client {

// Value formatted by Mask, a number format: "0" a digit always shown, "#" a
// digit shown when significant, the first "." the decimal separator, ","
// anywhere a thousands separator, text in single or double quotes and other
// characters copied as they stand; up to three sections separated by ";"
// (positive; negative, shown without sign; zero). The user's decimal and
// thousands separators are used. An empty Mask gives the shortest general
// form (up to 15 significant digits).
std::string FormatNumberMask(const std::string &Mask, double Value);

} // namespace zel::client
