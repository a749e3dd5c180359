#include "protocol/Utf8Text.h"

#include <gtest/gtest.h>

using namespace zel::protocol;

TEST(Utf8TextTest, CutKeepsWholeSequences) {
  const std::string Text = "a\xC3\xBC\xE2\x82\xAC"; // "aü€": 1 + 2 + 3 bytes
  const struct {
    size_t Max;
    size_t Kept;
  } Cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 3}, {4, 3}, {5, 3}, {6, 6}, {9, 6}};
  for (const auto &C : Cases)
    EXPECT_EQ(C.Kept, CutUtf8(Text, C.Max).size()) << "max " << C.Max;
}

TEST(Utf8TextTest, Utf16RoundTripJoinsSurrogatePairs) {
  const std::string Text = "x\xF0\x9F\x98\x80\xC3\xA9"; // "x😀é"
  const std::string Wide = Utf8ToUtf16Le(Text);
  EXPECT_EQ(std::string("x\0\x3d\xd8\x00\xde\xe9\0", 8), Wide);
  EXPECT_EQ(Text, Utf16LeToUtf8(Wide));
  EXPECT_EQ("x", Utf16LeToUtf8(std::string("x\0\x3d", 3))) << "odd last byte dropped";
  EXPECT_EQ(std::string("\xfd\xff", 2), Utf8ToUtf16Le("\xC3")) << "broken sequence";
}
