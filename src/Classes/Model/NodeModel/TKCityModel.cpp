/*
 * Parses one service city: the fields() table reads the id, name, call type, message and centre.
 * The method then fills the tip list model the city starts with, using "tip_title" and the "tip"
 * array of amounts. description reads the same table.
 */
#include "Classes/Model/NodeModel/TKCityModel.h"

#include "Classes/Model/Base/TKModelFields.h"
#include "orvan-framework/Library/OVExtension.h"

// No archive or saved keys appear, so this table serves reading and describing only; c_lat and
// c_lng have no description name.
std::span<const tkmodel::Field<TKCityModel>> TKCityModel::fields() {
    using tkmodel::Read;
    using M = TKCityModel;
    // member, reply key, reading, archive key, saved key, described as
    static const tkmodel::Field<M> table[] = {
        {&M::ID_, "c_id", Read::Text, nullptr, nullptr, "ID"},
        {&M::name_, "c_name", Read::Text, nullptr, nullptr, "name"},
        {&M::callType_, "call_type", Read::Int, nullptr, nullptr, "callType"},
        {&M::callMsg_, "call_msg", Read::Text, nullptr, nullptr, "callMsg"},
        {&M::c_lat_, "c_lat", Read::Double},
        {&M::c_lng_, "c_lng", Read::Double},
    };
    return table;
}

std::shared_ptr<TKCityModel> TKCityModel::parseDataFromJson(const plat::Value& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<TKCityModel>();
    tkmodel::readFields(*m, json, fields());

    TKTipListModel* tips = m->tipListModel_.get();  // the fresh one the model starts with
    tips->setTipTitle(stringValueForKey(json, "tip_title", std::nullopt, 2));
    if (auto amounts = arrayValueForKey(json, "tip")) {
        // Reserves room for the whole array, even though skipped entries add nothing.
        tips->list().reserve(amounts->size());
        for (const auto& amount : *amounts) {
            // Numbers and numeric texts only; a null or a dictionary is no amount.
            if (!amount.is_number() && !amount.is_boolean() && !amount.is_string()) continue;
            // Each kept amount becomes an integer through intValue with default 0 and then text
            // through fmtD; for example, 5 or "5" becomes fmtD(5).
            tips->list().push_back(tkmodel::fmtD(intValue(amount, 0)));
        }
    }
    return m;
}

std::string TKCityModel::description() const { return tkmodel::describeFields(*this, fields()); }
