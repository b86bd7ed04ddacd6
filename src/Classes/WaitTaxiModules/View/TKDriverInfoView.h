#pragma once
// The card of the driver who took the order: photo, name, company and plate, five rank stars,
// orders served and a call button. It keeps no driver: setModel copies what qualifies into its
// subviews and leaves the rest as it was. A tap on the photo runs the owner's handler.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Classes/TuKaKit/TKBase/TKViewBase.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class TKDriverModel;

class TKDriverInfoView : public TKViewBase {
public:
    // initWithFrame:
    static std::shared_ptr<TKDriverInfoView> create(const plat::Rect& frame);
    TKDriverInfoView(Passkey key, const plat::Rect& frame);
    const char* className() const override { return "TKDriverInfoView"; }

    void setModel(const std::shared_ptr<TKDriverModel>& driver);
    void addClickHeadEvent(std::function<void()> event) { clickEvent_ = std::move(event); }
    void headClick();
    // Dials the driver of the shared order-status record, not the one the card shows.
    void callPhoneButtonClicked(plat::Control& sender);
    // The number as dialled: digits with an optional leading "+", spaces and dashes dropped;
    // nothing for any other text.
    static std::optional<std::string> dialableNumber(const std::optional<std::string>& phone);

    const std::shared_ptr<plat::ImageView>& driverImageView() const { return driverImageView_; }
    const std::shared_ptr<plat::Label>& driverNameLabel() const { return driverNameLabel_; }
    const std::shared_ptr<plat::Label>& driverIdentityLabel() const { return driverIdentityLabel_; }
    const std::array<std::shared_ptr<plat::ImageView>, 5>& arrayRankImageViews() const { return arrayRankImageViews_; }
    const std::shared_ptr<plat::Label>& orderCountLabel() const { return orderCountLabel_; }
    const std::shared_ptr<plat::Button>& callPhoneButton() const { return callPhoneButton_; }

private:
    void build();

    std::shared_ptr<plat::ImageView> driverImageView_;
    std::shared_ptr<plat::Label> driverNameLabel_;
    std::shared_ptr<plat::Label> driverIdentityLabel_;
    std::array<std::shared_ptr<plat::ImageView>, 5> arrayRankImageViews_;
    std::shared_ptr<plat::Label> orderCountLabel_;
    std::shared_ptr<plat::Button> callPhoneButton_;
    std::function<void()> clickEvent_;
};
