/*
 * Declares the tip strip view, which acts as the carousel's data source: the page count is the
 * number of strings, and each page is built on request from the string at its index.
 */
#pragma once
// A 55-pt strip of text tips under a 6-pt edge picture, each tip with its icon, paged by the
// carousel.
#include <memory>
#include <string>
#include <vector>

#include "Classes/TuKaKit/CommonView/BLRecommandScrollView.h"

class TKGuideScrollView : public plat::View, public BLRecommandScrollViewDatasource {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    // initWithFrame:dataArray:
    static std::shared_ptr<TKGuideScrollView> create(const plat::Rect& frame, std::vector<std::string> dataArray);
    TKGuideScrollView(Passkey, const plat::Rect& frame, std::vector<std::string> dataArray);
    ~TKGuideScrollView() override;
    const char* className() const override { return "TKGuideScrollView"; }

    std::int32_t numberOfPagesInRecommandScrollView(BLRecommandScrollView&) override {
        return static_cast<std::int32_t>(dataArray_.size());
    }
    std::shared_ptr<plat::View> recommandScrollView(BLRecommandScrollView&, std::int32_t pageForIndex) override;

    const std::vector<std::string>& dataArray() const { return dataArray_; }
    // Replacing the list does not reload the carousel; pages already built keep their old text
    // until the carousel asks for them again.
    void setDataArray(std::vector<std::string> v) { dataArray_ = std::move(v); }
    std::shared_ptr<BLRecommandScrollView> scrollView() const { return scrollView_; }

private:
    std::vector<std::string> dataArray_;
    // Made in create and owned by the view; the destructor stops its auto-scroll.
    std::shared_ptr<BLRecommandScrollView> scrollView_;
};
