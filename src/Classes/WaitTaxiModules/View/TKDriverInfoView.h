#pragma once
// The driver's card: a small stand-in until the card is built. It holds the driver it was
// given and runs the head-tap handler when its head is tapped.
#include <functional>
#include <memory>

#include "Classes/Model/NodeModel/TKDriverModel.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/View.h"

class TKDriverInfoView : public plat::View {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    // initWithFrame:
    static std::shared_ptr<TKDriverInfoView> create(const plat::Rect& frame) {
        auto v = std::make_shared<TKDriverInfoView>(Passkey{}, frame);
        v->setBackgroundColor(plat::Color::white());
        std::weak_ptr<TKDriverInfoView> weak = v;
        v->addGestureRecognizer(plat::TapGestureRecognizer::create([weak](plat::GestureRecognizer&) {
            if (auto self = weak.lock(); self && self->headTap_) self->headTap_();
        }));
        return v;
    }
    TKDriverInfoView(Passkey, const plat::Rect& frame) : plat::View(Key{}, frame) {}
    const char* className() const override { return "TKDriverInfoView"; }

    void setModel(std::shared_ptr<TKDriverModel> model) { model_ = std::move(model); }
    const std::shared_ptr<TKDriverModel>& model() const { return model_; }
    void addClickHeadEvent(std::function<void()> handler) { headTap_ = std::move(handler); }

private:
    std::shared_ptr<TKDriverModel> model_;
    std::function<void()> headTap_;
};
