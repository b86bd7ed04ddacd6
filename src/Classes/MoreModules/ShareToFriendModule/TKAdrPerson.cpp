#include "Classes/MoreModules/ShareToFriendModule/TKAdrPerson.h"

std::shared_ptr<TKAdrPerson> TKAdrPerson::create(std::string name, std::string phoneNums, plat::ImagePtr headImage) {
    return std::make_shared<TKAdrPerson>(Passkey{}, std::move(name), std::move(phoneNums), std::move(headImage));
}
