// Common addresses, address suggestions, places and geocoding.
#include "Classes/TuKaKit/Api/TKApiAccess.h"

#include <string>

// Placeholder bodies: the requests are built, not yet sent.
void TKApiAccess::getAddrListByToken(const Text& token) {
    plat::Value params = plat::Value::object();
    if (token) params["token"] = *token;
    (void)postDataWithPost(params, "p_getaddrlist");
}

void TKApiAccess::editAddrByToken(const Text& token, const Text& name, const Text& displayName, const Text& addr,
                                  TKCoordinate coor, int cotype, const Text& uid, const Text& cityID) {
    plat::Value params = plat::Value::object();
    const auto put = [&params](const char* key, const Text& v) {
        if (v) params[key] = *v;
    };
    put("token", token);
    put("displayname", displayName);
    put("name", name);
    put("addr", addr);
    params["lat"] = std::to_string(coor.latitude);
    params["lng"] = std::to_string(coor.longitude);
    put("uid", uid);
    put("cityid", cityID);
    params["cotype"] = std::to_string(cotype);
    (void)postDataWithPost(params, "p_editaddr");
}
