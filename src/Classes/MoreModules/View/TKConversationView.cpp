/*
 * Builds one item of the share tip panel. create runs setUp, which adds the taxi icon and a
 * stretchable bubble of zero height. The bubble's label, button and picture are made on first use
 * inside the bubble and reused after that. Each setContent call sizes the bubble to what it shows,
 * and setBubbleSize then sets the view's height to the bubble's bottom. The button (with a click
 * sound) and the picture tap both run the same stored click block.
 */
#include "Classes/MoreModules/View/TKConversationView.h"

#include "Classes/Model/RequestModel/TKSnsContentModel.h"
#include "Classes/TuKaKit/CommonView/TKSoundHook.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "platform/sdk/ImageDownloader.h"
#include "platform/ui/TextMeasure.h"

namespace {

// Size of the share button and its gap from the bubble's right edge.
constexpr float kButtonWidth = 70, kButtonHeight = 24, kButtonInset = 14;
constexpr float kPictureHeight = 73;

// Returns null when the image is missing; the caps mark the edges that stay unstretched, in the
// order top, left, bottom, right.
plat::ImagePtr stretched(const char* name, plat::EdgeInsets caps) {
    auto image = TKGlobal::imageNamed(name);
    return image ? image->resizable(caps, plat::ImageResizingMode::Stretch) : nullptr;
}

}  // namespace

std::shared_ptr<TKConversationView> TKConversationView::create(const plat::Rect& frame) {
    auto view = std::make_shared<TKConversationView>(Passkey{}, frame);
    // setUp runs before the view is returned, so detailBg_ exists for every later content call.
    view->setUp();
    return view;
}

void TKConversationView::setUp() {
    setBackgroundColor(plat::Color::clear());
    auto taxi = plat::ImageView::create({18, kBubbleY, 36, 37});
    taxi->setImage(TKGlobal::imageNamed("texi_icon"));
    addSubview(taxi);
    // Height stays 0 until a content call gives the bubble its size.
    detailBg_ = plat::ImageView::create({kBubbleX, kBubbleY, kBubbleWidth, 0});
    detailBg_->setImage(stretched("conversation_bg", {30, 18, 8, 10}));
    // Touches must reach the button and the picture that sit inside the bubble.
    detailBg_->setUserInteractionEnabled(true);
    addSubview(detailBg_);
}

std::shared_ptr<plat::Label> TKConversationView::label() {
    if (!detailLabel_) {
        // The label lives inside the bubble, so kTextX and kTextY count from the bubble's corner.
        detailLabel_ = plat::Label::create({kTextX, kTextY, kTextWidth, 0});
        detailLabel_->setNumberOfLines(0);
        detailLabel_->setFont(plat::Font::system(13));
        detailLabel_->setTextColor(plat::Color::rgb(107, 107, 107));
        detailLabel_->setBackgroundColor(plat::Color::clear());
        detailBg_->addSubview(detailLabel_);
    }
    return detailLabel_;
}

std::shared_ptr<plat::Button> TKConversationView::button() {
    if (!shareButton_) {
        shareButton_ = plat::Button::create(plat::ButtonType::Custom);
        shareButton_->setFrame({0, 0, kButtonWidth, kButtonHeight});
        shareButton_->setTitle(std::string(kShareTitle));
        shareButton_->setTitleColor(plat::Color::white());
        shareButton_->titleLabel()->setFont(plat::Font::system(12));
        // Left cap 9 and top cap 5 of a 20 x 41 picture.
        shareButton_->setBackgroundImage(stretched("common_button_normal", {5, 9, 35, 10}), plat::control::Normal);
        shareButton_->setBackgroundImage(stretched("common_button_press", {5, 9, 35, 10}), plat::control::Highlighted);
        auto self = std::static_pointer_cast<TKConversationView>(shared_from_this());
        shareButton_->addTarget(self, &TKConversationView::shareClick, plat::control::TouchUpInside);
        detailBg_->addSubview(shareButton_);
    }
    return shareButton_;
}

// The view keeps its x, y and width, but its height follows the bubble. For example, a bubble 60
// high at y 7.5 makes the view 67.5 high.
void TKConversationView::setBubbleSize(float width, float height) {
    detailBg_->setFrame({kBubbleX, kBubbleY, width, height});
    plat::Rect f = frame();
    f.size.height = detailBg_->frame().maxY();
    setFrame(f);
}

void TKConversationView::setContentText(const std::optional<std::string>& text, bool isHideButton,
                                        std::function<void()> clickEvent) {
    auto textLabel = label();
    textLabel->setText(text);
    const plat::Size measured =
        text ? plat::text::measure(*text, textLabel->font(), {kTextWidth, 1000}) : plat::Size{0, 0};
    textLabel->setFrame({kTextX, kTextY, kTextWidth, measured.height});
    if (isHideButton) {
        if (shareButton_) shareButton_->setHidden(true);
        // Without the button the bubble shrinks around the text: a text measuring 100 by 16 gives
        // a bubble 130 by 36.
        setBubbleSize(measured.width + 30, measured.height + 20);
        return;
    }
    auto share = button();
    share->setHidden(false);
    // With width 243, inset 14 and button width 70, the button's x is 159; it sits 5 below the
    // text.
    share->setFrame({kBubbleWidth - kButtonInset - kButtonWidth, textLabel->frame().maxY() + 5, kButtonWidth,
                     kButtonHeight});
    shareClickBlock_ = std::move(clickEvent);
    // Label top 9, plus a 5 gap, plus the 24-high button puts the button's bottom at text height +
    // 38, which leaves 11 below it inside a bubble of text height + 49.
    setBubbleSize(kBubbleWidth, measured.height + 49);
}

void TKConversationView::setContentSnsContentModel(const std::shared_ptr<TKSnsContentModel>& model, bool isHideButton,
                                                   std::function<void()> clickEvent) {
    setContentText(model ? model->title() : std::nullopt, isHideButton, std::move(clickEvent));
    // This overrides the default title that setContentText gave the button; with no model it sets
    // no title.
    if (!isHideButton) button()->setTitle(model ? model->icon_name() : std::nullopt);
}

void TKConversationView::setActivitySnsContentModel(const std::shared_ptr<TKSnsContentModel>& model,
                                                    std::function<void()> clickEvent) {
    if (!activityImageView_) {
        // The picture is made once and then reused by later calls.
        activityImageView_ = TKTapImageView::create({13, 4, 225, kPictureHeight});
        activityImageView_->setDelegate(std::static_pointer_cast<TKTapImageViewDelegate>(
            std::static_pointer_cast<TKConversationView>(shared_from_this())));
        detailBg_->addSubview(activityImageView_);
    }
    // Anything but a web address leaves the placeholder.
    plat::ImageDownloader::shared().setImageWithURL(activityImageView_, model ? model->pic_url().value_or("") : "",
                                                    "default_activity");
    // The picture starts at y 4 and ends at 77, so a bubble 82 high leaves 5 below it.
    setBubbleSize(kBubbleWidth, kPictureHeight + 9);
    shareClickBlock_ = std::move(clickEvent);
}

void TKConversationView::shareClick() {
    TKSoundHook::play("sfx_click");
    // With no block stored, the click only plays the sound.
    if (shareClickBlock_) shareClickBlock_();
}

void TKConversationView::tkImageViewTapAction() {
    // A tap on the picture runs the same block as the button, without the sound.
    if (shareClickBlock_) shareClickBlock_();
}
