/*
 * Builds one binding row. create makes a cell with no selection highlight, a bind button near the
 * right edge and a separator line at y 50, and keeps the row's index path and a weak delegate. A
 * tap plays the click sound and passes the stored index path to the delegate, if it still exists.
 */
#include "Classes/MoreModules/SettingModule/TKAccountBindCell.h"

#include "Classes/TuKaKit/CommonView/StretchImage.h"
#include "Classes/TuKaKit/CommonView/TKSoundHook.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "platform/ui/ImageView.h"

std::shared_ptr<TKAccountBindCell> TKAccountBindCell::create(plat::TableViewCellStyle style,
                                                             const std::string& reuseIdentifier,
                                                             const plat::IndexPath& indexPath,
                                                             std::weak_ptr<TKAccountBindClickDelegate> delegate) {
    auto cell = std::make_shared<TKAccountBindCell>(Passkey{}, style, reuseIdentifier, indexPath, std::move(delegate));
    cell->setSelectionStyle(plat::TableViewCellSelectionStyle::None);

    // x is 310 - 58 = 252, so the 58-wide button ends at 310 and spans y 10 to 42.
    auto button = plat::Button::create(plat::ButtonType::Custom, {310 - 58, 10, 58, 32});
    button->setTitle("绑定", plat::control::Normal);
    button->setTitleColor(plat::Color::white(), plat::control::Normal);
    button->titleLabel()->setFont(plat::Font::system(16));
    // The action captures the cell weakly, so the cell, its button and the action do not keep each
    // other alive.
    std::weak_ptr<TKAccountBindCell> weak = cell;
    button->addAction(
        [weak](plat::Control& sender, const plat::Event*) {
            if (auto self = weak.lock()) self->bindButtonClick(sender);
        },
        plat::control::TouchUpInside);
    cell->bindButton_ = button;
    cell->contentView()->addSubview(button);

    auto line = plat::ImageView::create({0, 50, 320, 1});
    line->setImage(stretchableImageWithCenter(TKGlobal::imageNamed("seperate_line")));
    cell->contentView()->addSubview(line);
    return cell;
}

TKAccountBindCell::TKAccountBindCell(Passkey, plat::TableViewCellStyle style, const std::string& reuseIdentifier,
                                     const plat::IndexPath& indexPath, std::weak_ptr<TKAccountBindClickDelegate> delegate)
    : plat::TableViewCell(Key{}, style, reuseIdentifier), indexPath_(indexPath), delegate_(std::move(delegate)) {}

void TKAccountBindCell::bindButtonClick(plat::Control&) {
    TKSoundHook::play("sfx_click");
    // The index path is the one given at creation, and if the delegate has gone the tap only plays
    // the sound.
    if (auto d = delegate_.lock()) d->bindClickWithIndexPath(indexPath_);
}
