#include "OutsideServices.h"

#include <cmath>
#include <cstdio>

namespace tuka::dev {

namespace {

// "lng,lat" as the travel-time query writes a point.
bool readPoint(const std::string& text, double& lat, double& lng) {
    int used = 0;
    if (std::sscanf(text.c_str(), "%lf,%lf%n", &lng, &lat, &used) != 2) return false;
    return used == static_cast<int>(text.size()) && std::isfinite(lat) && std::isfinite(lng);
}

struct Place {
    const char* name;
    double lat, lng;
};

// Places the location service knows by name; farther than 5 km from all of them it names none.
constexpr Place kPlaces[] = {
    {"天安门广场", 39.9055, 116.3976}, {"北京站", 39.9029, 116.4270},   {"国贸", 39.9088, 116.4605},
    {"中关村", 39.9834, 116.3160},     {"望京", 39.9965, 116.4700},     {"北京西站", 39.8950, 116.3220},
};

}  // namespace

void addOutsideServices(OperationTable& table) {
    // Distance in metres and minutes by car between two WGS-84 points.
    table["navtime"] = {Base::Outside, Verb::Get, [](Call& call) {
        double startLat = 0, startLng = 0, destLat = 0, destLng = 0;
        if (call.param("qt") != "navtime" || !readPoint(call.param("start"), startLat, startLng) ||
            !readPoint(call.param("dest"), destLat, destLng))
            return nlohmann::json{{"info", {{"error", 1}, {"message", "bad query"}}}};
        // Roads are about a third longer than the straight line; 500 m a minute.
        const double metres = World::distanceMetres(startLat, startLng, destLat, destLng) * 1.3;
        return nlohmann::json{{"info", {{"error", 0}}},
                              {"detail", {{"distance", std::lround(metres)}, {"time", std::lround(metres / 500)}}}};
    }};

    // The nearest known place and the city of a position.
    table["loc"] = {Base::Outside, Verb::Post, [](Call& call) {
        const nlohmann::json body = nlohmann::json::parse(call.request.body, nullptr, false);
        const nlohmann::json* location = body.is_object() && body.contains("location") ? &body["location"] : nullptr;
        if (!location || !location->is_object() || !location->value("latitude", nlohmann::json()).is_number() ||
            !location->value("longitude", nlohmann::json()).is_number())
            return nlohmann::json{{"status", 1}, {"message", "bad request"}};
        const double lat = (*location)["latitude"].get<double>();
        const double lng = (*location)["longitude"].get<double>();

        nlohmann::json poilist = nlohmann::json::array();
        const Place* nearest = nullptr;
        double nearestMetres = 5000;
        for (const Place& place : kPlaces) {
            const double metres = World::distanceMetres(lat, lng, place.lat, place.lng);
            if (metres <= nearestMetres) {
                nearest = &place;
                nearestMetres = metres;
            }
        }
        if (nearest) poilist.push_back({{"name", nearest->name}, {"dist", std::lround(nearestMetres)}});

        nlohmann::json details = {{"poilist", poilist}};
        if (const nlohmann::json* city = call.world.cityNear(lat, lng)) {
            const auto it = city->find("c_name");
            std::string name = it != city->end() && it->is_string() ? it->get<std::string>() : std::string();
            if (!name.empty() && (name.size() < 3 || name.compare(name.size() - 3, 3, "市") != 0)) name += "市";
            details["subnation"] = {{"city", name}};
        }
        return nlohmann::json{{"status", 0}, {"details", details}};
    }};
}

}  // namespace tuka::dev
