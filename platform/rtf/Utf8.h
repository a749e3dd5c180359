// UTF-8 helpers of the RTF codec. Thread rule: safe from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zel::rtf {

// The UTF-8 bytes of one code point (U+FFFD for one that is none).
std::string Utf8Of(uint32_t CodePoint);

// The code points of UTF-8 text; a byte that starts no valid sequence gives
// U+FFFD and the decoding goes on after it.
std::vector<uint32_t> CodePointsOf(std::string_view Utf8);

} // namespace zel::rtf
