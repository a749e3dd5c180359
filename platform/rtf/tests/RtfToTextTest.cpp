#include "platform/rtf/RtfToText.h"

#include <gtest/gtest.h>

namespace zel::rtf {
namespace {

TEST(RtfToTextTest, GivesTheTextARichTextControlShows) {
  const struct {
    const char *Rtf;
    const char *Text;
  } Cases[] = {
      {"{\\rtf1\\ansi Hello}", "Hello"},
      {"{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1 Courier;}}"
       "{\\colortbl ;\\red255\\green0\\blue0;}\\viewkind4\\uc1\\pard\\f0\\fs20 One\\par\r\n"
       "\\cf1 Two\\cf0\\par\r\n}",
       "One\r\nTwo"},
      {"{\\rtf1 a\\line b\\tab c}", "a\r\nb\tc"},
      {"{\\rtf1 \\{braces\\} and \\\\ back}", "{braces} and \\ back"},
      {"{\\rtf1\\ansi\\ansicpg1252 caf\\'e9 \\'80}", "caf\xC3\xA9 \xE2\x82\xAC"},
      {"{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8}", "\xD0\x9F\xD1\x80\xD0\xB8"},
      {"{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset204 Arial CYR;}}"
       "\\f1 \\'c0\\f0 \\'c0}",
       "\xD0\x90\xC3\x80"},
      {"{\\rtf1\\uc1 \\u1055?\\u-3913?x}", "\xD0\x9F\xEF\x82\xB7x"},
      {"{\\rtf1\\uc2 \\u8364\\'80\\'80!}", "\xE2\x82\xAC!"},
      {"{\\rtf1 \\u-10179?\\u-8704? smile}", "\xF0\x9F\x98\x80 smile"},
      {"{\\rtf1 {\\*\\generator Riched20;}{\\info{\\title T}}Body}", "Body"},
      {"{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt link}}}", "link"},
      {"{\\rtf1 before{\\pict\\wmetafile8 0102ff}after}", "beforeafter"},
      {"{\\rtf1 \\ldblquote q\\rdblquote \\emdash \\bullet}",
       "\xE2\x80\x9Cq\xE2\x80\x9D\xE2\x80\x94\xE2\x80\xA2"},
      {"  {\\rtf1 lead}", "lead"},
      {"not rich text\nat all", "not rich text\nat all"},
      {"", ""},
      {"{\\rtf1 cut off {\\b bold", "cut off bold"},
      {"{\\rtf1 para\\par\\par}", "para\r\n"},
  };
  for (const auto &C : Cases)
    EXPECT_EQ(RtfToText(C.Rtf), C.Text) << C.Rtf;
}

} // namespace
} // namespace zel::rtf
