/*
 * Builds the terms screen. It replaces the base table with a text view that cannot be edited and
 * fills it with the bundle's service_term.txt. The file is read only when its size is known and at
 * most kMaxTermsBytes, and its text is used only if it is valid UTF-8. In every other case the
 * view stays empty.
 */
#include "Classes/MoreModules/SettingModule/TKServerTermViewController.h"

#include "Classes/TuKaKit/CommonView/TKCommonView.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/File.h"
#include "platform/foundation/Utf8.h"

std::shared_ptr<TKServerTermViewController> TKServerTermViewController::create() {
    return std::make_shared<TKServerTermViewController>(Passkey{});
}

void TKServerTermViewController::viewDidLoad() {
    TKPushedMoreBaseViewController::viewDidLoad();
    // Below the bar, not under it.
    setEdgesForExtendedLayout(plat::rect_edge::None);
    navigationItem().setTitleView(TKCommonView::createTitleLabel(std::string("服务条款")));
    removeTableView();
    const plat::Color background = plat::Color::rgb(0xEE, 0xF0, 0xF0);
    view()->setBackgroundColor(background);
    // The text view is 310 wide at x 5. Its height is the view's height minus 44, and it grows
    // with the view.
    textView_ = plat::TextView::create({5, 5, 310, view()->bounds().height() - 44});
    textView_->setEditable(false);
    textView_->setAutoresizingMask(plat::autoresizing::FlexibleHeight);
    textView_->setFont(plat::Font::system(14));
    textView_->setTextColor(plat::Color::rgb(0x88, 0x88, 0x88));
    textView_->setBackgroundColor(background);
    std::string terms;
    if (const auto path = plat::Bundle::main().pathForResource("service_term", "txt")) {
        const auto size = plat::file::size(*path);
        // The size is checked before reading, so an oversized file is never loaded. An unknown
        // size also skips the read.
        const auto text = size && *size <= kMaxTermsBytes ? plat::file::readText(*path) : std::nullopt;
        // Text that is not valid UTF-8 is dropped, and terms stays empty.
        if (text && plat::isValidUtf8(*text)) terms = *text;
    }
    textView_->setText(terms);
    view()->addSubview(textView_);
}
