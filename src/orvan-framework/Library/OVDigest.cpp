/*
 * Computes MD5 and SHA-1 digests through OpenSSL's EVP interface and formats them as lower-case
 * hex. The two algorithm handles are fetched once into a shared Algorithms object. Each public
 * call holds that object while hashing and hands its handle to digestHex.
 */
#include "orvan-framework/Library/OVDigest.h"

#include <memory>

#include <openssl/evp.h>

#include "platform/foundation/Services.h"

namespace {

// The digest algorithms, fetched from OpenSSL's providers once: an implicit fetch on every
// digest costs more than hashing a request's parameters.
struct Algorithms {
    EVP_MD* md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
    EVP_MD* sha1 = EVP_MD_fetch(nullptr, "SHA1", nullptr);
    Algorithms() = default;
    Algorithms(const Algorithms&) = delete;
    Algorithms& operator=(const Algorithms&) = delete;
    ~Algorithms() {
        EVP_MD_free(md5);
        EVP_MD_free(sha1);
    }
};

std::shared_ptr<Algorithms> algorithms() {
    return plat::Singleton<Algorithms>::instance([] { return std::make_shared<Algorithms>(); });
}

std::string digestHex(const EVP_MD* md, std::string_view bytes) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!md || !ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), bytes.data(), bytes.size()) != 1 ||
        EVP_DigestFinal_ex(ctx.get(), out, &length) != 1) {
        // Any failure, including a fetch that returned null, gives an empty text rather than a
        // partial digest.
        return {};
    }
    static const char* const hex = "0123456789abcdef";
    std::string text;
    text.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // High nibble first, so a byte 0xa7 becomes "a7"; MD5's 16 bytes give 32 characters and
        // SHA-1's 20 give 40.
        text += hex[out[i] >> 4];
        text += hex[out[i] & 0x0f];
    }
    return text;
}

}  // namespace

std::string md5Hex(std::string_view bytes) {
    // held keeps the Algorithms object, and with it the fetched handle, alive until the digest is
    // done.
    const auto held = algorithms();
    return digestHex(held->md5, bytes);
}

std::string sha1Hex(std::string_view bytes) {
    const auto held = algorithms();
    return digestHex(held->sha1, bytes);
}
