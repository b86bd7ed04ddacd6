#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "Operations.h"
#include "Passenger.h"

namespace tuka::dev {

namespace {


struct Place {
    const char* uid;
    const char* name;
    const char* address;
    const char* district;
    double lat;
    double lng;
};

// A few fixed places of Beijing stand for the map service behind the place operations.
constexpr const char* kCity = "北京";
const Place kPlaces[] = {
    {"bj-0001", "天安门广场", "北京市东城区东长安街", "东城区", 39.908722, 116.397499},
    {"bj-0002", "王府井", "北京市东城区王府井大街", "东城区", 39.914200, 116.410400},
    {"bj-0003", "北京站", "北京市东城区毛家湾胡同甲13号", "东城区", 39.902800, 116.427100},
    {"bj-0004", "北京西站", "北京市丰台区莲花池东路118号", "丰台区", 39.894900, 116.321600},
    {"bj-0005", "北京南站", "北京市丰台区永外大街车站路12号", "丰台区", 39.865200, 116.378700},
    {"bj-0006", "国贸", "北京市朝阳区建国门外大街1号", "朝阳区", 39.909000, 116.458800},
    {"bj-0007", "三里屯", "北京市朝阳区三里屯路19号", "朝阳区", 39.932500, 116.454700},
    {"bj-0008", "中关村", "北京市海淀区中关村大街27号", "海淀区", 39.983400, 116.316500},
    {"bj-0009", "首都机场T3航站楼", "北京市顺义区首都机场路", "顺义区", 40.052500, 116.609900},
};

// Metres between two positions on a sphere of the earth's radius (good enough for ranking).
double distance(double lat1, double lng1, double lat2, double lng2) {
    constexpr double kRadius = 6378700.0;
    constexpr double kDegree = 3.14159265358979323846 / 180.0;
    const double x = (lng2 - lng1) * kDegree * std::cos((lat1 + lat2) / 2 * kDegree);
    const double y = (lat2 - lat1) * kDegree;
    return std::sqrt(x * x + y * y) * kRadius;
}

// A number the client sent as text; nothing when it is not one.
bool readNumber(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return end && *end == '\0' && std::isfinite(out);
}

bool validPosition(const Call& call, double& lat, double& lng) {
    return readNumber(call.param("lat"), lat) && readNumber(call.param("lng"), lng) && lat > 0.1 && lng > 0.1;
}

// The places nearest first; without a valid position, in table order.
std::vector<const Place*> byDistance(const Call& call) {
    std::vector<const Place*> places;
    for (const Place& place : kPlaces) places.push_back(&place);
    double lat = 0, lng = 0;
    if (validPosition(call, lat, lng)) {
        std::stable_sort(places.begin(), places.end(), [lat, lng](const Place* a, const Place* b) {
            return distance(lat, lng, a->lat, a->lng) < distance(lat, lng, b->lat, b->lng);
        });
    }
    return places;
}

// Either text begins with the other; the empty text matches nothing.
bool samePrefix(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    return a.rfind(b, 0) == 0 || b.rfind(a, 0) == 0;
}

// The places whose name or address holds the query; with "filter" "1" only those of the city.
std::vector<const Place*> matching(const Call& call) {
    std::vector<const Place*> found;
    const std::string query = call.param("query");
    if (query.empty()) return found;
    const std::string city = call.param("city");
    if (call.param("filter") == "1" && !city.empty() && !samePrefix(city, kCity)) return found;
    for (const Place& place : kPlaces) {
        if (std::string(place.name).find(query) != std::string::npos ||
            std::string(place.address).find(query) != std::string::npos)
            found.push_back(&place);
    }
    return found;
}

// A place as the suggestion and search replies list it: coordinates as numbers.
nlohmann::json placeResult(const Place& place) {
    return {{"uid", place.uid},     {"displayname", place.name}, {"address", place.address},
            {"city", kCity},        {"district", place.district}, {"lat", place.lat},
            {"lng", place.lng},     {"cotype", 1}};
}

// A place near the position, coordinates as texts.
nlohmann::json nearbyEntry(const Place& place) {
    return {{"uid", place.uid},          {"displayname", place.name},       {"address", place.address},
            {"lat", std::to_string(place.lat)}, {"lng", std::to_string(place.lng)}, {"cotype", 1}};
}

nlohmann::json placeList(const std::vector<const Place*>& places) {
    nlohmann::json list = nlohmann::json::array();
    for (const Place* place : places) list.push_back(placeResult(*place));
    return list;
}

}  // namespace

void addPlaceOperations(OperationTable& table) {
    // Common addresses are kept per phone, one per name (the tag).
    table["p_editaddr"] = {Base::Api, Verb::Post, [](Call& call) {
        const std::string phone = passengerOf(call);
        if (phone.empty()) return invalidToken();
        const std::string name = call.param("name");
        if (name.empty()) return envelope(err::kBadRequest, "参数错误");
        nlohmann::json entry = {{"name", name},
                                {"displayname", call.param("displayname")},
                                {"addr", call.param("addr")},
                                {"lat", call.param("lat")},
                                {"lng", call.param("lng")},
                                {"cotype", std::atoi(call.param("cotype").c_str())},
                                {"uid", call.param("uid")},
                                {"cityid", call.param("cityid")}};
        call.world.commonAddresses[phone][name] = entry;
        nlohmann::json reply = envelope();
        reply["address"] = entry["addr"];
        return reply;
    }};

    table["p_getaddrlist"] = {Base::Api, Verb::Post, [](Call& call) {
        const std::string phone = passengerOf(call);
        if (phone.empty()) return invalidToken();
        nlohmann::json list = nlohmann::json::array();
        if (auto it = call.world.commonAddresses.find(phone); it != call.world.commonAddresses.end())
            for (const auto& entry : it->second) list.push_back(entry.second);
        nlohmann::json reply = envelope();
        reply["addrlist"] = list;
        return reply;
    }};

    // Removing a name that is not there is not an error: the outcome is the same.
    table["p_removeaddr"] = {Base::Api, Verb::Post, [](Call& call) {
        const std::string phone = passengerOf(call);
        if (phone.empty()) return invalidToken();
        const std::string name = call.param("name");
        if (name.empty()) return envelope(err::kBadRequest, "参数错误");
        if (auto it = call.world.commonAddresses.find(phone); it != call.world.commonAddresses.end())
            it->second.erase(name);
        return envelope();
    }};

    // The nearest places, coordinates as texts.
    table["p_addrrecommend"] = {Base::Api, Verb::Get, [](Call& call) {
        nlohmann::json list = nlohmann::json::array();
        const auto places = byDistance(call);
        for (std::size_t i = 0; i < places.size() && i < 5; ++i) list.push_back(nearbyEntry(*places[i]));
        nlohmann::json reply = envelope();
        reply["addrlist"] = list;
        return reply;
    }};

    table["p_placesuggestion"] = {Base::Api, Verb::Get, [](Call& call) {
        nlohmann::json reply = envelope();
        reply["result"] = placeList(matching(call));
        return reply;
    }};

    table["p_placesearch"] = {Base::Api, Verb::Get, [](Call& call) {
        nlohmann::json reply = envelope();
        reply["result"] = placeList(matching(call));
        return reply;
    }};

    // The map kit's address search: the first place whose name or address holds the text.
    table["geocoder"] = {Base::Outside, Verb::Get, [](Call& call) {
        const std::string address = call.param("address");
        if (address.empty()) return nlohmann::json{{"status", 1}, {"message", "no address"}};
        for (const Place& place : kPlaces) {
            if (std::string(place.name).find(address) != std::string::npos ||
                std::string(place.address).find(address) != std::string::npos)
                return nlohmann::json{{"status", 0},
                                      {"result", {{"location", {{"lat", place.lat}, {"lng", place.lng}}}}}};
        }
        return nlohmann::json{{"status", 2}, {"message", "not found"}};
    }};

    // The passenger's choice is only taken note of.
    table["p_noticeaddress"] = {Base::Api, Verb::Get, [](Call&) { return envelope(); }};

    // The street of the nearest place, then the places nearest first.
    table["p_reversegeocoding"] = {Base::Api, Verb::Get, [](Call& call) {
        double lat = 0, lng = 0;
        if (!validPosition(call, lat, lng)) return envelope(err::kBadRequest, "参数错误");
        const auto places = byDistance(call);
        nlohmann::json result = nlohmann::json::array();
        for (std::size_t i = 0; i < places.size() && i < 5; ++i) result.push_back(nearbyEntry(*places[i]));
        nlohmann::json reply = envelope();
        reply["city"] = kCity;
        reply["addr"] = places.front()->address;
        reply["result"] = result;
        return reply;
    }};
}

}  // namespace tuka::dev
