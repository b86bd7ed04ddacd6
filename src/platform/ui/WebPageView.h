#pragma once
// The drawn page inside a web view's scroll view: as large as the laid-out page, it draws the
// part that shows and hands a tapped link to its owner.
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/View.h"
#include "platform/ui/WebPage.h"

namespace plat {

class WebPageView : public View {
public:
    using LinkTapped = std::function<void(const std::string& href)>;

    static std::shared_ptr<WebPageView> create(LinkTapped onLink);
    WebPageView(Key, LinkTapped onLink);
    const char* className() const override { return "WebPageView"; }

    const std::shared_ptr<WebPage>& page() const { return page_; }
    void setPage(std::shared_ptr<WebPage> page);

    std::string displayedText() const override { return page_ ? page_->text() : std::string(); }
    void draw(GraphicsContext& context, const Rect& rect) override;

private:
    void tapped(GestureRecognizer& recognizer);

    std::shared_ptr<WebPage> page_;
    LinkTapped onLink_;
};

}  // namespace plat
