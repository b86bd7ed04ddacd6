#pragma once
// The driver's card over a tapped taxi: photo, name, company and masked plate, five stars from
// the rank and the number of orders. A tap on the card runs its click event.
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class TKDriverModel;

class DriverBubbleView : public plat::Control {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    static std::shared_ptr<DriverBubbleView> create(const plat::Rect& frame);
    DriverBubbleView(Passkey, const plat::Rect& frame);
    const char* className() const override { return "DriverBubbleView"; }

    // A null driver shows the default photo, no name or plate, no lit star and "0单".
    void fillWithDriverModel(const std::shared_ptr<TKDriverModel>& driver);
    void addClickEvent(std::function<void()> event);
    void driverClick();

    // The plate without its last two characters, then "**"; empty when nothing is left.
    static std::string maskedPlate(const std::optional<std::string>& card);

    const std::shared_ptr<plat::ImageView>& headerImageView() const { return headerImageView_; }
    const std::shared_ptr<plat::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<plat::Label>& companyLabel() const { return companyLabel_; }
    const std::shared_ptr<plat::View>& startImageView() const { return startImageView_; }
    const std::shared_ptr<plat::Label>& orderLabel() const { return orderLabel_; }
    const std::function<void()>& clickEvent() const { return clickEvent_; }

private:
    void build();

    std::shared_ptr<plat::ImageView> headerImageView_;
    std::shared_ptr<plat::Label> nameLabel_, companyLabel_;
    std::shared_ptr<plat::View> startImageView_;
    std::shared_ptr<plat::Label> orderLabel_;
    std::function<void()> clickEvent_;
};
