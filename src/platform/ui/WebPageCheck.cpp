/*
 * Screens a page before it is built: precheck scans the raw text for tags in one pass, keeping an
 * approximate stack of open elements in OpenElements so each start or end tag costs constant time,
 * and checkTree parses the page with gumbo inside an Arena that caps the parser's memory, then
 * walks the tree to count elements, depth, table nesting and text pieces. The text pieces are
 * counted with splitAtLineBreaks, the same line-break cutting the page engine uses. Each check
 * answers the first bound passed, as a sentence, or an empty string.
 */
#include "platform/ui/WebPageCheck.h"

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <gumbo.h>
#include <unicode/ubrk.h>
#include <unicode/ustring.h>

namespace plat::webcheck {
namespace {

std::string lowerTagName(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

bool isOneOf(const std::string& name, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Elements an end tag of an ordinary element does not close through.
const std::unordered_set<std::string>& specialElements() {
    static const std::unordered_set<std::string> names = {
        "address", "applet", "area", "article", "aside", "base", "basefont", "bgsound", "blockquote", "body", "br",
        "button", "caption", "center", "col", "colgroup", "dd", "details", "dir", "div", "dl", "dt", "embed",
        "fieldset", "figcaption", "figure", "footer", "form", "frame", "frameset", "h1", "h2", "h3", "h4", "h5",
        "h6", "head", "header", "hgroup", "hr", "html", "iframe", "img", "input", "keygen", "li", "link", "listing",
        "main", "marquee", "menu", "meta", "nav", "noembed", "noframes", "noscript", "object", "ol", "p", "param",
        "plaintext", "pre", "script", "section", "select", "source", "style", "summary", "table", "tbody", "td",
        "template", "textarea", "tfoot", "th", "thead", "title", "tr", "track", "ul", "wbr", "xmp"};
    return names;
}

// Elements that bound the scope an end tag looks in.
bool isBarrier(const std::string& n) {
    return isOneOf(n, {"applet", "caption", "html", "table", "td", "th", "marquee", "object", "template"});
}

// Void elements never stay open, so precheck skips them as it skips self-closed tags.
bool isVoid(const std::string& n) {
    return isOneOf(n, {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "param", "source",
                       "track", "wbr", "keygen", "basefont", "bgsound", "frame"});
}

// The content of these is not scanned for tags: precheck jumps straight to the element's own end
// tag.
bool isRawText(const std::string& n) {
    return isOneOf(n, {"script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes", "plaintext"});
}

// Start tags that close an open paragraph.
bool closesParagraph(const std::string& n) {
    return isOneOf(n, {"address", "article", "aside", "blockquote", "center", "details", "dialog", "dir", "div",
                       "dl", "fieldset", "figcaption", "figure", "footer", "header", "hgroup", "main", "menu", "nav",
                       "ol", "p", "section", "summary", "ul", "h1", "h2", "h3", "h4", "h5", "h6", "pre", "listing",
                       "form", "table", "hr", "xmp"});
}

// The open elements as the parser would keep them, roughly, with every lookup in constant time:
// positions per name, and the positions of the kinds of element that stop a closing tag.
class OpenElements {
public:
    int depth() const { return static_cast<int>(stack_.size()); }

    // Records the element at the next position. It also goes onto each kind stack it belongs to,
    // so positions on every stack grow from bottom to top.
    void push(const std::string& name) {
        int id = idOf(name);
        int at = depth();
        stack_.push_back(id);
        where_[id].push_back(at);
        if (specialElements().count(name)) {
            specials_.push_back(at);
            if (!isOneOf(name, {"address", "div", "p"})) listStops_.push_back(at);
        }
        if (isBarrier(name)) barriers_.push_back(at);
        if (name == "table") tables_.push_back(at);
    }

    // The position of the innermost open element of this name, or -1.
    int find(const std::string& name) const {
        auto it = ids_.find(name);
        if (it == ids_.end() || where_[it->second].empty()) return -1;
        return where_[it->second].back();
    }

    // Pops every element at position at or deeper. A kind stack loses its back only when that back
    // is the popped position; since positions only grow upward, that keeps each kind stack equal
    // to the open elements of its kind.
    void popTo(int at) {
        while (depth() > at) {
            int top = depth() - 1;
            where_[stack_.back()].pop_back();
            for (auto* kind : {&specials_, &listStops_, &barriers_, &tables_})
                if (!kind->empty() && kind->back() == top) kind->pop_back();
            stack_.pop_back();
        }
    }

    // The back of a kind stack is its deepest position, so one comparison tells whether any
    // element of that kind is open inside position at.
    static bool above(const std::vector<int>& kind, int at) { return !kind.empty() && kind.back() > at; }
    bool specialAbove(int at) const { return above(specials_, at); }
    bool listStopAbove(int at) const { return above(listStops_, at); }
    bool barrierAbove(int at) const { return above(barriers_, at); }
    bool tableAbove(int at) const { return above(tables_, at); }
    int innermostTable() const { return tables_.empty() ? -1 : tables_.back(); }
    bool topIs(const std::string& name) const { return !stack_.empty() && find(name) == depth() - 1; }

private:
    // Gives each distinct name a fixed id on first sight, with an empty position list in where_.
    int idOf(const std::string& name) {
        auto [it, added] = ids_.emplace(name, static_cast<int>(where_.size()));
        if (added) where_.emplace_back();
        return it->second;
    }

    // Ids of the open elements, outermost first; where_ holds the open positions of each id,
    // innermost last.
    std::vector<int> stack_;
    std::unordered_map<std::string, int> ids_;
    std::vector<std::vector<int>> where_;
    std::vector<int> specials_, listStops_, barriers_, tables_;
};

// Pops to the innermost open element of the name unless something between blocks it. Stack body(1)
// b(2) div(3) with </b>: b is not special, div at 3 is special and above 2, so nothing is popped.
// Table parts are blocked only by a deeper table, special names only by a barrier.
void closeTag(OpenElements& open, const std::string& name) {
    int at = open.find(name);
    if (at < 0) return;
    bool blocked;
    if (isOneOf(name, {"table", "tbody", "thead", "tfoot", "tr"}))
        blocked = open.tableAbove(at);
    else if (specialElements().count(name))
        blocked = open.barrierAbove(at);
    else
        blocked = open.specialAbove(at);
    if (!blocked) open.popTo(at);
}

// Applies the implied closings a start tag causes, then opens it.
void openTag(OpenElements& open, const std::string& name) {
    if (closesParagraph(name)) {
        int p = open.find("p");
        if (p >= 0 && !open.barrierAbove(p)) open.popTo(p);
    }
    if (isOneOf(name, {"li", "dd", "dt"})) {
        // A new li closes an open li, and dd or dt close the innermost dd or dt, unless a special
        // element other than address, div or p lies inside it.
        int at = name == "li" ? open.find("li") : std::max(open.find("dd"), open.find("dt"));
        if (at >= 0 && !open.listStopAbove(at)) open.popTo(at);
    } else if (isOneOf(name, {"td", "th", "tr"})) {
        int at = std::max(open.find("td"), open.find("th"));
        if (name == "tr") at = std::max(at, open.find("tr"));
        // Only a cell or row deeper than the innermost table is closed, so a cell of a nested
        // table does not close one of the outer table; with nothing open both sides are -1 and
        // nothing is popped.
        if (at > open.innermostTable()) open.popTo(at);
    } else if (name == "option" && open.topIs("option")) {
        open.popTo(open.depth() - 1);
    }
    open.push(name);
}

// The parser's memory: every block is linked in a list, so a parse stopped past its budget is
// freed without the parser's help (and a parsed tree without its recursive teardown).
struct Arena {
    struct Block {
        Block* prev;
        Block* next;
        std::size_t size;
        std::size_t unused;  // keeps what follows aligned to 16 bytes
    };
    // Sentinel of a circular doubly linked list of every live block; empty when it points to
    // itself.
    Block list{&list, &list, 0, 0};
    std::size_t used = 0, peak = 0, budget = 0;
    std::jmp_buf* escape = nullptr;

    ~Arena() {
        for (Block* b = list.next; b != &list;) {
            Block* next = b->next;
            std::free(b);
            b = next;
        }
    }

    static void* allocate(void* userdata, std::size_t size) {
        auto* a = static_cast<Arena*>(userdata);
        // A request past what is left of the budget, or a failed malloc, jumps back to parseWithin
        // instead of returning null.
        Block* b = size <= a->budget - a->used ? static_cast<Block*>(std::malloc(sizeof(Block) + size)) : nullptr;
        if (!b) std::longjmp(*a->escape, 1);  // only C frames of the parser lie between
        b->size = size;
        b->prev = &a->list;
        b->next = a->list.next;
        a->list.next->prev = b;
        a->list.next = b;
        a->used += size;
        a->peak = std::max(a->peak, a->used);
        return b + 1;
    }

    static void release(void* userdata, void* p) {
        if (!p) return;
        auto* a = static_cast<Arena*>(userdata);
        // Each pointer handed out sits just past its header, so the header is one Block back.
        Block* b = static_cast<Block*>(p) - 1;
        b->prev->next = b->next;
        b->next->prev = b->prev;
        a->used -= b->size;
        std::free(b);
    }
};

GumboOutput* parseWithin(Arena& arena, const std::string& html) {
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = &Arena::allocate;
    options.deallocator = &Arena::release;
    options.userdata = &arena;
    options.max_errors = Limits::kMaxParseErrors;
    std::jmp_buf escape;
    arena.escape = &escape;
    // After a jump out of the parser, nullptr is answered; the blocks it left are freed by the
    // Arena's destructor.
    if (setjmp(escape) != 0) return nullptr;
    return gumbo_parse_with_options(&options, html.data(), html.size());
}

// What the page engine makes of a text, cut as it cuts it (WebPage's split_text): one piece
// per space, and one per run between two places the Unicode rules allow a line to break.
int textPieces(const char* text) {
    // Counts the pieces a text node becomes.
    int pieces = 0;
    int32_t units = 0;
    if (!splitAtLineBreaks(text, [&](std::u16string_view, int32_t, int32_t, bool) { ++pieces; }, &units))
        return units;  // at most one piece per unit
    return pieces;
}

}  // namespace

bool splitAtLineBreaks(const char* text,
                       const std::function<void(std::u16string_view, int32_t, int32_t, bool)>& piece,
                       int32_t* unitCount) {
    struct Breaks {
        UBreakIterator* it = nullptr;
        ~Breaks() {
            if (it) ubrk_close(it);
        }
    };
    // One line-break iterator per thread, opened on first use and reused for every text.
    static thread_local Breaks breaks;
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    // Measures the UTF-16 length first; that length is reported even when the conversion fails.
    u_strFromUTF8(nullptr, 0, &length, text, -1, &status);
    if (unitCount) *unitCount = length;
    status = U_ZERO_ERROR;
    std::vector<UChar> units(static_cast<std::size_t>(length) + 1);
    u_strFromUTF8(units.data(), length + 1, &length, text, -1, &status);
    // The iterator is opened for the "zh" locale.
    if (U_SUCCESS(status) && !breaks.it) breaks.it = ubrk_open(UBRK_LINE, "zh", nullptr, 0, &status);
    if (U_SUCCESS(status)) ubrk_setText(breaks.it, units.data(), length, &status);
    if (U_FAILURE(status)) return false;
    const std::u16string_view view(reinterpret_cast<const char16_t*>(units.data()), static_cast<std::size_t>(length));
    auto isSpace = [](UChar c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
    int32_t start = ubrk_first(breaks.it);
    // Each span between two break positions is one run. "ab  c" gives the runs "ab  " and "c": the
    // word "ab" and one piece per space, then "c", four pieces in all.
    for (int32_t end = ubrk_next(breaks.it); end != UBRK_DONE; start = end, end = ubrk_next(breaks.it)) {
        int32_t wordEnd = end;
        while (wordEnd > start && isSpace(units[static_cast<std::size_t>(wordEnd - 1)])) --wordEnd;
        if (wordEnd > start) piece(view, start, wordEnd, false);
        for (int32_t k = wordEnd; k < end; ++k) piece(view, k, k + 1, true);
    }
    static const UChar nothing[1] = {0};
    ubrk_setText(breaks.it, nothing, 0, &status);  // no pointer into the text is kept
    return true;
}

// Scans tags left to right; a page that ends inside a comment or raw text element stops the scan
// and passes.
std::string precheck(const std::string& html) {
    OpenElements open;
    int starts = 0, ends = 0, deepest = 0;
    std::size_t i = 0;
    const std::size_t n = html.size();
    while ((i = html.find('<', i)) != std::string::npos) {
        if (html.compare(i, 4, "<!--") == 0) {
            std::size_t end = html.find("-->", i + 4);
            // An unclosed comment runs to the end of the page, so nothing after it is looked at.
            if (end == std::string::npos) break;
            i = end + 3;
            continue;
        }
        bool closing = i + 1 < n && html[i + 1] == '/';
        std::size_t p = i + (closing ? 2 : 1);
        std::size_t nameStart = p;
        while (p < n && (std::isalnum(static_cast<unsigned char>(html[p])) || html[p] == '!' || html[p] == '-')) ++p;
        if (p == nameStart) {
            ++i;
            continue;
        }
        // Names are cut at 64 characters before being lowered.
        std::string name = lowerTagName(std::string_view(html).substr(nameStart, std::min<std::size_t>(p - nameStart, 64)));
        // The end of the tag, past quoted attribute values.
        char quote = 0;
        while (p < n && (quote || html[p] != '>')) {
            if (quote && html[p] == quote) quote = 0;
            else if (!quote && (html[p] == '"' || html[p] == '\'')) quote = html[p];
            ++p;
        }
        // "<br/>" counts as self-closed: the character before '>' is '/'.
        bool selfClosed = p > 0 && p < n && html[p - 1] == '/';
        i = p < n ? p + 1 : n;
        if (closing) {
            if (++ends > Limits::kMaxElements) return "the page has more than " + std::to_string(Limits::kMaxElements) + " end tags";
            closeTag(open, name);
            continue;
        }
        // Declarations are neither counted nor opened.
        if (name[0] == '!') continue;
        if (++starts > Limits::kMaxElements)
            return "the page has more than " + std::to_string(Limits::kMaxElements) + " elements";
        if (isRawText(name)) {
            // Up to the element's own end tag, whatever its case.
            std::size_t end = i;
            while ((end = html.find("</", end)) != std::string::npos) {
                if (lowerTagName(std::string_view(html).substr(end + 2, name.size())) == name) break;
                end += 2;
            }
            if (end == std::string::npos) break;
            // The end tag is read next as a closing tag: it counts toward ends but closes nothing,
            // since a raw text element is never pushed.
            i = end;
            continue;
        }
        if (isVoid(name) || selfClosed) continue;
        openTag(open, name);
        deepest = std::max(deepest, open.depth());
        // The estimate may be off by what the parser adds (table sections, reopened formatting);
        // the real tree is measured after parsing.
        if (deepest > 4 * Limits::kMaxDepth) return "the page nests its elements too deeply";
    }
    return {};
}

// Fills *shape, when given, with the counts reached so far, so a refused page still shows what it
// passed.
std::string checkTree(const std::string& html, TreeShape* shape) {
    TreeShape local;
    TreeShape& s = shape ? *shape : local;
    s = {};
    Arena arena;
    arena.budget = Limits::kMaxParseBytes;
    GumboOutput* output = parseWithin(arena, html);
    // Recorded before the check so a parse over budget still reports how much it took.
    s.parseBytes = arena.peak;
    if (!output) return "the page needs more than " + std::to_string(Limits::kMaxParseBytes >> 20) + " MiB to parse";
    s.errors = static_cast<int>(output->errors.length);
    // The parser stops recording at kMaxParseErrors, so reaching that count means at least that
    // many; with 5000 it reads "more than 4999".
    if (s.errors >= Limits::kMaxParseErrors)
        return "the page has more than " + std::to_string(Limits::kMaxParseErrors - 1) + " errors";

    // Depth first with an explicit stack: the element, its depth and the tables around it.
    struct Item {
        const GumboNode* node;
        int depth;
        int tables;
    };
    // The root counts as depth 1 and, unless it is a table, as no table.
    std::vector<Item> todo{{output->root, 1, 0}};
    while (!todo.empty()) {
        Item item = todo.back();
        todo.pop_back();
        const GumboNode* node = item.node;
        // Text nodes add pieces and have no children.
        if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE || node->type == GUMBO_NODE_CDATA) {
            s.textPieces += textPieces(node->v.text.text);
            if (s.textPieces > Limits::kMaxTextPieces)
                return "the page has more than " + std::to_string(Limits::kMaxTextPieces) + " words";
            continue;
        }
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE) {
            ++s.elements;  // comments become elements too
            continue;
        }
        ++s.elements;
        s.depth = std::max(s.depth, item.depth);
        // Counts the tables around and including this element.
        int tables = item.tables + (node->v.element.tag == GUMBO_TAG_TABLE ? 1 : 0);
        s.tableNesting = std::max(s.tableNesting, tables);
        if (s.elements > Limits::kMaxElements)
            return "the page has more than " + std::to_string(Limits::kMaxElements) + " elements";
        if (s.depth > Limits::kMaxDepth) return "the page nests its elements too deeply";
        if (s.tableNesting > Limits::kMaxTableNesting) return "the page nests tables too deeply";
        const GumboVector& children = node->v.element.children;
        // Children are pushed last first so they come off the stack in document order.
        for (unsigned k = children.length; k-- > 0;)
            todo.push_back({static_cast<const GumboNode*>(children.data[k]), item.depth + 1, tables});
    }
    return {};
}

}  // namespace plat::webcheck
