/*
 * Reads a driver from a reply, an archive or the saved server form, all through one row table with
 * six columns and an optional getter. It has a photo link builder that is shared by the whole
 * process and kept in an atomic function pointer. avatar_url() calls that builder lazily for
 * drivers whose reply carried no usable link. Because the link is filled on first read, the const
 * getter writes to mutable members. parseDataFromJson also rejects drivers with an unusable
 * position.
 */
#include "Classes/Model/NodeModel/TKDriverModel.h"

#include <atomic>

#include "Classes/Model/Base/TKModelFields.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "orvan-framework/Library/OVExtension.h"

namespace {

// This is a function-local static, so it starts as null before any set. The atomic load and store
// let one thread register the builder while another reads it.
std::atomic<TKDriverModel::PhotoURLBuilder>& photoURLBuilder() {
    static std::atomic<TKDriverModel::PhotoURLBuilder> builder{nullptr};
    return builder;
}

}  // namespace

void TKDriverModel::setPhotoURLBuilder(PhotoURLBuilder builder) { photoURLBuilder().store(builder); }

// Returns no link while no builder is registered. Otherwise the builder's string always comes back
// as an engaged optional.
std::optional<std::string> TKDriverModel::photoURL(const std::optional<std::string>& driverId) {
    const PhotoURLBuilder builder = photoURLBuilder().load();
    if (!builder) return std::nullopt;
    return builder(driverId);
}

std::span<const tkmodel::Field<TKDriverModel>> TKDriverModel::fields() {
    using tkmodel::Read;
    using M = TKDriverModel;
    // member, reply key, reading, archive key, saved key, described as
    static const tkmodel::Field<M> table[] = {
        {&M::did_, "did", Read::Text, "did", "did", "did"},
        {&M::name_, "name", Read::Text, "name", "name", "name"},
        {&M::company_, "company", Read::Text, "company", "company", "company"},
        {&M::identity_, "identity", Read::Text, "identity", "identity", "identity"},
        {&M::card_, "card", Read::Text, "card", "card", "card"},
        {&M::avatar_url_, "avatar_url", Read::Text, "avatar_url", "avatar_url", "avatar_url", &M::avatar_url},
        {&M::phoneNumber_, "phone", Read::Text, "phoneNumber", "phone", "phoneNumber"},
        {&M::rank_, "level", Read::Float, "rank", "level", "rank"},
        {&M::orderCount_, "cnt_order", Read::Int, "orderCount", "cnt_order", "orderCount"},
        {&M::goodCmtCount_, "cnt_good_cmt", Read::Int, "goodCmtCount", "cnt_good_cmt", nullptr},
        {&M::lat_, "lat", Read::Float, "lat", nullptr, nullptr},
        {&M::lng_, "lng", Read::Float, "lng", nullptr, nullptr},
    };
    return table;
}

std::shared_ptr<TKDriverModel> TKDriverModel::parseDataFromJson(const plat::Value& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<TKDriverModel>();
    tkmodel::readFields(*m, json, fields());
    // The flag is raised when the reply's link fails TKGlobal::isValidString; the link is then
    // made on first read.
    m->photoLinkDue_ = !TKGlobal::isValidString(m->avatar_url_);

    // Both keys sent (null counts) but a coordinate unusable: the taxi cannot be placed.
    if (json.contains("lat") && json.contains("lng") &&
        (static_cast<double>(m->lat_) < 0.1 || static_cast<double>(m->lng_) < 0.1))
        return nullptr;
    return m;
}

const std::optional<std::string>& TKDriverModel::avatar_url() const {
    if (photoLinkDue_) {
        // Until the server client has registered its link maker the link stays due.
        if (std::optional<std::string> link = photoURL(did_)) {
            // Once a link is made it is cached and the flag is cleared, so the builder is called
            // at most once per driver.
            photoLinkDue_ = false;
            avatar_url_ = std::move(link);
        }
    }
    return avatar_url_;
}

plat::Value TKDriverModel::toData() const {
    plat::Value d = plat::Value::object();
    tkmodel::saveFields(*this, d, fields());
    return d;
}

std::string TKDriverModel::description() const {
    return tkmodel::objectText(className(), this) + "," + tkmodel::describeFields(*this, fields());
}

void TKDriverModel::encodeWithCoder(plat::Coder& coder) const { tkmodel::encodeFields(*this, coder, fields()); }

// photoLinkDue_ stays false here, so a decoded driver keeps its archived link and never asks the
// builder.
std::shared_ptr<TKDriverModel> TKDriverModel::initWithCoder(const plat::Coder& coder) {
    if (!coder.dict().is_object()) return nullptr;
    auto m = std::make_shared<TKDriverModel>();
    tkmodel::decodeFields(*m, coder, fields());
    return m;
}
