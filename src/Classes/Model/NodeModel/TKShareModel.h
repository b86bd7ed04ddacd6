#pragma once
// The share part of the server configuration: the microblog texts under "wb".
#include <memory>
#include <string>
#include <utility>

#include "Classes/Model/NodeModel/TKWbShareModel.h"
#include "platform/foundation/Value.h"

class TKShareModel {
public:
    virtual ~TKShareModel() = default;
    virtual std::string className() const { return "TKShareModel"; }

    // nullptr unless json is an object; wbShareModel stays null without a "wb" object.
    static std::shared_ptr<TKShareModel> parseDataFromJson(const plat::Value& json);
    // A new wbShareModel with the built-in texts.
    void addDefaultValue();

    std::shared_ptr<TKWbShareModel> wbShareModel() const { return wbShareModel_; }
    void setWbShareModel(std::shared_ptr<TKWbShareModel> v) { wbShareModel_ = std::move(v); }

private:
    std::shared_ptr<TKWbShareModel> wbShareModel_;
};
