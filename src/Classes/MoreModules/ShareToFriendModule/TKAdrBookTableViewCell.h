#pragma once
// A row of the address-book list: the contact's name with the phone number under it, and the
// mark: invited (kept in the store), chosen, or none. The contact's picture is decoded off the
// main thread; the row shows the default head until it is ready.
#include <memory>
#include <string>

#include "Classes/MoreModules/ShareToFriendModule/TKAdrPerson.h"
#include "Classes/MoreModules/ShareToFriendModule/TKWeiboContactCell.h"
#include "platform/ui/PictureCache.h"

class TKAdrBookTableViewCell : public TKWeiboContactCell {
public:
    TKAdrBookTableViewCell(Passkey p, plat::TableViewCellStyle style, const std::string& reuseIdentifier)
        : TKWeiboContactCell(p, style, reuseIdentifier) {}
    static std::shared_ptr<TKAdrBookTableViewCell> create(plat::TableViewCellStyle style,
                                                          const std::string& reuseIdentifier);
    const char* className() const override { return "TKAdrBookTableViewCell"; }

    void loadPersonContent(const TKAdrPersonPtr& person, bool selected);
    // A row that leaves its list (scrolled away, the list gone) no longer waits for its picture.
    void didMoveToSuperview() override;

    const TKAdrPersonPtr& adrPerson() const { return adrPerson_; }
    const std::string& phone() const { return phone_; }
    const std::string& name() const { return name_; }
    std::shared_ptr<plat::Label> phoneLabel() const { return phoneLabel_; }

private:
    TKAdrPersonPtr adrPerson_;
    std::string phone_, name_;
    std::shared_ptr<plat::Label> phoneLabel_;
    std::shared_ptr<plat::PictureWait> pictureWait_;
};
