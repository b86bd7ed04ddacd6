/*
 * Reads a geocoded place from a reply. Its hash is built from the name and address, and isEqual
 * compares those hashes. No archive or saved keys are listed, so the table serves only parsing and
 * description.
 */
#include "Classes/Model/NodeModel/TKGeoCodingModel.h"

#include "Classes/Model/Base/TKModelFields.h"
#include "orvan-framework/Library/OVExtension.h"

std::span<const tkmodel::Field<TKGeoCodingModel>> TKGeoCodingModel::fields() {
    using tkmodel::Read;
    using M = TKGeoCodingModel;
    // member, reply key, reading, archive key, saved key, described as
    static const tkmodel::Field<M> table[] = {
        {&M::displayname_, "displayname", Read::Text, nullptr, nullptr, "displayname"},
        {&M::address_, "address", Read::Text, nullptr, nullptr, "address"},
        {&M::cotype_, "cotype", Read::Int, nullptr, nullptr, "cotype"},
        {&M::uid_, "uid", Read::Text, nullptr, nullptr, "uid"},
        {&M::lat_, "lat", Read::Text},
        {&M::lng_, "lng", Read::Text},
    };
    return table;
}

std::shared_ptr<TKGeoCodingModel> TKGeoCodingModel::parseDataFromJson(const plat::Value& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<TKGeoCodingModel>();
    tkmodel::readFields(*m, json, fields());
    return m;
}

// For example, displayname "A" and address "B" hash the text "AB". With only one of the two set,
// that text is hashed alone.
std::size_t TKGeoCodingModel::hash() const {
    if (!displayname_ && !address_) return std::hash<const void*>{}(this);
    if (!address_) return tkmodel::hashText(*displayname_);
    if (!displayname_) return tkmodel::hashText(*address_);
    return tkmodel::hashText(*displayname_ + *address_);
}

// A null other is never equal. Only the hash values are compared; the texts themselves are not
// checked again.
bool TKGeoCodingModel::isEqual(const std::shared_ptr<TKGeoCodingModel>& other) const {
    return other && other->hash() == hash();
}

std::string TKGeoCodingModel::description() const { return tkmodel::describeFields(*this, fields()); }
