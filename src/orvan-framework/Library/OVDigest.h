#pragma once
// Message digests as lower-case hexadecimal ("%02x" per byte), over OpenSSL's EVP interface.
// MD5 serves the text helper; SHA-1 serves the request signature.
#include <string>
#include <string_view>

std::string md5Hex(std::string_view bytes);
std::string sha1Hex(std::string_view bytes);
