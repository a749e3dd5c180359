#include "protocol/PasswordDigest.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace zel::protocol {
namespace {

struct TLookup2Case {
  const char *Text;
  std::int32_t Digest;
};

// "hello world" is the published value of an independent lookup2; the others
// cover a whole block with no tail, a block and an 11-byte tail, negative
// raw hashes (negated) and UTF-8 bytes.
TEST(PasswordDigestTest, Lookup2MatchesKnownValues) {
  const TLookup2Case Cases[] = {
      {"hello world", 447289830},
      {"qorvi", 1447094341},
      {"a", 703514648},
      {"abcdefghijkl", 186334885},
      {"abcdefghijklmnopqrstuvw", 1759903521},
      {"The quick brown fox jumps over the lazy dog", 65709858},
      {"admin", 1930538113},
      {"Gr\xc3\xbc\xc3\x9f"
       "e",
       867707303},
  };
  for (const auto &C : Cases) {
    EXPECT_EQ(Lookup2Hash(C.Text), C.Digest) << C.Text;
    EXPECT_EQ(Lookup2Digest(C.Text), std::to_string(C.Digest)) << C.Text;
  }
}

TEST(PasswordDigestTest, Lookup2OfEmptyTextHashesTheIntegerZero) {
  EXPECT_EQ(Lookup2Hash(""), 1119235827);
}

// RFC 7914, section 11: PBKDF2-HMAC-SHA256 of "passwd" with salt "salt" and
// one iteration; the first 32 bytes of the 64 given there.
TEST(PasswordDigestTest, Pbkdf2MatchesPublishedVector) {
  EXPECT_EQ(Pbkdf2Digest("passwd", "salt", 1),
            "pbkdf2-sha256$1$73616c74$"
            "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc");
}

TEST(PasswordDigestTest, NewDigestsAreSaltedAndVerify) {
  const std::string First = Pbkdf2Digest("secret");
  const std::string Second = Pbkdf2Digest("secret");
  EXPECT_NE(First, Second);
  EXPECT_EQ(First.rfind("pbkdf2-sha256$600000$", 0), 0u) << First;
  EXPECT_EQ(First.size(), std::string("pbkdf2-sha256$600000$").size() + 32 + 1 + 64);
  EXPECT_LE(First.size(), 128u); // the width of RESOURCES.PSWD
  EXPECT_EQ(DigestKind(First), TDigestKind::dkPbkdf2);
  EXPECT_TRUE(VerifyPassword("secret", First));
  EXPECT_TRUE(VerifyPassword("secret", Second));
  EXPECT_FALSE(VerifyPassword("Secret", First));
  EXPECT_FALSE(DigestNeedsRewrite(First));
}

TEST(PasswordDigestTest, LegacyDigestVerifiesAndAsksForRewrite) {
  const std::string Stored = Lookup2Digest("qorvi");
  EXPECT_EQ(DigestKind(Stored), TDigestKind::dkLookup2);
  EXPECT_TRUE(VerifyPassword("qorvi", Stored));
  EXPECT_FALSE(VerifyPassword("qorvj", Stored));
  EXPECT_TRUE(DigestNeedsRewrite(Stored));
  EXPECT_EQ(DigestKind("-2147483648"), TDigestKind::dkLookup2);
}

TEST(PasswordDigestTest, MalformedStoredTextsMatchNothing) {
  const std::string Key(64, 'a');
  const char *Cases[] = {
      "",
      "abc",
      "12a",
      "99999999999", // beyond 32 bits
      "+5",
      "pbkdf2-sha256$",
      "pbkdf2-sha256$1$73616c74",
      "pbkdf2-sha256$0$73616c74$",        // iterations 0
      "pbkdf2-sha256$099$73616c74$",      // leading zero
      "pbkdf2-sha256$99999999$73616c74$", // too many iterations
      "pbkdf2-sha256$1$$",                // empty salt
      "pbkdf2-sha256$1$7361$abcd",        // short key
      "pbkdf2-sha256$1$7G61$",            // not hex
      "pbkdf2-sha256$1$73616C74$",        // upper case is never written
      "pbkdf2-sha512$1$73616c74$",
  };
  for (const char *C : Cases) {
    std::string Stored = C;
    if (Stored.back() == '$')
      Stored += Key;
    EXPECT_EQ(DigestKind(Stored), TDigestKind::dkUnknown) << Stored;
    EXPECT_FALSE(VerifyPassword("", Stored)) << Stored;
    EXPECT_FALSE(VerifyPassword("passwd", Stored)) << Stored;
    EXPECT_FALSE(DigestNeedsRewrite(Stored)) << Stored;
  }
}

TEST(PasswordDigestTest, BadDerivationArgumentsAreRefused) {
  EXPECT_THROW(Pbkdf2Digest("x", "", 1), std::invalid_argument);
  EXPECT_THROW(Pbkdf2Digest("x", "salt", 0), std::invalid_argument);
  EXPECT_THROW(Pbkdf2Digest("x", "salt", Pbkdf2MaxIterations + 1), std::invalid_argument);
}

} // namespace
} // namespace zel::protocol
