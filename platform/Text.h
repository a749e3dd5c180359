// Byte-text helpers shared by every layer: letter case, blanks, replacing
// and SQL quoting. Texts are std::string bytes holding UTF-8.
//
// Letter case follows the ASCII rule: only 'a'..'z' and 'A'..'Z' change,
// every other byte (each byte of a UTF-8 sequence included) stays as it is,
// whatever locale the program runs under. Keys, names, commands and SQL use
// these and never the C library's locale-dependent toupper/tolower/strcasecmp,
// which a Qt program's locale would change. Not for text shown to a person in
// their own language (Qt's QString rules serve that). Safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace zel::platform {

// The letter in the other case for 'a'..'z' (Upper) or 'A'..'Z' (Lower);
// every other byte unchanged.
char UpperAscii(char C);
char LowerAscii(char C);
// Text with each byte mapped as above.
std::string UpperAscii(std::string Text);
std::string LowerAscii(std::string Text);

// Whether A and B hold the same bytes once ASCII letters are compared
// without regard to case.
bool SameTextAscii(std::string_view A, std::string_view B);

// Space, tab, CR and LF.
inline constexpr std::string_view kBlanks = " \t\r\n";

// Text without the bytes of Blanks at either end; "" when nothing else is
// left.
std::string Trim(std::string_view Text, std::string_view Blanks = kBlanks);
// Text without spaces and control characters (bytes 0x00 to 0x20) at either
// end.
std::string TrimControls(std::string_view Text);

// Text with every From replaced by To, left to right; replaced text is not
// searched again (so "aaa" with "aa" gives one replacement). An empty From
// leaves Text as it is.
std::string ReplaceAll(std::string Text, std::string_view From, std::string_view To);

// The value 0 to 15 of a hexadecimal digit of either case; -1 for any other
// byte.
int HexDigitValue(char C);

// Text with every "'" doubled, for use inside an SQL string literal.
std::string QuoteDoubled(std::string_view Text);
// Text as an SQL string literal: between "'" with every inner "'" doubled.
std::string Quoted(std::string_view Text);

} // namespace zel::platform
