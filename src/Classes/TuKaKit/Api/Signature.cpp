#include "Classes/TuKaKit/Api/Signature.h"

#include "Classes/TuKaKit/Api/TKApiSettings.h"
#include "orvan-framework/Library/OVDigest.h"

std::string Signature::getSigature(const plat::Value& params) {
    const std::string salt = TKApiSettings::signSalt();
    std::string text = salt;
    if (params.is_object()) {
        // The dictionary keeps its names in plain byte order.
        for (auto it = params.begin(); it != params.end(); ++it) {
            if (it.key().starts_with("__x_")) continue;
            text += it.key();
            text += it->is_string() ? it->get_ref<const std::string&>() : plat::describe(*it);
        }
    }
    text += salt;
    return sha1(text);
}

std::string Signature::sha1(const std::string& text) {
    return sha1Hex(text);
}
