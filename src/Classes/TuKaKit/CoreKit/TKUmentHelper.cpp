#include "Classes/TuKaKit/CoreKit/TKUmentHelper.h"

#include <string>

#include "Classes/TuKaKit/CoreKit/TukAnalytics.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"

std::shared_ptr<TKUmentHelper> TKUmentHelper::sharedInstance() {
    static const std::shared_ptr<TKUmentHelper> instance(new TKUmentHelper);
    return instance;
}

void TKUmentHelper::umengStat() {
    const auto config = TKGlobalSetting::sharedInstance()->configModel();
    if (config && config->is_use_um() != 0) TukAnalytics::beginEvent(std::string("launch_and_load_drivers"));
    TukAnalytics::startAnalytics();
}

void TKUmentHelper::initApp() {}
