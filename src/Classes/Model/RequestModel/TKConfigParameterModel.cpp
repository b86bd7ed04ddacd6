/*
 * Keeps one shared instance, reached through sharedInstance; because the constructor needs the
 * private Key, other code cannot make its own. requestFakeData rebuilds the three fixed lists.
 * parseDataFromJson writes the envelope and the city list into that same instance, so every holder
 * of it sees the last parse.
 */
#include "Classes/Model/RequestModel/TKConfigParameterModel.h"

#include "orvan-framework/Library/OVExtension.h"
#include "platform/foundation/Services.h"

std::shared_ptr<TKConfigParameterModel> TKConfigParameterModel::sharedInstance() {
    return plat::Singleton<TKConfigParameterModel>::instance([] { return std::make_shared<TKConfigParameterModel>(Key{}); });
}

bool TKConfigParameterModel::requestFakeData() {
    TKRequestModel::requestFakeData();
    auto finish = std::make_shared<TKFinishReasonListModel>();
    finish->requestFakeData();
    // New list objects replace the old ones; TKComplainsListModel::requestFakeData appends, so
    // refilling an old list would make it grow.
    finishResonListModel_ = finish;
    auto tips = std::make_shared<TKTipListModel>();
    tips->requestFakeData();
    tipListModel_ = tips;
    auto complains = std::make_shared<TKComplainsListModel>();
    complains->requestFakeData();
    complainsListModel_ = complains;
    return true;
}

std::shared_ptr<TKConfigParameterModel> TKConfigParameterModel::parseDataFromJson(const plat::Value& json) {
    if (!json.is_object()) return nullptr;
    // The shared instance is returned and changed in place, so pointers handed out before now see
    // the new values.
    auto m = sharedInstance();
    m->initDataFromJson(json);
    m->cityListModel_ = TKCityListModel::parseDataFromJson(json);
    return m;
}
