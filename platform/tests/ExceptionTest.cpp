#include "platform/Exception.h"
#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zel::platform;

namespace {

class ENamedError : public Exception {
public:
  using Exception::Exception;
  const char *ClassName() const override { return "ENamedError"; }
};

} // namespace

TEST(ExceptionTest, ClassNameOfNamesTheSystemsClassesAndCallsAnyOtherException) {
  const struct {
    std::shared_ptr<std::exception> Error;
    const char *Name;
    const char *Text;
  } Cases[] = {
      {std::make_shared<Exception>("plain"), "Exception", "(Exception): plain"},
      {std::make_shared<EIniError>("bad ini"), "EIniError", "(EIniError): bad ini"},
      {std::make_shared<ENamedError>(""), "ENamedError", "(ENamedError): "},
      {std::make_shared<std::runtime_error>("foreign"), "Exception", "(Exception): foreign"},
      {std::make_shared<std::logic_error>("logic"), "Exception", "(Exception): logic"},
  };
  for (const auto &C : Cases) {
    EXPECT_EQ(ClassNameOf(*C.Error), C.Name) << C.Text;
    EXPECT_EQ(ClassAndMessage(*C.Error), C.Text);
  }
}

TEST(ExceptionTest, OneCatchOfTheRootReachesADerivedError) {
  try {
    throw EIniError("Cannot read the settings file");
  } catch (const Exception &E) {
    EXPECT_STREQ(E.ClassName(), "EIniError");
    EXPECT_EQ(E.Message(), "Cannot read the settings file");
  }
}
