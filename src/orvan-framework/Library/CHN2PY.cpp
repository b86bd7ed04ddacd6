/*
 * Converts Chinese text to toneless ASCII pinyin with a single ICU transliterator ("Han-Latin;
 * Latin-ASCII"). The transliterator is built on first use and shared by both public methods, which
 * use it only while holding converterLock(). firstCharOfString() transliterates one code point at
 * a time and keeps the upper-cased first letter of each result. pinyinFromChiniseString()
 * transliterates the whole text in one pass and falls back to the initials when that yields
 * nothing.
 */
#include "orvan-framework/Library/CHN2PY.h"

#include <memory>
#include <mutex>

#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "orvan-framework/Library/OVExtension.h"

namespace {

// Building the transliterator is costly; one is kept for the process. Its use is not
// thread-safe, hence the lock.
std::mutex& converterLock() {
    static std::mutex lock;
    return lock;
}

icu::Transliterator* converter() {
    static std::unique_ptr<icu::Transliterator> instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> t(
            icu::Transliterator::createInstance("Han-Latin; Latin-ASCII", UTRANS_FORWARD, status));
        // If creation fails, the pointer stays null and transliterate() hands text back unchanged.
        // The static initializer runs once, so a failure is never retried.
        if (U_FAILURE(status)) t.reset();
        return t;
    }();
    return instance.get();
}

// Caller holds the lock.
icu::UnicodeString transliterate(icu::UnicodeString text) {
    if (auto* t = converter()) t->transliterate(text);
    return text;
}

}  // namespace

std::string CHN2PY::firstCharOfString(const std::string& text) {
    icu::UnicodeString source = icu::UnicodeString::fromUTF8(trim(text));
    icu::UnicodeString initials;
    {
        std::lock_guard<std::mutex> guard(converterLock());
        for (int32_t i = 0; i < source.length();) {
            UChar32 c = source.char32At(i);
            // Advancing by the UTF-16 length of the code point reads a surrogate pair as one
            // character.
            i += U16_LENGTH(c);
            icu::UnicodeString pinyin = transliterate(icu::UnicodeString(c));
            // A character that transliterates to nothing adds no initial. For example, "北京" gives
            // "bei" and "jing", so the result is "BJ".
            if (pinyin.isEmpty()) continue;
            initials.append(u_toupper(pinyin.char32At(0)));
        }
    }
    std::string result;
    initials.toUTF8String(result);
    // Empty or all-whitespace input gives "?".
    return result.empty() ? "?" : result;
}

std::string CHN2PY::pinyinFromChiniseString(const std::string& text) {
    icu::UnicodeString pinyin;
    {
        std::lock_guard<std::mutex> guard(converterLock());
        pinyin = transliterate(icu::UnicodeString::fromUTF8(text));
    }
    std::string result;
    pinyin.toUTF8String(result);
    // The guard's scope ends before this call because firstCharOfString() takes the same
    // non-recursive mutex itself.
    if (result.empty()) return firstCharOfString(text);
    return result;
}
