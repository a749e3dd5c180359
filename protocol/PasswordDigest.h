// Password digests of users (the PSWD column of RESOURCES).
//
// Two stored forms exist. The legacy form is Bob Jenkins' lookup2 hash of
// the password's bytes with initial value 0, made non-negative, as decimal
// text ("1447094341"); databases are created with it and older clients wrote
// it. The current form is a salted PBKDF2-SHA256 digest,
// "pbkdf2-sha256$<iterations>$<salt hex>$<key hex>"; a password that matches
// a legacy digest should be stored again in the current form.
//
// Free functions without shared state: safe from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zel::protocol {

enum class TDigestKind {
  dkUnknown, // empty or not a digest of either form
  dkLookup2, // decimal text of a 32-bit integer
  dkPbkdf2,  // the salted PBKDF2-SHA256 form
};

inline constexpr std::string_view Pbkdf2Prefix = "pbkdf2-sha256$";
inline constexpr std::uint32_t Pbkdf2DefaultIterations = 600000;
// A stored digest asking for more is refused rather than run.
inline constexpr std::uint32_t Pbkdf2MaxIterations = 10000000;
inline constexpr std::size_t Pbkdf2SaltBytes = 16;
inline constexpr std::size_t Pbkdf2KeyBytes = 32;

// Returns the lookup2 hash of Text (initial value 0) as a signed 32-bit value
// made non-negative by negation; -2147483648 stays as it is. The empty text
// hashes the 4-byte key of the integer 0 without its length.
std::int32_t Lookup2Hash(std::string_view Text);

// Returns Lookup2Hash(Text) as decimal text: the legacy stored form, also
// the per-server-and-user settings key of the desktop client.
std::string Lookup2Digest(std::string_view Text);

// Returns the PBKDF2 form of Password with a fresh random salt and the
// default iterations. Throws std::runtime_error when the random source fails.
std::string Pbkdf2Digest(std::string_view Password);

// Returns the PBKDF2 form with the given salt bytes and iterations (1 up to
// Pbkdf2MaxIterations); throws std::invalid_argument for an empty salt or an
// iteration count out of range, std::runtime_error when OpenSSL fails.
std::string Pbkdf2Digest(std::string_view Password, std::string_view Salt,
                         std::uint32_t Iterations);

// Returns which form Stored has; a malformed PBKDF2 text is dkUnknown.
TDigestKind DigestKind(std::string_view Stored);

// Returns true when Password matches Stored in either form; false for a
// mismatch and for a Stored of unknown form. The PBKDF2 keys are compared in
// constant time.
bool VerifyPassword(std::string_view Password, std::string_view Stored);

// Returns true when Stored is in the legacy form, which a good login
// rewrites with Pbkdf2Digest.
bool DigestNeedsRewrite(std::string_view Stored);

} // namespace zel::protocol
