#pragma once
// Feeds arbitrary bytes through the property-list reader (XML and binary) and the keyed-archive
// reader. What the reader gives back must survive the writer: anything the writer accepts, the
// reader reads again. Shared by the libFuzzer targets (fuzz/) and the short runs in the tests.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/foundation/Archive.h"
#include "platform/foundation/PropertyList.h"

namespace tuka::fuzz {

inline void writtenMustReadBack(const plat::Value& v) {
    for (auto fmt : {plat::plist::Format::Binary, plat::plist::Format::Xml}) {
        const plat::Data out = plat::plist::serialize(v, fmt);
        if (!out.empty() && !plat::plist::parse(out)) std::abort();
    }
}

inline int plistBytes(const std::uint8_t* data, std::size_t size) {
    const plat::Data bytes(data, data + size);
    if (auto v = plat::plist::parse(bytes)) writtenMustReadBack(*v);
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
