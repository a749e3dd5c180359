// The root of the system's own exceptions, and the class name that status
// and log texts show for any failure.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace zel::platform {

// Every exception class of the system derives from this one, so that one
// catch reaches them all and ClassNameOf can name them. ClassName() is the
// name the texts show: a derived class overrides it with its own name, or
// keeps "Exception" where the texts call it that. Safe from any thread.
class Exception : public std::runtime_error {
public:
  explicit Exception(const std::string &Message) : std::runtime_error(Message) {}
  virtual const char *ClassName() const { return "Exception"; }
  std::string Message() const { return what(); }
};

// ClassName() of the system's exceptions; "Exception" for any other.
std::string ClassNameOf(const std::exception &E);

// "(<class name>): <what()>", the failure as status and log texts show it.
std::string ClassAndMessage(const std::exception &E);

} // namespace zel::platform
