#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Randomness and digests for tokens and codes, all from OpenSSL's CSPRNG.
namespace servercrypto
{

// Hex text of `bytes` random bytes (a 32-byte session token is 64 hex characters).
std::string randomHex(std::size_t bytes);
// `count` decimal digits, each uniform (rejection sampling, no modulo bias).
std::string randomDigits(std::size_t count);
// `count` characters from an alphabet without look-alikes (no 0/O, 1/I).
std::string randomCode(std::size_t count);
// Lower-case hex SHA-256 of the text.
std::string sha256Hex(std::string_view text);

} // namespace servercrypto
