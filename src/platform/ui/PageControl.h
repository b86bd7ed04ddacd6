#pragma once
// A row of dots, one per page, the current one lit. A tap on the left or right half moves one
// page back or on and sends the value-changed actions.
#include "platform/ui/Control.h"

namespace plat {

class PageControl : public Control {
public:
    static std::shared_ptr<PageControl> create(const Rect& frame = {});
    explicit PageControl(Key, const Rect& frame = {});
    const char* className() const override { return "PageControl"; }
    void addToFingerprint(Fingerprint& f) const override;

    int numberOfPages() const { return pages_; }
    void setNumberOfPages(int n);
    int currentPage() const { return current_; }
    void setCurrentPage(int page);  // clamped to the pages
    bool hidesForSinglePage() const { return hidesForSinglePage_; }
    void setHidesForSinglePage(bool h);
    float indicatorDiameter() const { return diameter_; }
    void setIndicatorDiameter(float d);
    float indicatorMargin() const { return margin_; }
    void setIndicatorMargin(float m);
    Color pageIndicatorTintColor() const { return tint_; }
    void setPageIndicatorTintColor(Color c);
    Color currentPageIndicatorTintColor() const { return currentTint_; }
    void setCurrentPageIndicatorTintColor(Color c);

    Size sizeForNumberOfPages(int n) const;
    Size sizeThatFits(Size size) const override {
        (void)size;
        return sizeForNumberOfPages(pages_);
    }
    void endTracking(const Touch* touch, const Event* event) override;
    void draw(GraphicsContext& context, const Rect& rect) override;

private:
    int pages_ = 0, current_ = 0;
    bool hidesForSinglePage_ = false;
    float diameter_ = 7, margin_ = 9;
    Color tint_ = Color::white(1, 0.3f), currentTint_ = Color::white();
};

}  // namespace plat
