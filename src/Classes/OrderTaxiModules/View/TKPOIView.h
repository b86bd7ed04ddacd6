#pragma once
// The address picker: a small stand-in until the picker is built. It remembers the type it was
// opened for and whom to tell, and shows a plain white sheet whose "取消" closes it.
#include <memory>
#include <string>

#include "Classes/OrderTaxiModules/View/TKPOIViewDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/View.h"

class TKPOIView : public plat::View {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    // Picker types: home and company addresses.
    static constexpr int kTypeHome = 3;
    static constexpr int kTypeCompany = 4;

    // initWithFrame:
    static std::shared_ptr<TKPOIView> create(const plat::Rect& frame) {
        auto view = std::make_shared<TKPOIView>(Passkey{}, frame);
        view->setBackgroundColor(plat::Color::white());
        auto cancel = plat::Button::create(plat::ButtonType::Custom, {frame.width() - 70, 0, 60, 44});
        cancel->setTitle(std::string("取消"));
        cancel->setTitleColor(plat::Color::rgb(0x61, 0x61, 0x61));
        cancel->addTarget(view, &TKPOIView::cancelClicked, plat::control::TouchUpInside);
        view->addSubview(cancel);
        return view;
    }
    TKPOIView(Passkey, const plat::Rect& frame) : plat::View(Key{}, frame) {}
    const char* className() const override { return "TKPOIView"; }

    void requestAddr(const std::string& text, int qtype, std::weak_ptr<TKPOIViewDelegate> delegate) {
        text_ = text;
        apiAddressRecommendType_ = qtype;
        delegate_ = std::move(delegate);
    }
    // Shows or hides the content; run inside the opening and closing transitions.
    void setPropertyWhenShowPOI(bool show) { setAlpha(show ? 1.0f : 0.0f); }
    void setStartInput() {}
    void cancelClicked() {
        if (auto d = delegate_.lock()) d->poiCancel(this);
    }

    int apiAddressRecommendType() const { return apiAddressRecommendType_; }
    std::weak_ptr<TKPOIViewDelegate> delegate() const { return delegate_; }

private:
    std::string text_;
    int apiAddressRecommendType_ = 0;
    std::weak_ptr<TKPOIViewDelegate> delegate_;
};
