#pragma once
// One HTML page laid out with litehtml and drawn with Cairo and Pango (every font in the one
// drawing family), in points: one CSS pixel is one point. Pictures come from outside: the page
// lists the addresses it needs and shows a picture once it is handed over. External style
// sheets are not fetched; styles in the page are. Main thread only.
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
    // Deeper nesting of elements than this is refused: layout recurses once per level.
    static constexpr int kMaxDepth = 400;

    struct Link {
        std::string href;  // resolved against the page's address
        std::string text;
        Rect frame;        // in the page's coordinates
    };

    // Parses the page; null with a reason in *error when it cannot be drawn (text that is not
    // UTF-8, nesting deeper than kMaxDepth, nothing a document can be made of).
    static std::shared_ptr<WebPage> create(const std::string& html, const std::string& baseUrl, std::string* error);
    WebPage(Key, const std::string& baseUrl);
    ~WebPage();
    WebPage(const WebPage&) = delete;
    WebPage& operator=(const WebPage&) = delete;

    const std::string& title() const;
    const std::string& baseUrl() const;
    // Lays the page out to the width (and a viewport of the height); answers its size.
    Size layout(float width, float viewportHeight);
    Size size() const;
    // Draws the part of the page within visible (page coordinates) at the context's origin.
    void draw(GraphicsContext& context, const Rect& visible);

    // The addresses of pictures asked for since the last call, each once.
    std::vector<std::string> takeImageRequests();
    // A picture arrived (null: it failed); the page needs a new layout when this answers true.
    bool setImage(const std::string& url, const ImagePtr& image);

    // The link under a point of the page, resolved; none when there is none.
    std::optional<std::string> linkAt(Point point) const;
    std::vector<Link> links() const;
    // The page's text as laid out, elements in document order.
    std::string text() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace plat
