/*
 * Builds the contact screen. It removes the base table and shows a link label holding the
 * configured company text. When the device can open tel URLs, the first occurrence of the
 * configured phone number becomes a telprompt link made of its digits. The label delegate lets
 * every link be followed and styles each link orange.
 */
#include "Classes/MoreModules/SettingModule/TKContactUsViewController.h"

#include "Classes/Model/NodeModel/TKCompanyModel.h"
#include "Classes/Model/RequestModel/TKConfigModel.h"
#include "Classes/TuKaKit/CommonView/TKCommonView.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "platform/ui/Application.h"

std::shared_ptr<TKContactUsViewController> TKContactUsViewController::create() {
    return std::make_shared<TKContactUsViewController>(Passkey{});
}

void TKContactUsViewController::viewDidLoad() {
    TKPushedMoreBaseViewController::viewDidLoad();
    // Below the bar, not under it.
    setEdgesForExtendedLayout(plat::rect_edge::None);
    navigationItem().setTitleView(TKCommonView::createTitleLabel(std::string("联系我们")));
    removeTableView();
    const plat::Color background = plat::Color::rgb(0xEE, 0xF0, 0xF0);
    view()->setBackgroundColor(background);

    // The label has a fixed width of 280 at x 20. Its height is the view's height minus 44, and it
    // grows with the view.
    label_ = plat::LinkLabel::create({20, 20, 280, view()->bounds().height() - 44});
    label_->setAutoresizingMask(plat::autoresizing::FlexibleHeight);
    label_->setFont(plat::Font::system(15));
    label_->setTextColor(plat::Color::rgb(0x88, 0x88, 0x88));
    label_->setBackgroundColor(background);
    auto self = std::static_pointer_cast<TKContactUsViewController>(shared_from_this());
    label_->setDelegate(std::weak_ptr<plat::LinkLabelDelegate>(self));
    // Phone numbers are never found on their own: only the configured one becomes a link.
    label_->setDetectTypes(plat::LinkLabel::DetectLinks);

    std::shared_ptr<TKCompanyModel> company;
    // With no configuration or no company, the text is empty and no phone link is added.
    if (auto config = TKGlobalSetting::sharedInstance()->configModel()) company = config->companyModel();
    const std::string text = company ? company->companyText().value_or("") : std::string();
    label_->setText(text);
    if (company && company->phone() && !company->phone()->empty() &&
        plat::Application::shared().canOpenURL("tel:0")) {
        const std::string& phone = *company->phone();
        // The link needs non-empty digits and the phone as written somewhere in the text. For
        // example, text "Call 400-123" and phone "400-123" give a link from offset 5 to 12.
        const std::string digits = TKGlobal::filterPhoneNumber(phone);
        const auto at = text.find(phone);
        if (!digits.empty() && at != std::string::npos)
            label_->addLink("telprompt://" + digits, at, at + phone.size());
    }
    view()->addSubview(label_);
}

std::optional<plat::LinkStyle> TKContactUsViewController::linkLabelStyleForLink(plat::LinkLabel&,
                                                                                const plat::TextLink&) {
    // Every link gets the same orange style, with false as the style's second field.
    return plat::LinkStyle{plat::Color::rgb(0xFF, 0x7F, 0x01), false};
}
