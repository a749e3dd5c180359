#include "platform/rtf/RtfCharsets.h"

namespace zel::rtf {

const std::vector<TRtfCharset> &RtfCharsets() {
  static const std::vector<TRtfCharset> List = {
      {0, "ANSI_CHARSET", 1252},         {1, "DEFAULT_CHARSET", 0},
      {2, "SYMBOL_CHARSET", 0},          {77, "MAC_CHARSET", 10000},
      {128, "SHIFTJIS_CHARSET", 932},    {129, "HANGEUL_CHARSET", 949},
      {130, "JOHAB_CHARSET", 1361},      {134, "GB2312_CHARSET", 936},
      {136, "CHINESEBIG5_CHARSET", 950}, {161, "GREEK_CHARSET", 1253},
      {162, "TURKISH_CHARSET", 1254},    {163, "VIETNAMESE_CHARSET", 1258},
      {177, "HEBREW_CHARSET", 1255},     {178, "ARABIC_CHARSET", 1256},
      {186, "BALTIC_CHARSET", 1257},     {204, "RUSSIAN_CHARSET", 1251},
      {222, "THAI_CHARSET", 874},        {238, "EASTEUROPE_CHARSET", 1250},
      {255, "OEM_CHARSET", 437},
  };
  return List;
}

std::string CharsetIdent(int Charset) {
  for (const TRtfCharset &C : RtfCharsets())
    if (C.Id == Charset)
      return C.Ident;
  return {};
}

int CharsetOfIdent(const std::string &Ident) {
  for (const TRtfCharset &C : RtfCharsets())
    if (Ident == C.Ident)
      return C.Id;
  return -1;
}

int CodePageOfCharset(int Charset) {
  for (const TRtfCharset &C : RtfCharsets())
    if (C.Id == Charset)
      return C.CodePage;
  return 0;
}

} // namespace zel::rtf
