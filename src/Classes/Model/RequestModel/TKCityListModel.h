#pragma once
// The service cities of the server configuration, in the server's order.
#include <memory>
#include <string>

#include "Classes/Model/Base/TKRequestModel.h"
#include "Classes/Model/NodeModel/TKCityModel.h"

class TKCityListModel : public TKRequestListModel<TKCityModel> {
public:
    std::string className() const override { return "TKCityListModel"; }

    // The envelope and the cities of "city" (a reply or the whole configuration); elements
    // that are not dictionaries are skipped. nullptr unless json is an object.
    static std::shared_ptr<TKCityListModel> parseDataFromJson(const plat::Value& json);
    // The same for a list under "citylist".
    static std::shared_ptr<TKCityListModel> parseDataFromDic(const plat::Value& json);

private:
    static std::shared_ptr<TKCityListModel> parse(const plat::Value& json, const char* key);
};
