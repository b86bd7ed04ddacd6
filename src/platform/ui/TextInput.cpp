/*
 * Helpers shared by editable texts for UTF-16 ranges in UTF-8 strings, built on utf16Length and
 * utf16Substr. A registry also gives views numeric ids, which serve as text notification objects.
 * notificationObject hands out the ids and viewOf turns them back into views while the view lives.
 */
#include "platform/ui/TextInput.h"

#include <cstdint>
#include <unordered_map>

#include "platform/foundation/Value.h"
#include "platform/ui/View.h"

namespace plat::text_input {

// Example: "abcd", range {1, 2}, replacement "X" gives "a" + "X" + "d" = "aXd". A range past the
// end is cut to the text.
std::string replace(const std::string& text, Range range, const std::string& replacement) {
    std::size_t total = utf16Length(text);
    std::size_t start = std::min(range.location, total);
    std::size_t end = std::min(range.end(), total);
    return utf16Substr(text, 0, start) + replacement + utf16Substr(text, end, total - end);
}

Range characterBefore(const std::string& text, std::size_t caret) {
    if (caret == 0) return {0, 0};
    // Example: "a" followed by a character outside the BMP, caret 3. The prefix of 2 units loses
    // the cut half pair and measures 1, which is under 2, so the range is {1, 2}.
    std::size_t before = utf16Length(utf16Substr(text, 0, caret - 1));
    // A surrogate pair ends at the caret when the unit before it is not a whole character.
    if (before < caret - 1) return {caret - 2, 2};
    return {caret - 1, 1};
}

Range characterAfter(const std::string& text, std::size_t caret) {
    const std::size_t total = utf16Length(text);
    if (caret >= total) return {total, 0};
    // Two units when the next character lies outside the BMP (a one-unit cut is no character).
    if (caret + 2 <= total && utf16Substr(text, caret, 1).empty()) return {caret, 2};
    return {caret, 1};
}

std::vector<std::string> characters(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length: under 0x80 is 1, 110xxxxx is 2, 1110xxxx is 3, 11110xxx
        // is 4. Any other byte, such as a stray continuation byte, becomes a string of its own.
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        n = std::min(n, text.size() - i);
        out.push_back(text.substr(i, n));
        i += n;
    }
    return out;
}

namespace {
struct Registry {
    std::unordered_map<const View*, std::uint64_t> ids;
    std::unordered_map<std::uint64_t, std::weak_ptr<View>> views;
    std::uint64_t next = 1;
};
Registry& registry() {
    static Registry r;
    return r;
}
}  // namespace

// An address already known keeps its id while the weak pointer still resolves to that same view.
// After the lookup, expired entries are swept, and a new id is taken from a counter that only
// grows, so an id is never given to two views.
Value notificationObject(View& view) {
    auto& r = registry();
    auto it = r.ids.find(&view);
    if (it != r.ids.end()) {
        auto live = r.views[it->second].lock();
        if (live.get() == &view) return Value(it->second);
        r.views.erase(it->second);  // an old view at the same address
        r.ids.erase(it);
    }
    for (auto v = r.views.begin(); v != r.views.end();) {
        if (v->second.expired()) {
            for (auto i = r.ids.begin(); i != r.ids.end(); ++i)
                if (i->second == v->first) {
                    r.ids.erase(i);
                    break;
                }
            v = r.views.erase(v);
        } else {
            ++v;
        }
    }
    std::uint64_t id = r.next++;
    r.ids[&view] = id;
    r.views[id] = view.weak_from_this();
    return Value(id);
}

std::shared_ptr<View> viewOf(const Notification& n) {
    // An object that is not an unsigned number, an unknown id, or a dead view all give null.
    if (!n.object.is_number_unsigned()) return nullptr;
    auto& r = registry();
    auto it = r.views.find(n.object.get<std::uint64_t>());
    return it == r.views.end() ? nullptr : it->second.lock();
}

}  // namespace plat::text_input
