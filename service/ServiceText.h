// Small text helpers of the service: printf-style formatting of log and
// reply texts.
#pragma once

#include <string>

namespace zel::service {

// printf-style formatting into a string.
std::string Format(const char *Pattern, ...) __attribute__((format(printf, 1, 2)));

} // namespace zel::service
