#pragma once
// Feeds arbitrary bytes through the property-list reader (XML and binary) and the keyed-archive
// reader. What the reader gives back must survive the writer: anything the writer accepts, the
// reader reads again; and an XML document that both our reader and libplist's read, they read
// alike. Shared by the libFuzzer targets (fuzz/) and the short runs in the tests.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/foundation/Archive.h"
#include "platform/foundation/PropertyList.h"

namespace tuka::fuzz {

// Alike as values; a NaN is alike to a NaN.
inline bool sameValue(const plat::Value& a, const plat::Value& b) {
    constexpr auto kReplace = plat::Value::error_handler_t::replace;
    return a == b || a.dump(-1, ' ', false, kReplace) == b.dump(-1, ' ', false, kReplace);
}

// The XML reader against libplist's own (bounded alike): where both read a document, they
// read the same value. One difference is meant: a date that is no year from 1 to 9999 (year 0,
// month 13, text that is no date) is left out alone by ours, where libplist makes up a date of
// its own (1970 for no date at all); documents where ours left a value out are not compared.
inline void xmlSameAsLibrary(const plat::Data& bytes) {
    plat::plist::ReadReport report;
    const auto ours = plat::plist::parse(bytes, plat::plist::kDefaultDecodedBytes, true, &report);
    if (report.dropped) return;
    const auto theirs = plat::plist::parseXmlByLibrary(bytes);
    if (ours && theirs && !sameValue(*ours, *theirs)) std::abort();
}

inline void writtenMustReadBack(const plat::Value& v) {
    for (auto fmt : {plat::plist::Format::Binary, plat::plist::Format::Xml}) {
        const plat::Data out = plat::plist::serialize(v, fmt);
        if (out.empty()) continue;
        const auto again = plat::plist::parse(out);
        if (!again) std::abort();
        // What the writer makes of it, libplist reads alike.
        if (fmt == plat::plist::Format::Xml) {
            const auto theirs = plat::plist::parseXmlByLibrary(out);
            if (!theirs || !sameValue(*again, *theirs)) std::abort();
        }
    }
}

inline int plistBytes(const std::uint8_t* data, std::size_t size) {
    const plat::Data bytes(data, data + size);
    plat::plist::ReadReport report;
    if (auto v = plat::plist::parse(bytes, plat::plist::kDefaultDecodedBytes, false, &report)) writtenMustReadBack(*v);
    xmlSameAsLibrary(bytes);
    return 0;
}

// XML alone, as the stores that take no binary list read it.
inline int xmlBytes(const std::uint8_t* data, std::size_t size) {
    const plat::Data bytes(data, data + size);
    plat::plist::ReadReport report;
    if (auto v = plat::plist::parse(bytes, plat::plist::kDefaultDecodedBytes, true, &report)) writtenMustReadBack(*v);
    xmlSameAsLibrary(bytes);
    return 0;
}

inline int archiveBytes(const std::uint8_t* data, std::size_t size) {
    const plat::Data bytes(data, data + size);
    if (auto coder = plat::archive::decode("TKOrderModel", bytes)) {
        (void)coder->decodeString("oid");
        (void)coder->decodeInt("status");
        (void)coder->decodeDouble("lat");
        (void)coder->decodeBool("isReservation");
        if (auto nested = coder->decodeObject("driver")) (void)nested->decodeString("name");
        const plat::Data again = plat::archive::encode("TKOrderModel", *coder);
        if (!again.empty() && !plat::archive::decode("TKOrderModel", again)) std::abort();
    }
    return 0;
}

}  // namespace tuka::fuzz
