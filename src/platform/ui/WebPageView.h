#pragma once
// The drawn page inside a web view's scroll view: as large as the laid-out page, it shows the
// pixels the page process drew of the part on screen and hands a tapped link to its owner.
// While a drawing is late it keeps showing the last pixels it has.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/PageProcess.h"
#include "platform/ui/View.h"

namespace plat {

class WebPageView : public View {
public:
    using LinkTapped = std::function<void(const std::string& href)>;
    using Lost = std::function<void(const std::string& why)>;

    static std::shared_ptr<WebPageView> create(LinkTapped onLink);
    WebPageView(Key, LinkTapped onLink);
    const char* className() const override { return "WebPageView"; }

    // The page (its id in the page process, 0: none) and what the process said of its layout.
    std::uint64_t page() const { return page_; }
    const std::shared_ptr<const PageLayout>& layout() const { return layout_; }
    void setPage(std::uint64_t page, std::shared_ptr<const PageLayout> layout);
    // Told when the page process can no longer draw the page.
    void setOnLost(Lost lost) { onLost_ = std::move(lost); }
    // The link under a point of the page, if any.
    std::optional<std::string> linkAt(Point point) const;

    std::string displayedText() const override { return layout_ ? layout_->text : std::string(); }
    void draw(GraphicsContext& context, const Rect& rect) override;

private:
    void tapped(GestureRecognizer& recognizer);
    void paint(GraphicsContext& context, const PagePixels& pixels) const;

    std::uint64_t page_ = 0;
    std::shared_ptr<const PageLayout> layout_;
    unsigned long generation_ = 0;      // of the layout
    unsigned long pixelsGeneration_ = 0;
    std::optional<PagePixels> pixels_;  // the last drawn
    bool waiting_ = false;              // a late drawing is still to come
    LinkTapped onLink_;
    Lost onLost_;
};

}  // namespace plat
