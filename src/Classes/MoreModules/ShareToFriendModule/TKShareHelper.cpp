/*
 * Gives the social-share kit its application key and enables Sina Weibo single sign-on, at most
 * once per run, guarded by a flag in the global setting.
 */
#include "Classes/MoreModules/ShareToFriendModule/TKShareHelper.h"

#include <string_view>

#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "platform/foundation/Settings.h"
#include "platform/sdk/SocialShare.h"

namespace {

constexpr std::string_view kUmengAppKey = "5228443418af0f804d700159";

}  // namespace

std::string TKShareHelper::umengAppKey() {
    // A non-empty setting wins; an empty one falls back to the built-in key.
    const std::string& value = plat::Settings::current()->socialShareKey;
    return !value.empty() ? value : std::string(kUmengAppKey);
}

void TKShareHelper::initUmengAppKey() {
    auto setting = TKGlobalSetting::sharedInstance();
    if (setting->hasSetUmengAppKey()) return;
    setting->setHasSetUmengAppKey(true);
    auto& kit = plat::SocialShare::shared();
    kit.setAppKey(umengAppKey());
    kit.setSsoEnabled("sina", true);
}
