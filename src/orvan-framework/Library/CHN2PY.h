#pragma once
// Chinese texts in pinyin (toneless ASCII letters), for sorting names and for their initials.
#include <string>

class CHN2PY {
public:
    // Upper-cased first pinyin letter of each character of the trimmed text; "?" when nothing
    // results.
    static std::string firstCharOfString(const std::string& text);
    // Full pinyin of the text ("bei jing"); firstCharOfString() of the text when that is empty.
    static std::string pinyinFromChiniseString(const std::string& text);
};
