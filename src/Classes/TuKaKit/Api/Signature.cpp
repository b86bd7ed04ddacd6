/*
 * Builds the request signature text and hashes it. Text starts with the salt, each add appends a
 * name and then its value with no separator between them, and digest appends the salt again before
 * hashing; getSigature feeds an object's members through it.
 */
#include "Classes/TuKaKit/Api/Signature.h"

#include "Classes/TuKaKit/Api/TKApiSettings.h"
#include "orvan-framework/Library/OVDigest.h"

Signature::Text::Text() : salt_(TKApiSettings::signSalt()), text_(salt_) {}

void Signature::Text::add(std::string_view name, std::string_view value) {
    // A name beginning "__x_" leaves out both itself and its value.
    if (name.starts_with("__x_")) return;
    text_ += name;
    text_ += value;
}

// Appends to text_, so each further call salts the text again; call it once per signature.
std::string Signature::Text::digest() {
    text_ += salt_;
    return sha1(text_);
}

std::string Signature::getSigature(const plat::Value& params) {
    Text text;
    if (params.is_object()) {
        // The dictionary keeps its names in plain byte order.
        for (auto it = params.begin(); it != params.end(); ++it)
            text.add(it.key(), it->is_string() ? it->get_ref<const std::string&>() : plat::describe(*it));
    }
    return text.digest();
}

std::string Signature::sha1(const std::string& text) {
    return sha1Hex(text);
}
