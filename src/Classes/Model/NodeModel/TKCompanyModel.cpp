/*
 * Builds the operator's contact model from either the configuration's "|"-separated company text
 * or a JSON object. The text path sorts each item's value into e-mail, phone or web site by what
 * it looks like, and keeps the whole text as lines. The JSON path reads four fixed keys.
 */
#include "Classes/Model/NodeModel/TKCompanyModel.h"

#include "Classes/Model/Base/TKModelText.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "orvan-framework/Library/OVExtension.h"

std::shared_ptr<TKCompanyModel> TKCompanyModel::parseDataFromString(const std::string& text) {
    auto m = std::make_shared<TKCompanyModel>();
    for (const auto& item : tkmodel::split(text, "|")) {
        const auto parts = tkmodel::split(item, ":");
        if (parts.size() < 2) continue;  // the company's name
        // The value is the second ":" piece, checked as e-mail, then phone, then web site; the
        // first test that matches wins, and a later item of the same kind overwrites an earlier
        // one.
        const std::string& value = parts[1];
        if (TKGlobal::isEmail(value))
            m->eMail_ = value;
        else if (TKGlobal::isPhone(value))
            m->phone_ = value;
        else if (TKGlobal::isWebSite(value))
            m->webSite_ = value;
    }
    // Turns each "|" into a line break, so "A|B" becomes "A\nB"; name and addr are not set on this
    // path.
    std::string lines = text;
    for (char& c : lines) {
        if (c == '|') c = '\n';
    }
    m->companyText_ = lines;
    return m;
}

std::shared_ptr<TKCompanyModel> TKCompanyModel::parseDataFromJson(const plat::Value& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<TKCompanyModel>();
    // This path sets neither eMail nor companyText.
    m->name_ = stringValueForKey(json, "name", std::nullopt, 2);
    m->addr_ = stringValueForKey(json, "addr", std::nullopt, 2);
    m->phone_ = stringValueForKey(json, "phone", std::nullopt, 2);
    m->webSite_ = stringValueForKey(json, "website", std::nullopt, 2);
    return m;
}
