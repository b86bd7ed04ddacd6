#include "platform/foundation/UserDefaultsJournal.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "platform/foundation/BinaryListWriter.h"
#include "platform/foundation/File.h"
#include "platform/foundation/PropertyList.h"

namespace plat::journal {

namespace {

// A record: this mark, the payload's length and its CRC-32 (little-endian), then the payload:
// a binary property list {"set": {key: value, ...}, "removed": [key, ...]}.
constexpr char kMark[4] = {'U', 'D', 'J', '1'};
constexpr std::size_t kHeader = 12;
// An identity record: framed alike under its own mark; its payload the followed file's byte
// count (8 bytes) and CRC-32 (4), little-endian.
constexpr char kFollowsMark[4] = {'U', 'D', 'J', 'F'};
constexpr std::size_t kFollowsPayload = 12;

void put32(Data& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint32_t get32(const Data& in, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(in[at + i]) << (8 * i);
    return v;
}

std::uint32_t crcOf(const std::uint8_t* bytes, std::size_t n) {
    uLong crc = ::crc32(0L, Z_NULL, 0);
    while (n > 0) {
        const uInt chunk = static_cast<uInt>(std::min<std::size_t>(n, 1u << 30));
        crc = ::crc32(crc, bytes, chunk);
        bytes += chunk;
        n -= chunk;
    }
    return static_cast<std::uint32_t>(crc);
}

// The payload's changes; nullopt when it is no record of ours.
std::optional<Changes> changesOf(const Value& payload) {
    if (!payload.is_object()) return std::nullopt;
    Changes changes;
    if (const auto set = payload.find("set"); set != payload.end()) {
        if (!set->is_object()) return std::nullopt;
        for (const auto& [key, value] : set->items()) changes[key] = std::make_shared<const Value>(value);
    }
    if (const auto removed = payload.find("removed"); removed != payload.end()) {
        if (!removed->is_array()) return std::nullopt;
        for (const auto& key : *removed) {
            if (!key.is_string()) return std::nullopt;
            changes[key.get<std::string>()] = nullptr;
        }
    }
    return changes;
}

std::optional<FileId> followsAt(const Data& bytes, std::size_t at);

}  // namespace

FileId fileIdOf(const Data& fileBytes) { return {fileBytes.size(), crcOf(fileBytes.data(), fileBytes.size())}; }

Data encodeFollows(const FileId& id) {
    Data payload;
    put32(payload, static_cast<std::uint32_t>(id.bytes));
    put32(payload, static_cast<std::uint32_t>(id.bytes >> 32));
    put32(payload, id.crc);
    Data out(kFollowsMark, kFollowsMark + 4);
    put32(out, static_cast<std::uint32_t>(payload.size()));
    put32(out, crcOf(payload.data(), payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

namespace {

// The identity record whole at `at`; nullopt when there is none.
std::optional<FileId> followsAt(const Data& bytes, std::size_t at) {
    if (bytes.size() - at < kHeader + kFollowsPayload || std::memcmp(bytes.data() + at, kFollowsMark, 4) != 0 ||
        get32(bytes, at + 4) != kFollowsPayload || crcOf(bytes.data() + at + kHeader, kFollowsPayload) != get32(bytes, at + 8))
        return std::nullopt;
    const std::size_t p = at + kHeader;
    return FileId{get32(bytes, p) | static_cast<std::uint64_t>(get32(bytes, p + 4)) << 32, get32(bytes, p + 8)};
}

}  // namespace

bool belongsTo(const Data& bytes, const FileId& id) {
    bool named = false;
    // Only the frames are walked: nothing is decoded.
    for (std::size_t at = 0; at + kHeader <= bytes.size();) {
        if (const auto follows = followsAt(bytes, at)) {
            if (*follows == id) return true;
            named = true;
        } else if (std::memcmp(bytes.data() + at, kMark, 4) != 0) {
            break;
        }
        const std::size_t length = get32(bytes, at + 4);
        if (length > bytes.size() - at - kHeader) break;
        at += kHeader + length;
    }
    return !named;
}

Data encode(const Changes& changes, std::uint64_t* decoded) {
    // Written from the values as they are held, behind the room left for the header: none is
    // copied into a payload first, nor the payload into the record.
    using Writer = plist::BinaryListWriter;
    Writer::Extent extent{5, 64};  // the payload, its two keys and their containers
    for (const auto& [key, value] : changes) extent = extent + Writer::Extent{1, 12 + key.size()} + (value ? Writer::extentOf(*value) : Writer::Extent{});
    Data out = plist::binaryWithin(extent, kHeader, {kMaxRecordBytes, kMaxDecodedBytes}, [&](Writer& w) -> std::optional<Writer::Ref> {
        std::vector<std::pair<Writer::Ref, Writer::Ref>> set, payload;
        std::vector<Writer::Ref> removed;
        for (const auto& [key, value] : changes) {
            const auto k = w.text(key);
            if (!k) return std::nullopt;
            if (!value) {
                removed.push_back(*k);
                continue;
            }
            const auto v = w.value(*value, 2);
            if (!v) return std::nullopt;
            set.emplace_back(*k, *v);
        }
        if (!set.empty()) payload.emplace_back(*w.text("set"), w.dictionary(set));
        if (!removed.empty()) payload.emplace_back(*w.text("removed"), w.array(removed));
        return w.dictionary(payload);
    }, decoded);
    if (out.empty()) return {};
    // The payload was held to the bounds read() takes it with.
    const std::size_t length = out.size() - kHeader;
    Data header;
    header.insert(header.end(), kMark, kMark + 4);
    put32(header, static_cast<std::uint32_t>(length));
    put32(header, crcOf(out.data() + kHeader, length));
    std::copy(header.begin(), header.end(), out.begin());
    return out;
}

namespace {

// Whether a whole record (its mark, a length within the bound and the file, its CRC) starts
// anywhere past `from`: what tells damage in the middle from an end cut short.
bool wholeRecordAfter(const Data& bytes, std::size_t from) {
    for (std::size_t at = from; at + kHeader <= bytes.size(); ++at) {
        const auto* found = static_cast<const std::uint8_t*>(
            std::memchr(bytes.data() + at, kMark[0], bytes.size() - kHeader + 1 - at));
        if (!found) return false;
        at = static_cast<std::size_t>(found - bytes.data());
        if (followsAt(bytes, at)) return true;
        if (std::memcmp(found, kMark, 4) != 0) continue;
        const std::size_t length = get32(bytes, at + 4);
        if (length > kMaxRecordBytes || length > bytes.size() - at - kHeader) continue;
        if (crcOf(found + kHeader, length) == get32(bytes, at + 8)) return true;
    }
    return false;
}

}  // namespace

Replay read(const Data& bytes, std::uint64_t maxRecordDecoded, const std::function<void(Record&&)>& each) {
    Replay replay;
    if (bytes.size() > kMaxBytes) {
        replay.damage = "it is larger than " + std::to_string(kMaxBytes) + " bytes";
        return replay;
    }
    std::uint64_t decodedLeft = kMaxDecodedBytes;
    std::size_t at = 0, count = 0;
    // Cut short: the damaged record reaches the end and no whole record follows it.
    const auto damaged = [&](std::string why, bool reachesEnd) {
        replay.torn = reachesEnd && !wholeRecordAfter(bytes, at + 1);
        replay.damage = replay.torn ? "its last record is torn" : std::move(why);
    };
    while (at < bytes.size()) {
        const std::size_t left = bytes.size() - at;
        if (count >= kMaxRecords) {
            replay.damage = "it holds more than " + std::to_string(kMaxRecords) + " records";
            break;
        }
        if (left < kHeader) {
            damaged("a record is damaged", true);
            break;
        }
        if (followsAt(bytes, at)) {
            at += kHeader + kFollowsPayload;
            replay.goodBytes = at;
            continue;
        }
        if (std::memcmp(bytes.data() + at, kMark, 4) != 0) {
            damaged("a record does not start as one", false);
            break;
        }
        const std::size_t length = get32(bytes, at + 4);
        if (length > kMaxRecordBytes) {
            damaged("a record is longer than " + std::to_string(kMaxRecordBytes) + " bytes", false);
            break;
        }
        if (length > left - kHeader) {
            damaged("a record's length is damaged", true);
            break;
        }
        const std::uint8_t* body = bytes.data() + at + kHeader;
        if (crcOf(body, length) != get32(bytes, at + 8)) {
            damaged("a record is damaged", at + kHeader + length == bytes.size());
            break;
        }
        const Data payload(body, body + length);
        const std::uint64_t bound = std::min(decodedLeft, maxRecordDecoded);
        plist::ReadReport report;
        const auto value = plist::parse(payload, bound, false, &report);
        auto changes = value ? changesOf(*value) : std::nullopt;
        if (!changes) {
            if (report.pastBound)
                replay.damage = "a record decodes past the store's bound (" + std::to_string(bound) + " bytes left of it)";
            else
                replay.damage = "a record does not read" + (report.error.empty() ? std::string() : " (" + report.error + ")");
            break;
        }
        plist::sayDropped("a record of the user defaults' journal", "at byte " + std::to_string(at), report);
        const std::uint64_t decoded = plist::decodedSize(*value);
        decodedLeft -= std::min(decodedLeft, decoded);
        at += kHeader + length;
        ++count;
        Record record{std::move(*changes), at, decoded};
        if (each)
            each(std::move(record));
        else
            replay.records.push_back(std::move(record));
        replay.goodBytes = at;
    }
    return replay;
}

}  // namespace plat::journal
