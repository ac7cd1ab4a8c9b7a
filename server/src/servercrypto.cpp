/*
 * Turns OpenSSL random bytes and SHA-256 digests into printable text. The public functions are
 * thin wrappers over the file-local helpers, and a failure in OpenSSL surfaces as an exception,
 * never as weak or empty output.
 */
#include "servercrypto.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <stdexcept>
#include <vector>

namespace servercrypto
{

namespace
{

std::vector<unsigned char> randomBytes(std::size_t n)
{
    std::vector<unsigned char> bytes(n);
    if (RAND_bytes(bytes.data(), int(n)) != 1) {
        throw std::runtime_error("no random bytes");
    }
    return bytes;
}

std::string hex(const unsigned char *data, std::size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 0xF];
    }
    return out;
}

// The alphabet must hold between 1 and 256 characters. With ten digits the limit is 250: bytes 250
// to 255 would favour 0 to 5, so they are dropped. With the 32 characters of randomCode the limit
// is 256 and no byte is lost.
std::string randomFromAlphabet(std::size_t count, std::string_view alphabet)
{
    // Accept only bytes below the largest multiple of the alphabet size, so every character is
    // equally likely.
    const unsigned limit = 256 - (256 % unsigned(alphabet.size()));
    std::string out;
    while (out.size() < count) {
        // Twice the needed bytes are drawn so that one round usually suffices despite rejected
        // ones.
        for (const unsigned char b : randomBytes(count * 2)) {
            if (b < limit && out.size() < count) {
                out += alphabet[b % alphabet.size()];
            }
        }
    }
    return out;
}

} // namespace

std::string randomHex(std::size_t bytes)
{
    const auto data = randomBytes(bytes);
    return hex(data.data(), data.size());
}

std::string randomDigits(std::size_t count)
{
    return randomFromAlphabet(count, "0123456789");
}

std::string randomCode(std::size_t count)
{
    return randomFromAlphabet(count, "ABCDEFGHJKLMNPQRSTUVWXYZ23456789");
}

std::string sha256Hex(std::string_view text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("sha256 failed");
    }
    return hex(digest, length);
}

} // namespace servercrypto
