/*
 * Makes address-book entries and draws their pictures on demand through the shared picture cache.
 */
#include "Classes/MoreModules/ShareToFriendModule/TKAdrPerson.h"

#include "platform/ui/PictureCache.h"

std::shared_ptr<TKAdrPerson> TKAdrPerson::create(std::string name, std::string phoneNums, PictureBytes headImageData,
                                                 Refusals refusals) {
    return std::make_shared<TKAdrPerson>(Passkey{}, std::move(name), std::move(phoneNums), std::move(headImageData),
                                         std::move(refusals));
}

plat::ImagePtr TKAdrPerson::headImage(plat::Size points, float scale) const {
    // Without bytes there is no picture. Otherwise the cache decodes them at points times scale
    // and counts a failed decode in refusals_.
    return headImageData_ ? plat::PictureCache::shared().picture(headImageData_, points, scale, refusals_) : nullptr;
}
