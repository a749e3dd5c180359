// Test helper: runs a test under a locale whose decimal separator is a comma
// (and whose thousands separator is a point), for the C library and for C++
// streams alike, and restores the classic locale afterwards.
#pragma once

#include <locale>
#include <string>

namespace zel::client::testing {

class TCommaLocale {
public:
  TCommaLocale();
  ~TCommaLocale();
  TCommaLocale(const TCommaLocale &) = delete;
  TCommaLocale &operator=(const TCommaLocale &) = delete;

  // True when the C library's locale has a comma decimal point too (a German
  // locale was installed or could be compiled); the C++ global locale has one always.
  bool CLibrary() const { return FCLibrary; }

private:
  bool FCLibrary = false;
  std::locale FOld;
};

} // namespace zel::client::testing
