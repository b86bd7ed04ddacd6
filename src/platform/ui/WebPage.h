#pragma once
// One HTML page laid out with litehtml and drawn with Cairo and Pango (every font in the one
// drawing family), in points: one CSS pixel is one point. Pictures come from outside: the page
// lists the addresses it needs and shows a picture once it is handed over. External style
// sheets are not fetched; styles in the page are. One thread at a time: a page may be made and
// laid out on a worker and then handed to the main thread.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"

namespace plat {

class GraphicsContext;

class WebPage {
    struct Key {};

public:
    // A page is refused past these (and the bounds of WebPageCheck.h): layout recurses once per
    // level of nesting, and every element, word and picture takes memory.
    static constexpr std::size_t kMaxBytes = 2 * 1024 * 1024;
    static constexpr int kMaxDepth = 400;
    // Pictures past these are not asked for or not shown.
    static constexpr std::size_t kMaxImages = 64;
    static constexpr std::size_t kMaxImageBytes = 32u << 20;  // decoded pixels of the page in all
    // Pieces of text and pictures measured in one layout (each measured again when the engine
    // lays a box out again); past it the layout stops and the page fails.
    static constexpr std::size_t kMaxLayoutWork = 1000000;
    static constexpr const char* kTooLongToLayOut = "the page takes too long to lay out";

    struct Link {
        std::string href;  // resolved against the page's address
        std::string text;
        Rect frame;        // in the page's coordinates
    };

    // Parses the page; null with a reason in *error when it cannot be drawn (text that is not
    // UTF-8, a page past a bound, nothing a document can be made of).
    static std::shared_ptr<WebPage> create(const std::string& html, const std::string& baseUrl, std::string* error);
    WebPage(Key, const std::string& baseUrl);
    ~WebPage();
    WebPage(const WebPage&) = delete;
    WebPage& operator=(const WebPage&) = delete;

    const std::string& title() const;
    const std::string& baseUrl() const;
    // Lays the page out to the width (and a viewport of the height); answers its size. Past
    // kMaxLayoutWork, or once stop() (asked at each measured piece) answers true, it answers an
    // empty size and the page fails for good: it draws nothing.
    Size layout(float width, float viewportHeight, bool (*stop)() = nullptr);
    bool layoutFailed() const;
    std::size_t layoutWork() const;  // of the last layout
    Size size() const;
    float laidOutWidth() const;  // the width of the last layout (0 before one)
    // Draws the part of the page within visible (page coordinates) at the context's origin.
    void draw(GraphicsContext& context, const Rect& visible);

    // The addresses of pictures asked for since the last call, each once.
    std::vector<std::string> takeImageRequests();
    // A picture arrived (null: it failed); the page needs a new layout when this answers true.
    // False as well when the page's pictures would pass kMaxImageBytes.
    bool setImage(const std::string& url, const ImagePtr& image);
    std::size_t imageBytes() const;

    // The link under a point of the page, resolved; none when there is none.
    std::optional<std::string> linkAt(Point point) const;
    std::vector<Link> links() const;
    // The page's text as laid out, elements in document order.
    std::string text() const;
    // The text of each laid-out line, top to bottom (pieces on one line joined left to right).
    std::vector<std::string> lines() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace plat
