#include "protocol/PasswordDigest.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <charconv>
#include <limits>
#include <optional>
#include <stdexcept>

namespace zel::protocol {

namespace {

constexpr std::uint32_t GoldenRatio = 0x9E3779B9u;

void Mix(std::uint32_t &a, std::uint32_t &b, std::uint32_t &c) {
  a -= b;
  a -= c;
  a ^= c >> 13;
  b -= c;
  b -= a;
  b ^= a << 8;
  c -= a;
  c -= b;
  c ^= b >> 13;
  a -= b;
  a -= c;
  a ^= c >> 12;
  b -= c;
  b -= a;
  b ^= a << 16;
  c -= a;
  c -= b;
  c ^= b >> 5;
  a -= b;
  a -= c;
  a ^= c >> 3;
  b -= c;
  b -= a;
  b ^= a << 10;
  c -= a;
  c -= b;
  c ^= b >> 15;
}

std::uint32_t Word(const unsigned char *p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

std::string ToHex(const unsigned char *Data, std::size_t Size) {
  static const char Digits[] = "0123456789abcdef";
  std::string Out;
  Out.reserve(Size * 2);
  for (std::size_t i = 0; i < Size; ++i) {
    Out.push_back(Digits[Data[i] >> 4]);
    Out.push_back(Digits[Data[i] & 15]);
  }
  return Out;
}

int HexValue(char Ch) {
  if (Ch >= '0' && Ch <= '9')
    return Ch - '0';
  if (Ch >= 'a' && Ch <= 'f')
    return Ch - 'a' + 10;
  return -1; // upper case is not written, so not accepted either
}

std::optional<std::string> FromHex(std::string_view Text) {
  if (Text.empty() || Text.size() % 2 != 0)
    return std::nullopt;
  std::string Out;
  Out.reserve(Text.size() / 2);
  for (std::size_t i = 0; i < Text.size(); i += 2) {
    const int Hi = HexValue(Text[i]), Lo = HexValue(Text[i + 1]);
    if (Hi < 0 || Lo < 0)
      return std::nullopt;
    Out.push_back(char(Hi << 4 | Lo));
  }
  return Out;
}

struct TPbkdf2Parts {
  std::uint32_t Iterations = 0;
  std::string Salt;
  std::string Key;
};

// Splits "pbkdf2-sha256$<iterations>$<salt hex>$<key hex>"; nullopt when any
// part is malformed or out of range.
std::optional<TPbkdf2Parts> ParsePbkdf2(std::string_view Stored) {
  if (Stored.substr(0, Pbkdf2Prefix.size()) != Pbkdf2Prefix)
    return std::nullopt;
  Stored.remove_prefix(Pbkdf2Prefix.size());
  const auto D1 = Stored.find('$');
  if (D1 == std::string_view::npos)
    return std::nullopt;
  const auto D2 = Stored.find('$', D1 + 1);
  if (D2 == std::string_view::npos)
    return std::nullopt;
  const std::string_view Iter = Stored.substr(0, D1);
  TPbkdf2Parts Parts;
  if (Iter.empty() || Iter.size() > 8 || Iter[0] == '0')
    return std::nullopt;
  const auto [End, Ec] = std::from_chars(Iter.data(), Iter.data() + Iter.size(), Parts.Iterations);
  if (Ec != std::errc() || End != Iter.data() + Iter.size())
    return std::nullopt;
  if (Parts.Iterations < 1 || Parts.Iterations > Pbkdf2MaxIterations)
    return std::nullopt;
  auto Salt = FromHex(Stored.substr(D1 + 1, D2 - D1 - 1));
  auto Key = FromHex(Stored.substr(D2 + 1));
  if (!Salt || !Key || Key->size() != Pbkdf2KeyBytes)
    return std::nullopt;
  Parts.Salt = std::move(*Salt);
  Parts.Key = std::move(*Key);
  return Parts;
}

std::string DeriveKey(std::string_view Password, std::string_view Salt, std::uint32_t Iterations) {
  std::string Key(Pbkdf2KeyBytes, '\0');
  if (PKCS5_PBKDF2_HMAC(Password.data(), int(Password.size()),
                        reinterpret_cast<const unsigned char *>(Salt.data()), int(Salt.size()),
                        int(Iterations), EVP_sha256(), int(Key.size()),
                        reinterpret_cast<unsigned char *>(Key.data())) != 1)
    throw std::runtime_error("PBKDF2 derivation failed");
  return Key;
}

// The legacy form: optional "-", then decimal digits of a 32-bit value.
std::optional<std::int32_t> ParseLookup2(std::string_view Stored) {
  if (Stored.empty() || Stored.size() > 11)
    return std::nullopt;
  std::int32_t Value = 0;
  const auto [End, Ec] = std::from_chars(Stored.data(), Stored.data() + Stored.size(), Value);
  if (Ec != std::errc() || End != Stored.data() + Stored.size())
    return std::nullopt;
  return Value;
}

} // namespace

std::int32_t Lookup2Hash(std::string_view Text) {
  std::uint32_t a = GoldenRatio, b = GoldenRatio, c = 0;
  if (Text.empty()) {
    // The 4-byte key of the integer 0: nothing added, no length.
    Mix(a, b, c);
  } else {
    const auto *k = reinterpret_cast<const unsigned char *>(Text.data());
    std::size_t Left = Text.size();
    while (Left >= 12) {
      a += Word(k);
      b += Word(k + 4);
      c += Word(k + 8);
      Mix(a, b, c);
      k += 12;
      Left -= 12;
    }
    c += std::uint32_t(Text.size());
    switch (Left) { // each case falls through to the next
    case 11: c += std::uint32_t(k[10]) << 24; [[fallthrough]];
    case 10: c += std::uint32_t(k[9]) << 16; [[fallthrough]];
    case 9: c += std::uint32_t(k[8]) << 8; [[fallthrough]];
    case 8: b += std::uint32_t(k[7]) << 24; [[fallthrough]];
    case 7: b += std::uint32_t(k[6]) << 16; [[fallthrough]];
    case 6: b += std::uint32_t(k[5]) << 8; [[fallthrough]];
    case 5: b += k[4]; [[fallthrough]];
    case 4: a += std::uint32_t(k[3]) << 24; [[fallthrough]];
    case 3: a += std::uint32_t(k[2]) << 16; [[fallthrough]];
    case 2: a += std::uint32_t(k[1]) << 8; [[fallthrough]];
    case 1: a += k[0]; break;
    default: break;
    }
    Mix(a, b, c);
  }
  const auto Signed = static_cast<std::int32_t>(c);
  if (Signed < 0 && Signed != std::numeric_limits<std::int32_t>::min())
    return -Signed;
  return Signed;
}

std::string Lookup2Digest(std::string_view Text) { return std::to_string(Lookup2Hash(Text)); }

std::string Pbkdf2Digest(std::string_view Password) {
  unsigned char Salt[Pbkdf2SaltBytes];
  if (RAND_bytes(Salt, int(sizeof Salt)) != 1)
    throw std::runtime_error("no random bytes for a password salt");
  return Pbkdf2Digest(Password, std::string_view(reinterpret_cast<const char *>(Salt), sizeof Salt),
                      Pbkdf2DefaultIterations);
}

std::string Pbkdf2Digest(std::string_view Password, std::string_view Salt,
                         std::uint32_t Iterations) {
  if (Salt.empty())
    throw std::invalid_argument("empty password salt");
  if (Iterations < 1 || Iterations > Pbkdf2MaxIterations)
    throw std::invalid_argument("PBKDF2 iteration count out of range");
  const std::string Key = DeriveKey(Password, Salt, Iterations);
  return std::string(Pbkdf2Prefix) + std::to_string(Iterations) + "$" +
         ToHex(reinterpret_cast<const unsigned char *>(Salt.data()), Salt.size()) + "$" +
         ToHex(reinterpret_cast<const unsigned char *>(Key.data()), Key.size());
}

TDigestKind DigestKind(std::string_view Stored) {
  if (ParseLookup2(Stored))
    return TDigestKind::dkLookup2;
  if (ParsePbkdf2(Stored))
    return TDigestKind::dkPbkdf2;
  return TDigestKind::dkUnknown;
}

bool VerifyPassword(std::string_view Password, std::string_view Stored) {
  if (const auto Legacy = ParseLookup2(Stored))
    return *Legacy == Lookup2Hash(Password);
  const auto Parts = ParsePbkdf2(Stored);
  if (!Parts)
    return false;
  const std::string Key = DeriveKey(Password, Parts->Salt, Parts->Iterations);
  return CRYPTO_memcmp(Key.data(), Parts->Key.data(), Key.size()) == 0;
}

bool DigestNeedsRewrite(std::string_view Stored) {
  return DigestKind(Stored) == TDigestKind::dkLookup2;
}

} // namespace zel::protocol
