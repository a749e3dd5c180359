#include "platform/rtf/Utf8.h"

namespace zel::rtf {

std::string Utf8Of(uint32_t C) {
  if (C > 0x10FFFF || (C >= 0xD800 && C <= 0xDFFF))
    C = 0xFFFD;
  std::string S;
  if (C < 0x80) {
    S += static_cast<char>(C);
  } else if (C < 0x800) {
    S += static_cast<char>(0xC0 | (C >> 6));
    S += static_cast<char>(0x80 | (C & 0x3F));
  } else if (C < 0x10000) {
    S += static_cast<char>(0xE0 | (C >> 12));
    S += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
    S += static_cast<char>(0x80 | (C & 0x3F));
  } else {
    S += static_cast<char>(0xF0 | (C >> 18));
    S += static_cast<char>(0x80 | ((C >> 12) & 0x3F));
    S += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
    S += static_cast<char>(0x80 | (C & 0x3F));
  }
  return S;
}

std::vector<uint32_t> CodePointsOf(std::string_view S) {
  std::vector<uint32_t> Out;
  Out.reserve(S.size());
  size_t I = 0;
  while (I < S.size()) {
    const auto B = static_cast<unsigned char>(S[I]);
    int Len = 0;
    uint32_t C = 0;
    if (B < 0x80) {
      Out.push_back(B);
      ++I;
      continue;
    }
    if ((B & 0xE0) == 0xC0) {
      Len = 2;
      C = B & 0x1F;
    } else if ((B & 0xF0) == 0xE0) {
      Len = 3;
      C = B & 0x0F;
    } else if ((B & 0xF8) == 0xF0) {
      Len = 4;
      C = B & 0x07;
    }
    bool Ok = Len > 0 && I + static_cast<size_t>(Len) <= S.size();
    for (int K = 1; Ok && K < Len; ++K) {
      const auto N = static_cast<unsigned char>(S[I + static_cast<size_t>(K)]);
      Ok = (N & 0xC0) == 0x80;
      C = (C << 6) | (N & 0x3F);
    }
    const uint32_t Min = Len == 2 ? 0x80 : Len == 3 ? 0x800 : 0x10000;
    if (!Ok || C < Min || C > 0x10FFFF || (C >= 0xD800 && C <= 0xDFFF)) {
      Out.push_back(0xFFFD);
      ++I;
      continue;
    }
    Out.push_back(C);
    I += static_cast<size_t>(Len);
  }
  return Out;
}

} // namespace zel::rtf
