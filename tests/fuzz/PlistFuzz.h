#pragma once
// Feeds arbitrary bytes through the property-list reader (XML and binary) and the keyed-archive
// reader. What the reader gives back must survive the writer: anything the writer accepts, the
// reader reads again; and an XML document that both our reader and libplist's read, they read
// alike. Shared by the libFuzzer targets (fuzz/) and the short runs in the tests.
#include <cstddef>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <algorithm>

#include "platform/foundation/Archive.h"
#include "platform/foundation/BinaryListWriter.h"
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

// Texts and keys cut at their first NUL, as libplist's writer cuts them (and its reader cuts
// keys); the stores' own writer keeps them whole.
inline plat::Value cutAtNul(const plat::Value& v) {
    const auto cut = [](const std::string& s) { return s.substr(0, s.find('\0')); };
    if (v.is_string()) return cut(v.get_ref<const std::string&>());
    if (v.is_array()) {
        plat::Value out = plat::Value::array();
        for (const auto& item : v) out.push_back(cutAtNul(item));
        return out;
    }
    if (v.is_object()) {
        plat::Value out = plat::Value::object();
        for (const auto& [key, item] : v.items()) out[cut(key)] = cutAtNul(item);
        return out;
    }
    return v;
}

// Alike, dates within a microsecond: libplist's reader keeps whole microseconds of a date.
inline bool alikeButDates(const plat::Value& a, const plat::Value& b) {
    if (a.is_object() && b.is_object() && a.size() == 1 && b.size() == 1 && a.contains("$date") &&
        b.contains("$date") && a["$date"].is_number() && b["$date"].is_number())
        return std::abs(a["$date"].get<double>() - b["$date"].get<double>()) < 2e-6 * std::max(1.0, std::abs(a["$date"].get<double>()) / 1e9);
    if (a.type() != b.type() || a.size() != b.size()) return sameValue(a, b);
    if (a.is_array()) {
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!alikeButDates(a[i], b[i])) return false;
        return true;
    }
    if (a.is_object()) {
        for (const auto& [key, item] : a.items())
            if (!b.contains(key) || !alikeButDates(item, b[key])) return false;
        return true;
    }
    return sameValue(a, b);
}

// The stores' own binary writer takes what libplist's writer takes, and what it writes reads
// back, in our reader and in libplist's, as libplist's list does.
inline void ownWriterReadsAlike(const plat::Value& v) {
    using plat::plist::BinaryListWriter;
    const plat::Data theirs = plat::plist::serialize(v, plat::plist::Format::Binary);
    BinaryListWriter writer(BinaryListWriter::extentOf(v));
    const auto top = writer.value(v);
    if (top.has_value() == theirs.empty()) std::abort();
    if (!top) return;
    if (writer.decoded() != plat::plist::costOf(v)) std::abort();
    const plat::Data ours = writer.finish(*top);
    const auto back = plat::plist::parse(ours);
    const auto expected = plat::plist::parse(theirs);
    if (!back || !expected || !sameValue(cutAtNul(*back), *expected)) std::abort();
    const auto byLibrary = plat::plist::parseBinaryByLibrary(ours);
    if (!byLibrary || !alikeButDates(cutAtNul(*byLibrary), cutAtNul(*back))) std::abort();
}

inline void writtenMustReadBack(const plat::Value& v) {
    ownWriterReadsAlike(v);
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
