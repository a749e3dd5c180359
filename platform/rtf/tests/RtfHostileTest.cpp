// Documents written to hurt the reader: each must end quickly with the text
// read so far and say that it is damaged; what it gives must write as a
// sound document.
#include "platform/rtf/Rtf.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace zel::rtf {
namespace {

namespace fs = std::filesystem;

// What the reader gave writes as a document that reads back equal.
void ExpectWritesSound(const TRtfReadResult &R, const std::string &What) {
  const std::string W = TRtfWriter::Write(R.Document);
  const TRtfReadResult Again = TRtfReader().Read(W);
  EXPECT_FALSE(Again.Damaged) << What << ": " << Again.Error;
  EXPECT_TRUE(Again.Document == R.Document) << What << "\n" << W;
}

TEST(RtfHostileTest, EndsWithTheTextReadSoFar) {
  const std::string Nested = "{\\rtf1 before" + std::string(100000, '{') + "inner";
  const std::string LongWord = "{\\rtf1 start \\" + std::string(1 << 20, 'a') + " end}";
  const std::string LongNumber = "{\\rtf1 start \\fs" + std::string(1 << 20, '7') + " end}";
  const struct {
    std::string Name, Rtf, Text;
  } Cases[] = {
      {"100,000 nested groups", Nested, "beforeinner"},
      {"nested groups closed again",
       "{\\rtf1 a" + std::string(100000, '{') + "b" + std::string(100000, '}') + "c}", "abc"},
      {"a lying \\bin in a picture", "{\\rtf1 ok {\\pict\\bin999999 abc}} after}", "ok "},
      {"a negative \\bin", "{\\rtf1 ok {\\pict\\bin-5 abc}} after}", "ok "},
      {"a lying \\bin in a kept group", "{\\rtf1 ok {\\*\\x \\bin99 ab}} after}", "ok "},
      {"a 1 MiB control word", LongWord, "start  end"},
      {"a 1 MiB number", LongNumber, "start  end"},
      {"a cut escape", "{\\rtf1 x\\'e", "x"},
      {"a cut \\u", "{\\rtf1 x\\u10", "x"},
      {"an unclosed kept group", "{\\rtf1 x{\\*\\foo {{ bar", "x"},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Name);
    const TRtfReadResult R = TRtfReader().Read(C.Rtf);
    EXPECT_TRUE(R.IsRtf);
    EXPECT_TRUE(R.Damaged || C.Name == "nested groups closed again");
    if (R.Damaged) {
      EXPECT_FALSE(R.Error.empty());
    }
    EXPECT_EQ(PlainTextOf(R.Document), C.Text);
    ExpectWritesSound(R, C.Name);
  }
}

TEST(RtfHostileTest, DeepNestingInsideAKeptGroupIsKeptWhole) {
  const std::string Group = "{\\*\\x" + std::string(100000, '{') + std::string(100000, '}') + "}";
  const TRtfReadResult R = TRtfReader().Read("{\\rtf1 a" + Group + "b}");
  EXPECT_FALSE(R.Damaged) << R.Error;
  ASSERT_EQ(R.Document.Blocks.size(), 1u);
  ASSERT_EQ(R.Document.Blocks[0].Paragraph.Items.size(), 3u);
  EXPECT_EQ(R.Document.Blocks[0].Paragraph.Items[1].Text, Group);
}

// Fault: fonts were looked up one by one, so a document of many fonts
// used by many runs took quadratic time.
TEST(RtfHostileTest, ManyFontsUsedByManyRuns) {
  const int N = 100000;
  std::string Rtf = "{\\rtf1{\\fonttbl";
  for (int K = 0; K < N; ++K)
    Rtf += "{\\f" + std::to_string(K) + "\\fcharset204 F;}";
  Rtf += "}";
  for (int K = 0; K < N; ++K)
    Rtf += "{\\f" + std::to_string(K) + "\\'c0}";
  Rtf += "}";
  const TRtfReadResult R = TRtfReader().Read(Rtf);
  EXPECT_FALSE(R.Damaged) << R.Error;
  ASSERT_EQ(R.Document.Fonts.size(), size_t(N));
  ASSERT_EQ(R.Document.Blocks.at(0).Paragraph.Items.size(), size_t(N));
  EXPECT_EQ(R.Document.Blocks[0].Paragraph.Items.back().Text, "\xD0\x90");
  EXPECT_EQ(TRtfReader().Read(TRtfWriter::Write(R.Document)).Document, R.Document);
}

TEST(RtfHostileTest, LimitsAreTheReadersOwn) {
  TRtfReadLimits L;
  L.MaxDepth = 4;
  L.MaxInput = 20;
  const TRtfReadResult R = TRtfReader(L).Read("{\\rtf1 a{{{{{b}}}}} c and much more text}");
  EXPECT_TRUE(R.Damaged);
  EXPECT_EQ(PlainTextOf(R.Document), "ab "); // flat past depth 4, nothing past byte 20
}

TEST(RtfHostileTest, NoRtfIsSaid) {
  for (const char *Text : {"", "plain", "{\\rt", " {rtf1}"}) {
    const TRtfReadResult R = TRtfReader().Read(Text);
    EXPECT_FALSE(R.IsRtf) << Text;
    EXPECT_TRUE(R.Damaged) << Text;
    EXPECT_TRUE(R.Document.Blocks.empty()) << Text;
  }
}

// Every fixture cut at every byte: the reader ends, reports the damage
// unless the document's group was complete, and gives a sound document.
TEST(RtfHostileTest, FixturesCutAtEveryByte) {
  for (const auto &Entry : fs::directory_iterator(std::string(ZEL_TEST_DATA_DIR) + "fixtures")) {
    std::ifstream In(Entry.path(), std::ios::binary);
    const std::string Rtf((std::istreambuf_iterator<char>(In)), {});
    const size_t Closed = Rtf.rfind('}');
    for (size_t N = 0; N < Rtf.size(); ++N) {
      const std::string Cut = Rtf.substr(0, N);
      const TRtfReadResult R = TRtfReader().Read(Cut);
      const std::string What = Entry.path().filename().string() + " cut at " + std::to_string(N);
      if (N <= Closed) {
        ASSERT_TRUE(R.Damaged) << What;
      }
      ExpectWritesSound(R, What);
      if (HasFailure())
        return;
    }
  }
}

} // namespace
} // namespace zel::rtf
