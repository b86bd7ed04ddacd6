#pragma once
// Typed readers of decoded dictionaries, and small helpers on texts and data. Every server reply
// is read through the getters: they never throw, and a missing key, a JSON null or a value of the
// wrong kind gives the caller's default. Numbers and texts convert into each other, so "5" and 5
// read the same.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

// ---- Dictionary getters (a dictionary that is not an object gives every default) ----

// The dictionary (array) under the key, handed out by reference, never copied: a pointer into
// dict, else defaultValue (nullptr when none is given). It stays valid while dict lives and is
// not changed; a temporary dict is refused at compile time.
const plat::Value* dictionaryValueForKey(const plat::Value& dict, std::string_view key,
                                         const plat::Value* defaultValue = nullptr);
const plat::Value* arrayValueForKey(const plat::Value& dict, std::string_view key,
                                    const plat::Value* defaultValue = nullptr);
const plat::Value* dictionaryValueForKey(const plat::Value&& dict, std::string_view key,
                                         const plat::Value* defaultValue = nullptr) = delete;
const plat::Value* arrayValueForKey(const plat::Value&& dict, std::string_view key,
                                    const plat::Value* defaultValue = nullptr) = delete;

// operation 2: the text as stored; 1: trimmed then decodeUnicode (absent when that fails);
// anything else: trimmed. A number gives its "%@" text.
std::optional<std::string> stringValueForKey(const plat::Value& dict, std::string_view key,
                                             const std::optional<std::string>& defaultValue,
                                             std::int32_t operation);

std::int32_t intValueForKey(const plat::Value& dict, std::string_view key, std::int32_t defaultValue);
// The same reading of a value itself (a list element); null and other kinds give the default.
std::int32_t intValue(const plat::Value& value, std::int32_t defaultValue);
// Converted as a signed 64-bit value, handed out unsigned.
std::uint64_t longLongValueForKey(const plat::Value& dict, std::string_view key,
                                  std::uint64_t defaultValue);
double doubleValueForKey(const plat::Value& dict, std::string_view key, double defaultValue);
float floatValueForKey(const plat::Value& dict, std::string_view key, float defaultValue);
bool boolValueForKey(const plat::Value& dict, std::string_view key, bool defaultValue);

// Stores the value under the key; an absent value changes nothing (nothing stored or removed).
// A null dictionary becomes a dictionary; any other non-dictionary is left alone.
void safeSetValue(plat::Value& dict, const plat::Value& value, const std::string& key);
template <class T>
void safeSetValue(plat::Value& dict, const std::optional<T>& value, const std::string& key) {
    if (value) safeSetValue(dict, plat::Value(*value), key);
}

// ---- Conversions of texts, as the getters apply them ----

// Leading white space, a sign and the longest run of digits; the rest is ignored. A text that
// does not begin with a number gives 0. Out-of-range integers saturate.
std::int32_t textIntValue(const std::string& text);
std::int64_t textLongLongValue(const std::string& text);
double textDoubleValue(const std::string& text);
float textFloatValue(const std::string& text);
// True when, after white space, a sign and leading zeros, the next character is Y, T or 1-9.
bool textBoolValue(const std::string& text);

// ---- Texts ----

// Without leading and trailing white space and line breaks (Unicode's included).
std::string trim(const std::string& text);
// True for a code point that counts as white space or a line break.
bool isWhitespaceOrNewline(char32_t c);

// Backslash escapes decoded: \uXXXX (one to four hex digits, one UTF-16 unit each; pairs join),
// octal, \a \b \f \n \r \t \v \" \\; a literal backslash-r-backslash-n left after that becomes a
// line feed. Absent when the text cannot be decoded (a lone trailing backslash, "\u" without a
// hex digit).
std::optional<std::string> decodeUnicode(const std::string& text);

// One gzip member (deflate level 9) of the text's bytes up to the first zero byte; absent when
// there are none or compression fails.
std::optional<plat::Data> compressGZip(const std::string& text);

// 32 lower-case hex digits of the MD5 of the text's bytes up to the first zero byte.
std::string MD5(const std::string& text);

// ---- Data ----

// Inflates a gzip or zlib stream (the header is detected) and reads the bytes as UTF-8. Absent
// for empty data, any inflate error, truncated input or bytes that are not UTF-8.
std::optional<std::string> decompressGZip(const plat::Data& data);
