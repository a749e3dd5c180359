// Small text helpers of the service: printf-style formatting of log and
// reply texts, and the class name of a failure.
#pragma once

#include <exception>
#include <string>

namespace zel::service {

// printf-style formatting into a string.
std::string Format(const char *Pattern, ...) __attribute__((format(printf, 1, 2)));
// The failure's class name: ClassName() of the system's exceptions,
// "Exception" for any other.
const char *ClassNameOf(const std::exception &E);

} // namespace zel::service
