/*
 * Holds one helper per process through the platform singleton. umengStat begins the launch page
 * when the shared state's switch is on, then starts the analytics session.
 */
#include "Classes/TuKaKit/CoreKit/TKUmentHelper.h"

#include <string>

#include "Classes/TuKaKit/CoreKit/TukAnalytics.h"
#include "Classes/TuKaKit/CoreKit/TKSharedState.h"
#include "platform/foundation/Services.h"

std::shared_ptr<TKUmentHelper> TKUmentHelper::sharedInstance() {
    return plat::Singleton<TKUmentHelper>::instance([] { return std::shared_ptr<TKUmentHelper>(new TKUmentHelper); });
}

void TKUmentHelper::umengStat() {
    if (TKSharedState::current()->analyticsSwitchOn()) TukAnalytics::beginEvent(std::string("launch_and_load_drivers"));
    TukAnalytics::startAnalytics();
}

void TKUmentHelper::initApp() {}
