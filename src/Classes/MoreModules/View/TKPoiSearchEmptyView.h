#pragma once
// What the address picker shows above its table when a place search found nothing: a
// magnifier over "搜索无结果".
#include <memory>

#include "platform/ui/View.h"

class TKPoiSearchEmptyView : public plat::View {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    // initWithFrame:
    static std::shared_ptr<TKPoiSearchEmptyView> create(const plat::Rect& frame);
    TKPoiSearchEmptyView(Passkey, const plat::Rect& frame) : plat::View(Key{}, frame) {}
    const char* className() const override { return "TKPoiSearchEmptyView"; }
};
