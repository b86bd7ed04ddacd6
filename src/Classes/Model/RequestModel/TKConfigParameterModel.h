#pragma once
// The fixed lists of reasons, tips and complaint types, one per process.
#include <memory>
#include <string>
#include <utility>

#include "Classes/Model/Base/TKRequestModel.h"
#include "Classes/Model/RequestModel/TKCityListModel.h"
#include "Classes/Model/RequestModel/TKComplainsListModel.h"
#include "Classes/Model/RequestModel/TKFinishReasonListModel.h"
#include "Classes/Model/NodeModel/TKTipListModel.h"

class TKConfigParameterModel : public TKRequestModel {
public:
    static std::shared_ptr<TKConfigParameterModel> sharedInstance();
    std::string className() const override { return "TKConfigParameterModel"; }

    // Fresh fixed lists each time, so nothing is doubled.
    bool requestFakeData() override;
    // As every creation of this class, gives the one instance: the envelope and cityListModel
    // are read into it. nullptr unless json is an object.
    static std::shared_ptr<TKConfigParameterModel> parseDataFromJson(const plat::Value& json);

    std::shared_ptr<TKFinishReasonListModel> finishResonListModel() const { return finishResonListModel_; }
    void setFinishResonListModel(std::shared_ptr<TKFinishReasonListModel> v) { finishResonListModel_ = std::move(v); }
    std::shared_ptr<TKTipListModel> tipListModel() const { return tipListModel_; }
    void setTipListModel(std::shared_ptr<TKTipListModel> v) { tipListModel_ = std::move(v); }
    std::shared_ptr<TKComplainsListModel> complainsListModel() const { return complainsListModel_; }
    void setComplainsListModel(std::shared_ptr<TKComplainsListModel> v) { complainsListModel_ = std::move(v); }
    std::shared_ptr<TKCityListModel> cityListModel() const { return cityListModel_; }
    void setCityListModel(std::shared_ptr<TKCityListModel> v) { cityListModel_ = std::move(v); }

private:
    struct Key {};

public:
    explicit TKConfigParameterModel(Key) {}

private:
    std::shared_ptr<TKFinishReasonListModel> finishResonListModel_;
    std::shared_ptr<TKTipListModel> tipListModel_;
    std::shared_ptr<TKComplainsListModel> complainsListModel_;
    std::shared_ptr<TKCityListModel> cityListModel_;
};
