#include "service/ServiceText.h"

#include "protocol/ProtocolTypes.h"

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

const char *ClassNameOf(const std::exception &E) {
  if (auto *P = dynamic_cast<const protocol::Exception *>(&E))
    return P->ClassName();
  return "Exception";
}

} // namespace zel::service
