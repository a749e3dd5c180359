#include "service/ServiceText.h"

#include <cstdarg>
#include <cstdio>

namespace zel::service {

std::string Format(const char *Pattern, ...) {
  va_list Args;
  va_start(Args, Pattern);
  va_list Copy;
  va_copy(Copy, Args);
  const int N = std::vsnprintf(nullptr, 0, Pattern, Copy);
  va_end(Copy);
  std::string Out(N > 0 ? static_cast<size_t>(N) : 0, '\0');
  if (N > 0)
    std::vsnprintf(Out.data(), Out.size() + 1, Pattern, Args);
  va_end(Args);
  return Out;
}

} // namespace zel::service
