#include "Classes/Model/RequestModel/TKConfigParameterModel.h"

#include "orvan-framework/Library/OVExtension.h"

std::shared_ptr<TKConfigParameterModel> TKConfigParameterModel::sharedInstance() {
    static const std::shared_ptr<TKConfigParameterModel> instance = std::make_shared<TKConfigParameterModel>(Key{});
    return instance;
}

bool TKConfigParameterModel::requestFakeData() {
    TKRequestModel::requestFakeData();
    auto finish = std::make_shared<TKFinishReasonListModel>();
    finish->requestFakeData();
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
    auto m = sharedInstance();
    m->initDataFromJson(json);
    m->cityListModel_ = TKCityListModel::parseDataFromJson(json);
    return m;
}
