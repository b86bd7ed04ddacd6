#pragma once
// The request signature: SHA-1 over the salt, every parameter name followed by its value in
// ascending name order (file parts, named "__x_...", left out), and the salt again.
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

class Signature {
public:
    // 40 lower-case hexadecimal digits; the salt is TKApiSettings::signSalt().
    static std::string getSigature(const plat::Value& params);
    // SHA-1 of the text's UTF-8 bytes as 40 lower-case hexadecimal digits.
    static std::string sha1(const std::string& text);

    // The same over pairs given one by one, in ascending name order.
    class Text {
    public:
        Text();
        void add(std::string_view name, std::string_view value);
        std::string digest();

    private:
        std::string salt_, text_;
    };
};
