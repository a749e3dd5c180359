// The writer's text forms: cutting to column widths and plain text as RTF.
#include "client/manage/MailItemsImportWriter.h"

#include <gtest/gtest.h>

using namespace zel::client;

TEST(TruncateText, CutsToTheLimitAndKeepsFileExtensions) {
  struct TCase {
    std::string Text;
    size_t Limit;
    bool Keep;
    std::string Expected;
  };
  const std::string A2000(2000, 'a');
  const TCase Cases[] = {
      {A2000 + ".pdf", 1024, true, std::string(1020, 'a') + ".pdf"},
      {A2000 + ".pdf", 1024, false, std::string(1024, 'a')},
      {"short.pdf", 1024, true, "short.pdf"},
      {std::string(10, 'b'), 10, true, std::string(10, 'b')},
      // An extension longer than half the limit is cut like the rest.
      {"abcdefghijk.longext", 10, true, "abcdefghij"},
      {"abcdefghijk.abc", 10, true, "abcdef.abc"},
      {"no-extension-here", 5, true, "no-ex"},
      {"dir.d/file-without", 8, true, "dir.d/fi"},
      // Characters, not bytes: a UTF-8 sequence is never split.
      {"ééé", 2, false, "éé"},
      {"ééééé.pdf", 8, true, "éééé.pdf"},
      {"éééé.pdf", 6, true, "éééé.p"},
  };
  for (const TCase &C : Cases)
    EXPECT_EQ(TruncateText(C.Text, C.Limit, C.Keep), C.Expected) << C.Text << " " << C.Limit;
}

TEST(TextToRtf, LinesBecomeParagraphsAndSpecialCharactersAreEscaped) {
  const std::string Head = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil Tahoma;}}\r\n"
                           "\\viewkind4\\uc1\\pard\\lang1049\\f0\\fs16\r\n";
  struct TCase {
    std::string Text, Body;
  };
  const TCase Cases[] = {
      {"a{b}\\c", "a\\{b\\}\\\\c\\par\r\n"},
      {"é", "\\u233?\\par\r\n"},
      {"Grüße", "Gr\\u252?\\u223?e\\par\r\n"},
      {"\xE2\x82\xAC", "\\u8364?\\par\r\n"},
      {"\xF0\x9F\x98\x80", "\\u-10179?\\u-8704?\\par\r\n"}, // a pair of surrogates
      {"one\r\ntwo\nthree\rfour", "one\\par\r\ntwo\\par\r\nthree\\par\r\nfour\\par\r\n"},
      {"a\n\nb\n", "a\\par\r\n\\par\r\nb\\par\r\n"},
      {"", ""},
  };
  for (const TCase &C : Cases)
    EXPECT_EQ(TextToRtf(C.Text), Head + C.Body + "}\r\n") << C.Text;
}

TEST(FindEntryID, FoundOrMinusOne) {
  const TEntryIDMap Map{{"a", 5}, {"b", 7}};
  int64_t ID = 0;
  EXPECT_TRUE(FindEntryID(Map, "b", ID));
  EXPECT_EQ(ID, 7);
  EXPECT_FALSE(FindEntryID(Map, "B", ID));
  EXPECT_EQ(ID, -1);
}
