#pragma once
// What a page must stay within before the page engine builds it: the engine recurses once per
// level of nesting and its parser keeps a record per error, so a page is measured first, in
// time linear in its size and within a memory budget, and refused with its reason past a bound.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace plat::webcheck {

struct Limits {
    static constexpr int kMaxDepth = 400;               // elements inside one another
    static constexpr int kMaxElements = 10000;          // elements, and end tags in the source
    static constexpr int kMaxTextPieces = 50000;        // words, spaces and CJK characters laid out
    static constexpr int kMaxParseErrors = 5000;        // kept by the parser, each with its open elements
    // Tables inside tables, by tag or by style: each level doubles the layout's work.
    static constexpr int kMaxTableNesting = 8;
    // Boxes sized to their content (inline blocks, floats, positioned boxes, tables) inside
    // one another: mixed, they multiply the layout's work as well.
    static constexpr int kMaxBoxNesting = 16;
    static constexpr std::size_t kMaxParseBytes = 64u << 20;  // the parser's memory
};

// The reason the page is refused on a look at its tags alone (linear in its size), or empty.
// The nesting it finds is an estimate; checkTree measures what the parser really builds.
std::string precheck(const std::string& html);

struct TreeShape {
    int depth = 0;
    int elements = 0;
    int textPieces = 0;
    int tableNesting = 0;
    int errors = 0;
    std::size_t parseBytes = 0;  // the parser's peak
};

// Cuts text (UTF-8) where the Unicode line-breaking rules let a line break, as the page engine
// lays it out: each run without its trailing spaces is a word, and every space a piece of its
// own. Calls piece(units, from, to, space) over the text's UTF-16 units; answers false, with
// nothing called, when the text does not convert (`units` then holds how many it would have).
bool splitAtLineBreaks(const char* text,
                       const std::function<void(std::u16string_view, int32_t, int32_t, bool)>& piece,
                       int32_t* units = nullptr);

// Parses the page as the page engine will (same parser, same input) within kMaxParseBytes and
// walks the tree without recursion; the reason it is refused, or empty.
std::string checkTree(const std::string& html, TreeShape* shape = nullptr);

}  // namespace plat::webcheck
