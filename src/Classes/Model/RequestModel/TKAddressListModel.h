#pragma once
// The common addresses, at most one per tag, as the server and user defaults ("commonAddress")
// hold them.
#include <memory>
#include <optional>
#include <string>

#include "Classes/Model/Base/TKRequestModel.h"
#include "Classes/Model/NodeModel/TKAddressModel.h"

class TKAddressListModel : public TKRequestListModel<TKAddressModel> {
public:
    std::string className() const override { return "TKAddressListModel"; }

    // "p_getaddrlist" or the stored form: the envelope and the entries of "addrlist".
    // nullptr unless json is an object.
    static std::shared_ptr<TKAddressListModel> parseDataFromJson(const plat::Value& json);
    // The list stored under "commonAddress"; nullptr when nothing usable is stored.
    static std::shared_ptr<TKAddressListModel> readDataFromUserDefault();

    // Replaces the entry with the same tag (the new one goes last), or appends. Not stored.
    void addAddrRecommendModel(const std::shared_ptr<TKAddressModel>& model);
    // Writes the list under "commonAddress" and synchronises at once.
    void saveCommonAddressData() const;
    // The first entry with that tag (the entry itself), or null.
    std::shared_ptr<TKAddressModel> getNameByTag(const std::optional<std::string>& tag) const;
};
