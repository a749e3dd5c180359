// The codec over fixtures: hand-written ones and ones in the shapes common
// word processors save. Each reads, writes and reads back equal and gives
// its plain text; the written form stays in the test output.
#include "platform/rtf/Rtf.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace zel::rtf {
namespace {

namespace fs = std::filesystem;

std::string ReadFixture(const std::string &Name) {
  std::ifstream In(std::string(ZEL_TEST_DATA_DIR) + "fixtures/" + Name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

void WriteOutput(const std::string &Name, const std::string &Bytes) {
  const fs::path Dir = ZEL_TEST_OUTPUT_DIR;
  fs::create_directories(Dir);
  std::ofstream(Dir / Name, std::ios::binary) << Bytes;
}

const TRtfParagraph &Para(const TRtfDocument &D, size_t Block) {
  return D.Blocks.at(Block).Paragraph;
}

// The first text item of a paragraph whose text is Text.
const TRtfItem *Run(const TRtfParagraph &P, const std::string &Text) {
  for (const TRtfItem &I : P.Items)
    if (I.Kind == rkText && I.Text == Text)
      return &I;
  ADD_FAILURE() << "no run \"" << Text << "\"";
  static const TRtfItem kNone;
  return &kNone;
}

struct TFixture {
  const char *File;
  const char *Text;
  std::function<void(const TRtfDocument &)> Check;
};

const TFixture kFixtures[] = {
    {"small_note.rtf", "Meeting at 10:00\r\nImportant: bring the notes.\r\n",
     [](const TRtfDocument &D) {
       ASSERT_EQ(D.Colors.size(), 2u);
       EXPECT_TRUE(D.Colors[0].Auto);
       const TRtfItem *I = Run(Para(D, 1), "Important:");
       ASSERT_TRUE(I);
       EXPECT_TRUE(I->Format.Bold);
       EXPECT_EQ(I->Format.Color, 1);
       EXPECT_EQ(I->Format.Size, 16);
       ASSERT_TRUE(Run(Para(D, 1), "notes"));
       EXPECT_TRUE(Run(Para(D, 1), "notes")->Format.Italic);
       EXPECT_EQ(D.HeadGroups, std::vector<std::string>{"{\\*\\generator Editor 5.50;}"});
     }},
    {"formats_hand.rtf",
     "Title\r\nbold italic under struck H2O x2 red marked mono\r\nright\r\na\tb\tc\t1.5\r\n"
     "ruled\r\nsecond line\r\nstyled {braces} and \\back~\xC2\xA0nbsp\xE2\x80\x94\xE2\x80\x93"
     "\xE2\x80\xA2\r\n",
     [](const TRtfDocument &D) {
       ASSERT_EQ(D.Styles.size(), 3u);
       EXPECT_EQ(D.Styles[1].Name, "heading 1");
       EXPECT_EQ(D.Styles[1].ParaFormat.Alignment, raCenter);
       EXPECT_TRUE(D.Styles[1].CharFormat.Bold);
       EXPECT_EQ(D.Styles[2].Kind, rsCharacter);
       EXPECT_TRUE(D.Styles[2].Additive);
       EXPECT_EQ(Para(D, 0).Format.Style, 1);
       const TRtfParagraph &P = Para(D, 1);
       EXPECT_EQ(P.Format.LeftIndent, 360);
       EXPECT_EQ(P.Format.RightIndent, 720);
       EXPECT_EQ(P.Format.FirstIndent, -180);
       EXPECT_EQ(P.Format.SpaceBefore, 120);
       EXPECT_EQ(P.Format.LineSpacing, 360);
       EXPECT_TRUE(Run(P, "bold ")->Format.Bold);
       EXPECT_FALSE(Run(P, "italic ")->Format.Bold);
       EXPECT_TRUE(Run(P, "italic ")->Format.Italic);
       EXPECT_TRUE(Run(P, "under ")->Format.Underline);
       EXPECT_TRUE(Run(P, "struck ")->Format.Strike);
       EXPECT_EQ(Run(P, "2")->Format.VerticalPos, rvSubscript);
       EXPECT_EQ(Run(P, "marked ")->Format.Highlight, 3);
       EXPECT_EQ(Run(P, "mono")->Format.Font, 1);
       EXPECT_EQ(Para(D, 2).Format.Alignment, raRight);
       const std::vector<TRtfTab> Tabs = {
           {1440, rtLeft}, {2880, rtCenter}, {4320, rtRight}, {5760, rtDecimal}};
       EXPECT_EQ(Para(D, 3).Format.Tabs, Tabs);
       EXPECT_EQ(Para(D, 3).Format.Alignment, raJustify);
       EXPECT_TRUE(Para(D, 4).Format.BorderBottom);
       EXPECT_EQ(Para(D, 4).Format.BorderWidth, 15);
       EXPECT_EQ(Para(D, 4).Format.BorderColor, 2);
       EXPECT_EQ(Run(Para(D, 5), "styled")->Format.Style, 10);
     }},
    {"list_pn.rtf", "Shopping:\r\nbread\r\nmilk\r\nfirst\r\nsecond\r\ndone",
     [](const TRtfDocument &D) {
       EXPECT_EQ(Para(D, 0).Format.Numbering, rnNone);
       EXPECT_EQ(Para(D, 1).Format.Numbering, rnBullet);
       EXPECT_EQ(Para(D, 2).Format.Numbering, rnBullet);
       EXPECT_EQ(Para(D, 2).Format.BulletLevel, 1);
       EXPECT_EQ(Para(D, 3).Format.Numbering, rnArabic);
       EXPECT_EQ(Para(D, 4).Format.Numbering, rnArabic);
       EXPECT_EQ(Para(D, 5).Format.Numbering, rnNone);
     }},
    {"list_table.rtf", "To do:\r\nwrite the report\r\nsend it\r\nThat is all.",
     [](const TRtfDocument &D) {
       EXPECT_EQ(Para(D, 1).Format.Numbering, rnBullet);
       EXPECT_EQ(Para(D, 1).Format.ListId, 1);
       EXPECT_EQ(Para(D, 2).Format.Numbering, rnBullet);
       EXPECT_EQ(Para(D, 1).Format.Style, 15);
       // the list tables, the info and the revision table stay in the head
       ASSERT_EQ(D.HeadGroups.size(), 4u);
       EXPECT_EQ(D.HeadGroups[0].rfind("{\\*\\listtable", 0), 0u);
       EXPECT_EQ(D.HeadGroups[3].rfind("{\\info", 0), 0u);
       const TRtfFont *Calibri = D.FindFont(37);
       ASSERT_TRUE(Calibri);
       EXPECT_EQ(Calibri->Name, "Calibri");
       EXPECT_EQ(Calibri->Family, "fswiss");
       EXPECT_EQ(Calibri->Pitch, 2);
       // bookmarks stay in their places
       const auto &Items = Para(D, 3).Items;
       ASSERT_EQ(Items.size(), 3u);
       EXPECT_EQ(Items[0].Text, "{\\*\\bkmkstart end}");
       EXPECT_EQ(Items[2].Kind, rkRaw);
     }},
    {"table.rtf",
     "Before the table\r\nName\tValue\r\nColour\tred\r\nsecond line\r\nAfter the table",
     [](const TRtfDocument &D) {
       ASSERT_EQ(D.Blocks.size(), 3u);
       ASSERT_TRUE(D.Blocks[1].IsTable);
       const TRtfTable &T = D.Blocks[1].Table;
       ASSERT_EQ(T.Rows.size(), 2u);
       ASSERT_EQ(T.Rows[0].Cells.size(), 2u);
       EXPECT_EQ(T.Rows[0].Cells[0].RightEdge, 2000);
       EXPECT_EQ(T.Rows[0].Cells[1].RightEdge, 4500);
       EXPECT_TRUE(Run(T.Rows[0].Cells[0].Paragraphs.at(0), "Name")->Format.Bold);
       EXPECT_EQ(T.Rows[1].Cells[1].Paragraphs.size(), 2u);
       EXPECT_FALSE(D.Blocks[2].IsTable);
     }},
    {"link.rtf", "See the site and part two or page 3.",
     [](const TRtfDocument &D) {
       const TRtfParagraph &P = Para(D, 0);
       EXPECT_EQ(Run(P, "the site")->Format.Link, "https://example.org/a?b=1");
       EXPECT_TRUE(Run(P, "the site")->Format.Underline);
       EXPECT_EQ(Run(P, "part two")->Format.Link, "#part2");
       EXPECT_EQ(Run(P, " or page 3.")->Format.Link, ""); // other fields: their result only
       EXPECT_TRUE(P.Format.LineMultiple);
       EXPECT_EQ(P.Format.SpaceAfter, 200);
     }},
    {"picture.rtf", "Before  after\r\nbinary  end",
     [](const TRtfDocument &D) {
       std::vector<const TRtfItem *> Pictures, Raw;
       for (size_t B = 0; B < 2; ++B)
         for (const TRtfItem &I : Para(D, B).Items) {
           if (I.Kind == rkPicture)
             Pictures.push_back(&I);
           if (I.Kind == rkRaw)
             Raw.push_back(&I);
         }
       ASSERT_EQ(Pictures.size(), 2u);
       for (const TRtfItem *I : Pictures) {
         EXPECT_EQ(I->Picture.Type, "pngblip");
         EXPECT_EQ(I->Picture.Bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");
         EXPECT_EQ(I->Picture.GoalWidth, 60);
       }
       EXPECT_EQ(Pictures[0]->Picture.Bytes, Pictures[1]->Picture.Bytes); // hex and \bin
       EXPECT_EQ(Pictures[0]->Picture.ScaleX, 50);
       ASSERT_EQ(Raw.size(), 1u);
       EXPECT_EQ(Raw[0]->Text.rfind("{\\nonshppict", 0), 0u);
     }},
    {"cyrillic_1251.rtf",
     "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBC\xD0\xB8\xD1\x80!\r\ncaf\xC3\xA9",
     [](const TRtfDocument &D) {
       EXPECT_EQ(D.CodePage, 1251);
       EXPECT_EQ(D.Fonts.at(0).Charset, 204);
       EXPECT_EQ(Para(D, 0).Items.at(0).Format.Charset, 204);
     }},
    {"unicode_uc1.rtf",
     "Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xD0\x9F\xD1\x80\xD0\xB8\r\n\xE6\x97\xA5\xE6\x9C\xAC\r\n"
     "emoji \xF0\x9F\x98\x80"
     "done",
     nullptr},
    {"raw_groups.rtf", "text  more after tail",
     [](const TRtfDocument &D) {
       ASSERT_EQ(D.HeadGroups.size(), 3u);
       EXPECT_EQ(D.HeadGroups[1], "{\\info{\\title Kept}{\\author Someone}}");
       std::vector<std::string> Raw;
       for (const TRtfItem &I : Para(D, 0).Items)
         if (I.Kind == rkRaw)
           Raw.push_back(I.Text);
       ASSERT_EQ(Raw.size(), 6u);
       EXPECT_EQ(Raw[0], "{\\*\\unknowndest secret {nested} \\'e9 words}");
       EXPECT_EQ(Raw[2].rfind("{\\object", 0), 0u); // kept, never run
       EXPECT_EQ(Raw[5], "{\\*\\binary {\\*\\x \\bin3 }}}zz}}");
     }},
};

class RtfCodecTest : public ::testing::TestWithParam<TFixture> {};

TEST_P(RtfCodecTest, ReadsWritesAndReadsBackEqual) {
  const TFixture &F = GetParam();
  const std::string Rtf = ReadFixture(F.File);
  ASSERT_FALSE(Rtf.empty()) << F.File;
  const TRtfReadResult First = TRtfReader().Read(Rtf);
  EXPECT_TRUE(First.IsRtf);
  EXPECT_FALSE(First.Damaged) << First.Error << " at " << First.ErrorOffset;
  EXPECT_EQ(PlainTextOf(First.Document), F.Text);
  EXPECT_EQ(RtfToText(Rtf), F.Text);
  if (F.Check)
    F.Check(First.Document);

  const std::string Written = TRtfWriter::Write(First.Document);
  WriteOutput(F.File, Written);
  EXPECT_EQ(Written.rfind("{\\rtf1\\ansi\\ansicpg", 0), 0u);
  const TRtfReadResult Again = TRtfReader().Read(Written);
  EXPECT_FALSE(Again.Damaged) << Again.Error << " at " << Again.ErrorOffset;
  EXPECT_TRUE(Again.Document == First.Document) << Written;
  EXPECT_EQ(RtfToText(Written), F.Text);
  EXPECT_EQ(TRtfWriter::Write(Again.Document), Written);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RtfCodecTest, ::testing::ValuesIn(kFixtures),
                         [](const auto &Info) {
                           std::string N = Info.param.File;
                           N = N.substr(0, N.find('.'));
                           return N;
                         });

TEST(RtfReaderTest, SymbolsAndControlCharacters) {
  const struct {
    const char *Rtf, *Text;
  } Cases[] = {
      {"{\\rtf1 a\\_b\\-c\\~d}", "a-bc\xC2\xA0"
                                 "d"},
      {"{\\rtf1 a\tb\\'09c\\u9?d}", "a\tb\tc\td"},   // tabs in every form
      {"{\\rtf1 a\x01\\'07\\u27?b}", "ab"},          // other control characters
      {"{\\rtf1 {\\fonttbl{\\f0 Ar\tial;}}x}", "x"}, // not in names either
      {"{\\rtf1\\ansicpg1252 \\'81}", "?"},          // no character in the code page
      {"{\\rtf1{\\fonttbl{\\f0\\fcharset128 G;}}\\f0 \\'93\\'fa\\'82}", "\xE6\x97\xA5?"},
      {"{\\rtf1 \\u55357?x}", "\xEF\xBF\xBDx"}, // a lone high surrogate
  };
  for (const auto &C : Cases) {
    const TRtfReadResult R = TRtfReader().Read(C.Rtf);
    EXPECT_EQ(PlainTextOf(R.Document), C.Text) << C.Rtf;
    EXPECT_EQ(PlainTextOf(TRtfReader().Read(TRtfWriter::Write(R.Document)).Document), C.Text)
        << C.Rtf;
  }
  EXPECT_EQ(TRtfReader().Read("{\\rtf1 {\\fonttbl{\\f0 Ar\tial;}}x}").Document.Fonts.at(0).Name,
            "Arial");
}

TEST(RtfWriterTest, WritesTheHeadEscapesAndLineEnds) {
  TRtfDocument D;
  D.Fonts.push_back({0, "Arial", "fswiss", 0, -1});
  TRtfParagraph P;
  TRtfItem I;
  I.Text = "a{b}c\\d \xD0\x9F \xF0\x9F\x98\x80\tx";
  P.Items.push_back(I);
  D.Blocks.push_back({false, P, {}});
  const std::string W = TRtfWriter::Write(D);
  EXPECT_EQ(
      W.rfind("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\r\n",
              0),
      0u)
      << W;
  EXPECT_NE(W.find("{a\\{b\\}c\\\\d \\u1055? \\u-10179?\\u-8704?\\tab x}\\par\r\n"),
            std::string::npos)
      << W;
  // no bare LF and no 8-bit byte anywhere
  for (size_t K = 0; K < W.size(); ++K) {
    EXPECT_LT(static_cast<unsigned char>(W[K]), 0x80) << K;
    if (W[K] == '\n') {
      EXPECT_EQ(W[K - 1], '\r') << K;
    }
  }
}

TEST(RtfWriterTest, ARunInAnotherCharsetGetsAFontOfThatCharset) {
  TRtfDocument D;
  D.Fonts.push_back({0, "Arial", "fswiss", 0, -1});
  TRtfParagraph P;
  TRtfItem I;
  I.Text = "x";
  I.Format.Charset = 204;
  P.Items.push_back(I);
  I.Text = "y";
  I.Format.Bold = true;
  P.Items.push_back(I);
  D.Blocks.push_back({false, P, {}});
  const TRtfReadResult R = TRtfReader().Read(TRtfWriter::Write(D));
  ASSERT_EQ(R.Document.Fonts.size(), 2u);
  EXPECT_EQ(R.Document.Fonts[1].Name, "Arial");
  EXPECT_EQ(R.Document.Fonts[1].Charset, 204);
  const auto &Items = R.Document.Blocks.at(0).Paragraph.Items;
  ASSERT_EQ(Items.size(), 2u);
  EXPECT_EQ(Items[0].Format.Font, 1);
  EXPECT_EQ(Items[0].Format.Charset, 204);
  EXPECT_EQ(Items[1].Format.Font, 1); // one added font serves both runs
}

TEST(RtfCharsetsTest, IdentifiersAndCodePages) {
  EXPECT_EQ(CharsetIdent(204), "RUSSIAN_CHARSET");
  EXPECT_EQ(CharsetOfIdent("EASTEUROPE_CHARSET"), 238);
  EXPECT_EQ(CharsetOfIdent("NO_SUCH_CHARSET"), -1);
  EXPECT_EQ(CharsetIdent(3), "");
  EXPECT_EQ(CodePageOfCharset(161), 1253);
  EXPECT_EQ(CodePageOfCharset(1), 0);
  EXPECT_EQ(RtfCharsets().front().Ident, std::string("ANSI_CHARSET"));
}

} // namespace
} // namespace zel::rtf
