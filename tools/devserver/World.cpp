#include "World.h"

#include <openssl/rand.h>

#include "Signing.h"

namespace tuka::dev {

World::World() {
    config = {
        {"version", "1"},
        {"poll_interval", 3},
        {"coor_interval", 9},
        {"audio_time", "13"},
        {"is_use_um", 0},
        {"city",
         {{{"c_id", "1"},
           {"c_name", "北京"},
           {"c_lat", 39.915},
           {"c_lng", 116.404},
           {"call_type", 0},
           {"tip", {0, 5, 10}},
           {"tip_title", "加小费"}}}},
    };
}

std::string World::issueToken(const std::string& phone) {
    unsigned char random[16];
    std::string token;
    do {
        if (RAND_bytes(random, sizeof random) != 1) return {};
        token = sha1Hex(std::string_view(reinterpret_cast<const char*>(random), sizeof random))
                    .substr(0, 32);
    } while (tokens.count(token));
    tokens[token] = phone;
    return token;
}

std::string World::phoneOf(const std::string& token) const {
    auto it = tokens.find(token);
    return it == tokens.end() ? std::string() : it->second;
}

}  // namespace tuka::dev
