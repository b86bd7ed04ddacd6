#include "Classes/MoreModules/ShareToFriendModule/TKAdrBookTableViewCell.h"

#include "Classes/MoreModules/ShareToFriendModule/TKContactDataManager.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "platform/foundation/Device.h"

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
    if (!person) return;
    phone_ = person->phoneNums();
    phoneLabel_->setText(phone_);
    name_ = person->name();
    const bool invited = TKContactDataManager::sharedInstance()->hasInvitedInAdrBook(name_, phone_);
    setShareStatus(invited ? kShareInvited : selected ? kShareSelected : kShareNone);
    adrPerson_ = person;
    // Also when empty, so that a reused row keeps nothing of its last contact.
    unameLabel()->setText(name_);
    const auto picture =
        person->headImage(upicImage()->bounds().size, static_cast<float>(plat::Device::current().scale()));
    upicImage()->setImage(picture ? picture : TKGlobal::imageNamed("share_default_head"));
}
