/*
 * Builds the reason row's views once at creation and restyles them on each setExpend, from the
 * model set before that call. A white rounded bgView holds the title bar with its icon and label.
 * A clear title button over the bar and the remark text view sit directly in the content view; the
 * remark view lies just below the bar and has zero height until the row opens. A touch on the
 * title button reaches the weakly held delegate with the row's index.
 */
#include "Classes/FinishOrderModule/View/TKExpendTableViewCell.h"

#include "Classes/TuKaKit/CoreKit/TKGlobal.h"

namespace {

constexpr float kExpendBgX = 25, kExpendBgWidth = 270, kExpendTitleHeight = 33;
constexpr float kExpendRemarkX = 30, kExpendRemarkWidth = 260;

plat::Color expendBorder() { return plat::Color::rgb(219, 219, 219); }
plat::Color expendClosedTitle() { return plat::Color::rgb(179, 179, 179); }

}  // namespace

// build runs after make_shared because it calls shared_from_this to make the cell the title
// button's target; inside the constructor no shared_ptr owns the cell yet.
std::shared_ptr<TKExpendTableViewCell> TKExpendTableViewCell::create(const std::string& reuseIdentifier) {
    auto cell = std::make_shared<TKExpendTableViewCell>(Key{}, reuseIdentifier);
    cell->build();
    return cell;
}

TKExpendTableViewCell::TKExpendTableViewCell(Key key, const std::string& reuseIdentifier)
    : plat::TableViewCell(key, plat::TableViewCellStyle::Default, reuseIdentifier) {}

// Empties the text view's two delegate links before the cell goes away.
TKExpendTableViewCell::~TKExpendTableViewCell() {
    delegate_.reset();
    if (textView_) {
        textView_->setDelegate({});
        textView_->setPlaceHolderTextViewDelegate({});
    }
}

void TKExpendTableViewCell::build() {
    setBackgroundColor(plat::Color::clear());
    auto content = contentView();
    content->setBackgroundColor(plat::Color::clear());

    // The background starts at the closed height of 35. Clipping keeps the title bar inside the
    // rounded corners.
    bgView_ = plat::View::create({kExpendBgX, 0, kExpendBgWidth, kClosedHeight});
    bgView_->setBackgroundColor(plat::Color::white());
    bgView_->layer().setCornerRadius(8);
    bgView_->setClipsToBounds(true);
    bgView_->layer().setBorderColor(expendBorder());
    bgView_->layer().setBorderWidth(1.5f);
    content->addSubview(bgView_);

    // Inset by 1 point on each side so the border stays visible around the bar: 268 wide at (1,
    // 1).
    titleView_ = plat::View::create({1, 1, kExpendBgWidth - 2, kExpendTitleHeight});
    titleView_->setBackgroundColor(plat::Color::white());
    bgView_->addSubview(titleView_);

    iconImageView_ = plat::ImageView::create({15, 7, 21, 18});
    iconImageView_->setContentMode(plat::ContentMode::ScaleAspectFit);
    titleView_->addSubview(iconImageView_);

    // The label starts 13 points past the icon's right edge: 15 + 21 + 13 = 49.
    titleLabel_ = plat::Label::create({iconImageView_->frame().maxX() + 13, 10, 200, 14});
    titleLabel_->setFont(plat::Font::system(16));
    titleLabel_->setBackgroundColor(plat::Color::clear());
    titleLabel_->setTextColor(expendClosedTitle());
    titleView_->addSubview(titleLabel_);

    // The button has the same x and width as bgView but is added to the content view after it, so
    // it lies above the bar and takes its touches.
    titleButton_ = plat::Button::create(plat::ButtonType::Custom, {kExpendBgX, 0, kExpendBgWidth, kExpendTitleHeight});
    titleButton_->addTarget(std::static_pointer_cast<TKExpendTableViewCell>(shared_from_this()),
                            &TKExpendTableViewCell::titleClicked, plat::control::TouchUpInside);
    content->addSubview(titleButton_);

    // The remark box starts at y 33, the button's bottom, and is 0 tall, so a closed row shows
    // none of it.
    textView_ = UIPlaceHolderTextView::create({kExpendRemarkX, titleButton_->frame().maxY(), kExpendRemarkWidth, 0});
    textView_->setFont(plat::Font::system(14));
    textView_->setTextColor(plat::Color::gray());
    textView_->setBackgroundColor(plat::Color::clear());
    textView_->setPlaceholder(kRemarkPlaceholder);
    textView_->setPlaceholderColor(expendClosedTitle());
    if (auto label = textView_->placeHolderLabel()) label->setFont(plat::Font::system(14));
    content->addSubview(textView_);
}

void TKExpendTableViewCell::setRemarkHeight(float height) {
    plat::Rect f = textView_->frame();
    f.size.height = height;
    textView_->setFrame(f);
}

// Open gives a remark box 74 tall inside a background 127 tall; closed gives 0 and 35. The border
// is thinner when open (1.0) than closed (1.5). Without a model the icon is cleared and the title
// becomes empty, and the open bar keeps whatever background it had.
void TKExpendTableViewCell::setExpend(bool expend) {
    plat::Rect bg = bgView_->frame();
    if (expend) {
        setRemarkHeight(kRemarkHeight);
        bg.size.height = kOpenHeight;
        titleLabel_->setTextColor(plat::Color::white());
        if (model_) titleView_->setBackgroundColor(model_->color());
        textView_->setNeedsDisplay();
        iconImageView_->setImage(model_ ? TKGlobal::imageNamed(model_->highlightIcon()) : nullptr);
        bgView_->layer().setBorderWidth(1.0f);
    } else {
        // Giving up the keyboard first means a flattened remark box is not left taking input.
        textView_->resignFirstResponder();
        setRemarkHeight(0);
        bg.size.height = kClosedHeight;
        titleLabel_->setTextColor(expendClosedTitle());
        titleView_->setBackgroundColor(plat::Color::white());
        iconImageView_->setImage(model_ ? TKGlobal::imageNamed(model_->icon()) : nullptr);
        bgView_->layer().setBorderWidth(1.5f);
    }
    bgView_->setFrame(bg);
    // The title is set in both branches, so a new model's title appears on either state.
    titleLabel_->setText(model_ ? model_->title() : std::nullopt);
}

// The index is whatever the page last set, 0 by default.
void TKExpendTableViewCell::titleClicked() {
    if (auto d = delegate_.lock()) d->titleClickedWithRowIndex(rowIndex_);
}
