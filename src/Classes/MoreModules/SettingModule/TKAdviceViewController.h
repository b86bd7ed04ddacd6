#pragma once
// The feedback form: a hint, a text box with a picture while it is empty, and the submit
// button on the bar. Every press of submit also sends the recent logs, whether the text is
// accepted or not; an accepted text (trimmed, at most 250 UTF-16 units) goes to the server
// with the current city, and after the thanks the screen leaves by itself.
#include <memory>
#include <string>

#include "Classes/MoreModules/TKPushedMoreBaseViewController.h"
#include "Classes/TuKaKit/Api/TKApiAccess.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"

class TKAdviceViewController : public TKPushedMoreBaseViewController,
                               public TKApiAccessDelegate,
                               public plat::TextViewDelegate {
public:
    static constexpr std::size_t kMaxLength = 250;
    static constexpr double kThanksDuration = 2.0;

    explicit TKAdviceViewController(Passkey p) : TKPushedMoreBaseViewController(p) {}
    ~TKAdviceViewController() override;
    static std::shared_ptr<TKAdviceViewController> create();
    const char* className() const override { return "TKAdviceViewController"; }

    void viewDidLoad() override;

    std::shared_ptr<plat::TextView> textView() const { return textView_; }
    std::shared_ptr<plat::Label> tipLabel() const { return tipLabel_; }
    std::shared_ptr<plat::ImageView> placeImage() const { return placeImage_; }
    std::shared_ptr<plat::Button> button() const { return button_; }
    std::shared_ptr<TKApiAccess> api() const { return api_; }

    void feedBack(plat::Control& sender);
    void autoGoBack();

    bool textViewShouldChangeText(plat::TextView& textView, plat::Range range, const std::string& replacement) override;
    void textViewDidChange(plat::TextView& textView) override;
    void textViewDidEndEditing(plat::TextView& textView) override;

    void tkApiAccessFeekBack(TKApiAccess&, Ptr<TKRequestModel> model) override;
    void tkApiAccessFailWithErrorWithType(TKApiAccess&, const std::optional<plat::HttpError>& error, int type) override;

protected:
    void didBeginLeaving() override;

private:
    void updatePlaceImage();
    static void showAlert(const std::string& message);

    std::shared_ptr<plat::TextView> textView_;
    std::shared_ptr<plat::Label> tipLabel_;
    std::shared_ptr<plat::ImageView> placeImage_;
    std::shared_ptr<plat::Button> button_;
    std::shared_ptr<TKApiAccess> api_;
    std::shared_ptr<plat::ProgressHUD> sendingHUD_;
};
