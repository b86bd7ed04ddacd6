#pragma once
// The driver page's table footer: a status line with a spinner ("正在加载"), or the closing
// line once no comments are left.
#include <memory>

#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Label.h"

class TKDriverFooterView : public plat::View {
public:
    static constexpr const char* kLoadingText = "正在加载";
    static constexpr const char* kNoMoreText = "途卡打车 让出行更美好";

    static std::shared_ptr<TKDriverFooterView> create(const plat::Rect& frame);
    TKDriverFooterView(Key key, const plat::Rect& frame);
    const char* className() const override { return "TKDriverFooterView"; }

    void loading();
    // The spinner stops; the text stays.
    void normal();
    void noMore();

    const std::shared_ptr<plat::ActivityIndicator>& loadView() const { return loadView_; }
    const std::shared_ptr<plat::Label>& loadMoreLabel() const { return loadMoreLabel_; }

private:
    std::shared_ptr<plat::ActivityIndicator> loadView_;
    std::shared_ptr<plat::Label> loadMoreLabel_;
};
