#include "testing/ExpectError.h"

#include <gtest/gtest-spi.h>

#include <functional>
#include <stdexcept>

using ::testing::HasSubstr;
using ::testing::Property;
using zel::testing::Raises;
using zel::testing::RaisesExactly;

namespace {

class TCoded : public std::runtime_error {
public:
  TCoded(int Code, const std::string &Text) : std::runtime_error(Text), FCode(Code) {}
  int Code() const { return FCode; }

private:
  int FCode;
};

class TDerived : public TCoded {
public:
  using TCoded::TCoded;
};

void Nothing() {}

TEST(ExpectErrorTest, MatchingExceptionsPass) {
  EXPECT_RAISES(throw TCoded(6, "CurrentPacket is null"),
                Raises<TCoded>(6, "CurrentPacket is null"));
  EXPECT_RAISES(throw TDerived(6, "x"), Raises<TCoded>(6, "x")) << "a derived class is an E";
  EXPECT_RAISES(throw TDerived(6, "x"), RaisesExactly<TDerived>(6, "x"));
  EXPECT_RAISES(throw TCoded(1, "a long text"), Raises<TCoded>(1, HasSubstr("long")));
  EXPECT_RAISES(throw TCoded(1, "any"), Raises<TCoded>(1, ::testing::_));
  EXPECT_RAISES(throw std::invalid_argument("bad"), Raises<std::logic_error>("bad"));
  EXPECT_RAISES(throw TCoded(3, "t"), Raises<TCoded>().With(Property(&TCoded::Code, 3)));
  int Runs = 0;
  EXPECT_RAISES(
      {
        ++Runs;
        throw TCoded(1, "once");
      },
      Raises<TCoded>(1, "once"));
  EXPECT_EQ(Runs, 1) << "the statement runs once";
}

TEST(ExpectErrorTest, EachMismatchFailsAndSaysWhatWasRaised) {
  struct TCase {
    const char *Name;
    std::function<void()> Expect;
    const char *Output;
  } Cases[] = {
      {"nothing raised", [] { EXPECT_RAISES(Nothing(), Raises<TCoded>(1, "x")); },
       "Statement: Nothing()\n"
       "Expected: raises (anonymous namespace)::TCoded with code 1 and a message that is equal to "
       "\"x\"\n"
       "  Actual: it raised nothing"},
      {"another type",
       [] { EXPECT_RAISES(throw std::runtime_error("plain"), Raises<TCoded>(1, "plain")); },
       "it raised std::runtime_error with message \"plain\""},
      {"not a std::exception", [] { EXPECT_RAISES(throw 7, Raises<TCoded>()); },
       "not derived from std::exception"},
      {"another code", [] { EXPECT_RAISES(throw TCoded(5, "x"), Raises<TCoded>(6, "x")); },
       "with code 5 and message \"x\""},
      {"another text", [] { EXPECT_RAISES(throw TCoded(6, "y"), Raises<TCoded>(6, "x")); },
       "Expected: raises (anonymous namespace)::TCoded with code 6 and a message that is equal to "
       "\"x\""},
      {"text not contained",
       [] { EXPECT_RAISES(throw TCoded(6, "y"), Raises<TCoded>(6, HasSubstr("x"))); },
       "message \"y\""},
      {"derived where exact",
       [] { EXPECT_RAISES(throw TDerived(6, "x"), RaisesExactly<TCoded>(6, "x")); },
       "it raised (anonymous namespace)::TDerived"},
      {"other fields",
       [] {
         EXPECT_RAISES(throw TCoded(6, "x"), Raises<TCoded>().With(Property(&TCoded::Code, 7)));
       },
       "the exception does not match"},
  };
  for (const TCase &C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_NONFATAL_FAILURE(C.Expect(), C.Output);
  }
}

bool GReachedAfterAssert = false;

void AssertNothingRaised() {
  ASSERT_RAISES(Nothing(), Raises<TCoded>());
  GReachedAfterAssert = true;
}

TEST(ExpectErrorTest, AssertFormEndsTheFunction) {
  EXPECT_FATAL_FAILURE(AssertNothingRaised(), "it raised nothing");
  EXPECT_FALSE(GReachedAfterAssert);
}

} // namespace
