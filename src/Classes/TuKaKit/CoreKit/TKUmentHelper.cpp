#include "Classes/TuKaKit/CoreKit/TKUmentHelper.h"

#include <string>

#include "Classes/TuKaKit/CoreKit/TukAnalytics.h"
#include "Classes/TuKaKit/CoreKit/TKSharedState.h"

std::shared_ptr<TKUmentHelper> TKUmentHelper::sharedInstance() {
    static const std::shared_ptr<TKUmentHelper> instance(new TKUmentHelper);
    return instance;
}

void TKUmentHelper::umengStat() {
    if (TKSharedState::current()->analyticsSwitchOn()) TukAnalytics::beginEvent(std::string("launch_and_load_drivers"));
    TukAnalytics::startAnalytics();
}

void TKUmentHelper::initApp() {}
