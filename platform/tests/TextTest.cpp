#include "platform/Text.h"

#include <gtest/gtest.h>

#include <string>

using namespace zel::platform;

namespace {

// "é", "ß" and "Ä" in UTF-8, and a Latin-1 byte that a single-byte locale
// would take for a letter: none of them may change.
const std::string kNonAscii = "\xc3\xa9\xc3\x9f\xc3\x84\xe9";

TEST(Text, CaseChangesOnlyAsciiLetters) {
  struct TCase {
    std::string In, Upper, Lower;
  };
  const TCase Cases[] = {
      {"", "", ""},
      {"select id_task from rdb$database", "SELECT ID_TASK FROM RDB$DATABASE",
       "select id_task from rdb$database"},
      {"MiXeD 09_@[`{~", "MIXED 09_@[`{~", "mixed 09_@[`{~"},
      {"ab" + kNonAscii + "Yz", "AB" + kNonAscii + "YZ", "ab" + kNonAscii + "yz"},
      {std::string("a\0B", 3), std::string("A\0B", 3), std::string("a\0b", 3)},
  };
  for (const TCase &C : Cases) {
    EXPECT_EQ(UpperAscii(C.In), C.Upper) << C.In;
    EXPECT_EQ(LowerAscii(C.In), C.Lower) << C.In;
  }
  for (int B = 0; B < 256; ++B) {
    const char C = static_cast<char>(B);
    const bool Letter = (B >= 'a' && B <= 'z') || (B >= 'A' && B <= 'Z');
    if (!Letter) {
      EXPECT_EQ(UpperAscii(C), C) << B;
      EXPECT_EQ(LowerAscii(C), C) << B;
    }
  }
}

TEST(Text, SameTextAsciiIgnoresOnlyAsciiCase) {
  struct TCase {
    std::string A, B;
    bool Same;
  };
  const TCase Cases[] = {
      {"", "", true},
      {"RecId", "RECID", true},
      {"DBInfo_1", "dbinfo_1", true},
      {"abc", "abcd", false},
      {"abc", "abd", false},
      // "é" and "É" differ outside ASCII and stay different
      {"caf\xc3\xa9", "CAF\xc3\x89", false},
      {"caf\xc3\xa9", "CAF\xc3\xa9", true},
      // '@' and '`' sit 32 below 'A' and 'a': not letters
      {"@", "`", false},
      {"[", "{", false},
  };
  for (const TCase &C : Cases) {
    EXPECT_EQ(SameTextAscii(C.A, C.B), C.Same) << C.A << " / " << C.B;
    EXPECT_EQ(SameTextAscii(C.B, C.A), C.Same) << C.B << " / " << C.A;
  }
}

TEST(Text, TrimRemovesTheGivenBlanksAtBothEnds) {
  struct TCase {
    std::string In, Blanks, Out;
  };
  const TCase Cases[] = {
      {"", std::string(kBlanks), ""},
      {" \t\r\n", std::string(kBlanks), ""},
      {" \t a b \r\n", std::string(kBlanks), "a b"},
      {"a \n b", std::string(kBlanks), "a \n b"},
      // the settings and mail header form: space and tab only
      {"\t Host = x \r\n", " \t", "Host = x \r\n"},
      // the case-file form: CR kept out, LF kept
      {"\r row \t\r", " \t\r", "row"},
      {"\xc2\xa0x\xc2\xa0", std::string(kBlanks), "\xc2\xa0x\xc2\xa0"},
  };
  for (const TCase &C : Cases)
    EXPECT_EQ(Trim(C.In, C.Blanks), C.Out) << C.In;
}

TEST(Text, TrimControlsRemovesEveryByteUpToSpace) {
  struct TCase {
    std::string In, Out;
  };
  const TCase Cases[] = {
      {"", ""},
      {std::string("\0\x01\x1f x\x7f \x0b", 8), "x\x7f"},
      {"\x1b[ a ]\x1b", "[ a ]"},
      {"\xc3\xa9", "\xc3\xa9"},
  };
  for (const TCase &C : Cases)
    EXPECT_EQ(TrimControls(C.In), C.Out) << C.In;
}

TEST(Text, ReplaceAllReplacesLeftToRightWithoutRescanning) {
  struct TCase {
    std::string Text, From, To, Out;
  };
  const TCase Cases[] = {
      {"", "a", "b", ""},
      {"abc", "", "x", "abc"},
      {"abc", "", "", "abc"},
      {"a.b.c", ".", "", "abc"},
      {"aaa", "aa", "b", "ba"},
      {"aaaa", "aa", "b", "bb"},
      // the replacement holds the pattern: it is not replaced again
      {"a", "a", "aa", "aa"},
      {"%%X%%-%%X%%", "%%X%%", "%%X%%%%X%%", "%%X%%%%X%%-%%X%%%%X%%"},
      {"no action", " ", "_", "no_action"},
  };
  for (const TCase &C : Cases)
    EXPECT_EQ(ReplaceAll(C.Text, C.From, C.To), C.Out) << C.Text << " " << C.From;
}

TEST(Text, HexDigitValueTakesBothCasesAndNothingElse) {
  for (int B = 0; B < 256; ++B) {
    const char C = static_cast<char>(B);
    const int Want = (B >= '0' && B <= '9')   ? B - '0'
                     : (B >= 'a' && B <= 'f') ? B - 'a' + 10
                     : (B >= 'A' && B <= 'F') ? B - 'A' + 10
                                              : -1;
    EXPECT_EQ(HexDigitValue(C), Want) << B;
  }
}

TEST(Text, QuotingDoublesEveryQuote) {
  struct TCase {
    std::string In, Doubled, Literal;
  };
  const TCase Cases[] = {
      {"", "", "''"},
      {"Bob's 'team'", "Bob''s ''team''", "'Bob''s ''team'''"},
      {"'", "''", "''''"},
      {"''", "''''", "''''''"},
      {"a'b''c", "a''b''''c", "'a''b''''c'"},
      {"') or (1=1", "'') or (1=1", "''') or (1=1'"},
      {"\"x\"", "\"x\"", "'\"x\"'"},
  };
  for (const TCase &C : Cases) {
    EXPECT_EQ(QuoteDoubled(C.In), C.Doubled) << C.In;
    EXPECT_EQ(Quoted(C.In), C.Literal) << C.In;
  }
}

} // namespace
