#include "platform/Exception.h"

namespace zel::platform {

std::string ClassNameOf(const std::exception &E) {
  if (const auto *P = dynamic_cast<const Exception *>(&E))
    return P->ClassName();
  return "Exception";
}

std::string ClassAndMessage(const std::exception &E) {
  return "(" + ClassNameOf(E) + "): " + E.what();
}

} // namespace zel::platform
