#include "Classes/MoreModules/ShareToFriendModule/TKAdrBookTableViewCell.h"

#include "Classes/MoreModules/ShareToFriendModule/TKContactDataManager.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "platform/foundation/Device.h"
#include "platform/ui/PictureCache.h"

std::shared_ptr<TKAdrBookTableViewCell> TKAdrBookTableViewCell::create(plat::TableViewCellStyle style,
                                                                       const std::string& reuseIdentifier) {
    auto cell = std::make_shared<TKAdrBookTableViewCell>(Passkey{}, style, reuseIdentifier);
    setUpCell(*cell);
    cell->unameLabel()->setFrame({77, 13, 180, 18});
    cell->phoneLabel_ = plat::Label::create({77, 33, 180, 18});
    cell->phoneLabel_->setTextColor(cell->unameLabel()->textColor());
    cell->phoneLabel_->setFont(plat::Font::system(12));
    cell->phoneLabel_->setBackgroundColor(plat::Color::clear());
    cell->contentView()->addSubview(cell->phoneLabel_);
    return cell;
}

void TKAdrBookTableViewCell::loadPersonContent(const TKAdrPersonPtr& person, bool selected) {
    phone_.clear();
    name_.clear();
    adrPerson_.reset();  // a picture still decoding for the last contact is not shown here
    pictureWait_.reset();  // nor decoded for it, when its turn has not come
    if (!person) return;
    phone_ = person->phoneNums();
    phoneLabel_->setText(phone_);
    name_ = person->name();
    const bool invited = TKContactDataManager::sharedInstance()->hasInvitedInAdrBook(name_, phone_);
    setShareStatus(invited ? kShareInvited : selected ? kShareSelected : kShareNone);
    adrPerson_ = person;
    // Also when empty, so that a reused row keeps nothing of its last contact.
    unameLabel()->setText(name_);
    // The picture decodes on a worker; the placeholder stands until it comes, and stays when
    // the bytes hold no picture.
    const auto placeholder = TKGlobal::imageNamed("share_default_head");
    const plat::Size size = upicImage()->bounds().size;
    const auto scale = static_cast<float>(plat::Device::current().scale());
    auto& cache = plat::PictureCache::shared();
    if (!person->headImageData()) return upicImage()->setImage(placeholder);
    if (const auto kept = cache.cached(person->headImageData(), size, scale))
        return upicImage()->setImage(*kept ? *kept : placeholder);
    upicImage()->setImage(placeholder);
    std::weak_ptr<plat::View> self = weak_from_this();
    pictureWait_ = cache.pictureLater(person->headImageData(), size, scale, [self, person](plat::ImagePtr picture) {
        const auto cell = std::static_pointer_cast<TKAdrBookTableViewCell>(self.lock());
        if (cell && picture && cell->adrPerson_ == person) cell->upicImage()->setImage(picture);
    }, person->pictureRefusals());
}

void TKAdrBookTableViewCell::didMoveToSuperview() {
    TKWeiboContactCell::didMoveToSuperview();
    if (!superview()) pictureWait_.reset();
}
