/*
 * Overloads of a prefix test that each turn their prefix into a std::string and pass it to the
 * first one, answering false for a null pointer, an absent optional, a non-string value or an
 * empty prefix.
 */
#include "orvan-framework/Library/TKAddress.h"

bool safeHasPrefix(const std::string& text, const std::string& prefix) {
    // A prefix longer than the text is compared against the whole text, so it gives no match.
    return !prefix.empty() && text.compare(0, prefix.size(), prefix) == 0;
}

bool safeHasPrefix(const std::string& text, const char* prefix) {
    return prefix != nullptr && safeHasPrefix(text, std::string(prefix));
}

bool safeHasPrefix(const std::string& text, const std::optional<std::string>& prefix) {
    return prefix && safeHasPrefix(text, *prefix);
}

bool safeHasPrefix(const std::string& text, const plat::Value& prefix) {
    return prefix.is_string() && safeHasPrefix(text, prefix.get_ref<const std::string&>());
}
