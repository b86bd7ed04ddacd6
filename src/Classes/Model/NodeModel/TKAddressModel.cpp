/*
 * Builds the common addresses saved under a tag (home or company), either from a reply or from a
 * chosen candidate, and writes them in the saved form. One fields() table drives readFields,
 * saveFields, encodeSavedFields and describeFields, so the Value path and the encoder path write
 * the same keys. parseDataFromJson copies the reply's name into the tag.
 * parseDataFromAddrRecommendModel instead puts the tag into both name and tag, and the candidate's
 * name into displayName. hash combines tag, name, addr and displayName.
 */
#include "Classes/Model/NodeModel/TKAddressModel.h"

#include "Classes/Model/Base/TKModelFields.h"
#include "Classes/Model/NodeModel/TKAddrRecommendModel.h"
#include "orvan-framework/Library/OVExtension.h"

// Tag texts for the two common addresses, declared extern in the header.
const char* const kTKAddressTagHome = "家";
const char* const kTKAddressTagCompany = "公司";

// tag has no reply key, so only the saved form, construction or a setter sets it. lat and lng are
// read as floats. cotype, uid and cityid are saved but carry no description name.
std::span<const tkmodel::Field<TKAddressModel>> TKAddressModel::fields() {
    using tkmodel::Read;
    using M = TKAddressModel;
    // member, reply key, reading, archive key, saved key, described as
    static const tkmodel::Field<M> table[] = {
        {&M::name_, "name", Read::Text, nullptr, "name", "name"},
        {&M::addr_, "addr", Read::Text, nullptr, "addr", "addr"},
        {&M::tag_, nullptr, Read::None, nullptr, "tag", "tag"},
        {&M::lat_, "lat", Read::Float, nullptr, "lat", "lat"},
        {&M::lng_, "lng", Read::Float, nullptr, "lng", "lng"},
        {&M::displayName_, "displayname", Read::Text, nullptr, "displayname", "displayName"},
        {&M::cotype_, "cotype", Read::Int, nullptr, "cotype"},
        {&M::uid_, "uid", Read::Text, nullptr, "uid"},
        {&M::cityid_, "cityid", Read::Text, nullptr, "cityid"},
    };
    return table;
}

std::shared_ptr<TKAddressModel> TKAddressModel::parseDataFromJson(const plat::Value& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<TKAddressModel>();
    tkmodel::readFields(*m, json, fields());
    // Runs after readFields, because the table gives tag no reply key.
    m->tag_ = m->name_;
    return m;
}

plat::Value TKAddressModel::toDictForCommonAddress() const {
    plat::Value dict = plat::Value::object();
    tkmodel::saveFields(*this, dict, fields());
    return dict;
}

// Shares the table with toDictForCommonAddress, so the two saved paths stay in step.
void TKAddressModel::encodeForCommonAddress(plat::journal::Encoder& out) const {
    tkmodel::encodeSavedFields(*this, out, fields());
}

std::shared_ptr<TKAddressModel> TKAddressModel::parseDataFromAddrRecommendModel(
    const std::shared_ptr<TKAddrRecommendModel>& model, const std::optional<std::string>& tag) {
    if (!model) return nullptr;
    auto m = std::make_shared<TKAddressModel>();
    m->name_ = tag;
    m->tag_ = tag;
    m->displayName_ = model->name();
    m->addr_ = model->displayAddress();
    // Candidate coordinates are texts; textFloatValue turns "39.9" into 39.9f, and an absent text
    // gives 0.
    m->lat_ = model->lat() ? textFloatValue(*model->lat()) : 0.0f;
    m->lng_ = model->lng() ? textFloatValue(*model->lng()) : 0.0f;
    m->uid_ = model->uid();
    m->cotype_ = model->cotype();
    // The candidate's cityID is filled only from its saved form or a setter, so it is often
    // absent.
    m->cityid_ = model->cityID();
    return m;
}

std::size_t TKAddressModel::hash() const {
    return tkmodel::hashText(tkmodel::obj(tag_) + tkmodel::obj(name_) + tkmodel::obj(addr_) + tkmodel::obj(displayName_));
}

std::string TKAddressModel::description() const { return tkmodel::describeFields(*this, fields()); }
