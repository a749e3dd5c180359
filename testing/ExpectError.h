// Expecting a statement to fail: one check of the exception's type, its code
// (for exceptions that have a Code()) and its message, whose failure output
// says what was raised instead.
//
//   EXPECT_RAISES(P.GetAsString(), Raises<EFBException>(2, "FBValue 'I' ..."));
//   EXPECT_RAISES(Db.Open(), Raises<EFBException>(fbeDBOpenError, HasSubstr("password")));
//   EXPECT_RAISES(Read(A), RaisesExactly<Exception>("Invalid stream size."));
//   ASSERT_RAISES(Parse("1 +"), Raises<ESyntaxError>().With(Property(&ESyntaxError::Line, 1)));
//
// The statement runs once, inside a lambda that captures by reference; wrap a
// statement with a comma outside parentheses in parentheses. The message is
// what() matched by a gmock string matcher (a plain text means equal; `_`
// accepts any). Raises<E> accepts E and classes derived from it,
// RaisesExactly<E> only E itself (for "a general exception, not the
// protocol's"). Usable from any test thread.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <typeinfo>

namespace zel::testing {

namespace detail {

inline std::string TypeName(const std::type_info &Type) {
  int Status = 0;
  std::unique_ptr<char, void (*)(void *)> Name(
      abi::__cxa_demangle(Type.name(), nullptr, nullptr, &Status), std::free);
  return Status == 0 && Name ? std::string(Name.get()) : std::string(Type.name());
}

template <class E>
concept HasCode = requires(const E &X) {
  static_cast<int>(X.Code());
};

} // namespace detail

// What a statement must raise. Built by Raises and RaisesExactly; With adds a
// matcher on the exception object itself (its other fields).
template <class E> class TRaises {
public:
  using TText = ::testing::Matcher<const std::string &>;

  TRaises(bool Exact, std::optional<int> Code, TText Text)
      : FExact(Exact), FCode(Code), FText(std::move(Text)), FWhere(::testing::A<const E &>()) {}

  TRaises With(::testing::Matcher<const E &> Where) const {
    TRaises R = *this;
    R.FWhere = std::move(Where);
    R.FHasWhere = true;
    return R;
  }

  void DescribeTo(std::ostream &Os) const {
    Os << (FExact ? "exactly " : "") << detail::TypeName(typeid(E));
    Os << " with";
    if (FCode)
      Os << " code " << *FCode << " and";
    Os << " a message that ";
    FText.DescribeTo(&Os);
    if (FHasWhere) {
      Os << ", and the exception ";
      FWhere.DescribeTo(&Os);
    }
  }

  // Runs Call once; success when it raised what this describes, else a
  // failure that says what happened.
  template <class F>::testing::AssertionResult Check(const F &Call) const {
    try {
      Call();
    } catch (const E &X) {
      return Judge(X);
    } catch (const std::exception &X) {
      return ::testing::AssertionFailure()
             << "it raised " << detail::TypeName(typeid(X)) << " with message "
             << ::testing::PrintToString(std::string(X.what()));
    } catch (...) {
      return ::testing::AssertionFailure() << "it raised something not derived from std::exception";
    }
    return ::testing::AssertionFailure() << "it raised nothing";
  }

private:
  ::testing::AssertionResult Judge(const E &X) const {
    std::ostringstream Seen;
    Seen << "it raised " << detail::TypeName(typeid(X));
    bool Good = !FExact || typeid(X) == typeid(E);
    if constexpr (detail::HasCode<E>) {
      Seen << " with code " << static_cast<int>(X.Code());
      if (FCode && static_cast<int>(X.Code()) != *FCode)
        Good = false;
    }
    const std::string Text = X.what();
    Seen << " and message " << ::testing::PrintToString(Text);
    if (!FText.Matches(Text))
      Good = false;
    if (FHasWhere) {
      ::testing::StringMatchResultListener Why;
      if (!FWhere.MatchAndExplain(X, &Why)) {
        Good = false;
        Seen << ", and the exception does not match";
        if (!Why.str().empty())
          Seen << " (" << Why.str() << ")";
      }
    }
    if (Good)
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Seen.str();
  }

  bool FExact;
  std::optional<int> FCode;
  TText FText;
  ::testing::Matcher<const E &> FWhere;
  bool FHasWhere = false;
};

// E or a class derived from it, with any message, or with a message that
// matches Text.
template <class E> TRaises<E> Raises(typename TRaises<E>::TText Text = ::testing::_) {
  return TRaises<E>(false, std::nullopt, std::move(Text));
}
// E or a class derived from it, with Code() equal to Code and a message that
// matches Text (`_` for any).
template <detail::HasCode E> TRaises<E> Raises(int Code, typename TRaises<E>::TText Text) {
  return TRaises<E>(false, Code, std::move(Text));
}
// The same, but the exception must be an E itself, not a class derived from it.
template <class E> TRaises<E> RaisesExactly(typename TRaises<E>::TText Text = ::testing::_) {
  return TRaises<E>(true, std::nullopt, std::move(Text));
}
template <detail::HasCode E> TRaises<E> RaisesExactly(int Code, typename TRaises<E>::TText Text) {
  return TRaises<E>(true, Code, std::move(Text));
}

namespace detail {

template <class F, class E>
::testing::AssertionResult RaisesAsExpected(const char *CallText, const char *, const F &Call,
                                            const TRaises<E> &Expected) {
  ::testing::AssertionResult Result = Expected.Check(Call);
  if (Result)
    return Result;
  // CallText is the lambda the macros wrap around the statement.
  std::string Statement = CallText;
  const std::string Head = "[&] { ", Tail = "; }";
  if (Statement.starts_with(Head) && Statement.ends_with(Tail))
    Statement = Statement.substr(Head.size(), Statement.size() - Head.size() - Tail.size());
  std::ostringstream Os;
  Os << "Statement: " << Statement << "\nExpected: raises ";
  Expected.DescribeTo(Os);
  Os << "\n  Actual: " << Result.message();
  return ::testing::AssertionFailure() << Os.str();
}

} // namespace detail

} // namespace zel::testing

#define EXPECT_RAISES(Statement, Expected)                                                         \
  EXPECT_PRED_FORMAT2(                                                                             \
      ::zel::testing::detail::RaisesAsExpected, [&] { Statement; }, Expected)
#define ASSERT_RAISES(Statement, Expected)                                                         \
  ASSERT_PRED_FORMAT2(                                                                             \
      ::zel::testing::detail::RaisesAsExpected, [&] { Statement; }, Expected)
