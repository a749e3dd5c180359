// Small text helpers over UTF-8 bytes, shared by the dataset and its users.
#pragma once

#include <string>
#include <string_view>

namespace zel::protocol {

// The first Max bytes of Text, shortened so that no UTF-8 sequence is split.
std::string_view CutUtf8(std::string_view Text, size_t Max);
// UTF-16LE bytes to UTF-8 (pairs joined; an odd last byte is dropped) and
// back (a broken UTF-8 sequence becomes U+FFFD).
std::string Utf16LeToUtf8(std::string_view Bytes);
std::string Utf8ToUtf16Le(std::string_view Text);

} // namespace zel::protocol
