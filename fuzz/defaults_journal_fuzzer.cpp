// Arbitrary bytes as the user defaults' journal, read as the next start reads it: the records
// before the first torn or damaged one are replayed over the file, within the journal's and the
// store's bounds; each record read is written again and reads back the same; a start's replay
// (each key's last value, built alone) keeps what the records read in order give; and the store
// saves and reads back what it replayed.
// Reaches: src/platform/foundation/UserDefaultsJournal.cpp, src/platform/foundation/UserDefaults.cpp
// Links: plat_foundation
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <zlib.h>

#include "fuzz/PlistFuzz.h"
#include "fuzz/Setup.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/File.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/UserDefaultsJournal.h"

namespace {

std::string defaultsPath() {
    return plat::file::join(plat::Sandbox::preferences(), plat::Bundle::main().identifier() + ".plist");
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// Dictionaries' keys given in order, or backwards (which the encoder mends).
void encodeParts(const plat::Value& v, plat::journal::Encoder& out, bool backwards) {
    using T = plat::Value::value_t;
    switch (v.type()) {
    case T::boolean: return out.boolean(v.get<bool>());
    case T::number_integer: return out.integer(v.get<std::int64_t>());
    case T::number_unsigned: return out.unsignedInteger(v.get<std::uint64_t>());
    case T::number_float: return out.real(v.get<double>());
    case T::string: return out.text(v.get_ref<const std::string&>());
    case T::binary: return out.data(v.get_binary());
    case T::array:
        out.beginArray();
        for (const auto& item : v)
            if (!item.is_null()) encodeParts(item, out, backwards);
        return out.endArray();
    case T::object: {
        out.beginDictionary();
        const auto& items = v.get_ref<const plat::Value::object_t&>();
        const auto one = [&](const auto& item) {
            if (item.second.is_null()) return;
            out.key(item.first);
            encodeParts(item.second, out, backwards);
        };
        if (backwards)
            std::for_each(items.rbegin(), items.rend(), one);
        else
            std::for_each(items.begin(), items.end(), one);
        return out.endDictionary();
    }
    default: return;
    }
}

// The bytes as a journal, read both ways a journal is read.
void readJournal(const plat::Data& bytes) {
    const auto replay = plat::journal::read(bytes);
    if (replay.goodBytes > bytes.size() || replay.records.size() > plat::journal::kMaxRecords) fail("read past the bytes");
    if (replay.goodBytes < bytes.size() && replay.damage.empty()) fail("bytes left out unsaid");
    std::uint64_t decoded = 0;
    for (const auto& record : replay.records) {
        decoded += record.decoded;
        // What reads writes again, in the form the store writes, and reads back equal.
        std::uint64_t cost = 0;
        const plat::Data again = plat::journal::encode(record.changes, &cost);
        const auto back = plat::journal::read(again);
        if (again.empty() || back.records.size() != 1 || back.goodBytes != again.size()) fail("a record read does not write");
        if (back.records[0].decoded != cost) fail("the writer and the reader count a record otherwise");
        const auto& changes = back.records[0].changes;
        if (changes.size() != record.changes.size()) fail("a record reads back otherwise");
        for (const auto& [key, value] : record.changes) {
            const auto at = changes.find(key);
            if (at == changes.end() || !value != !at->second || (value && !tuka::fuzz::sameValue(*value, *at->second)))
                fail("a record reads back otherwise");
            // The entry a set makes in its own walk is the one the record is written with.
            plat::journal::EntryBytes made;
            const auto entry = plat::journal::entryOf(key, value.get(), &made);
            const plat::Data alone = plat::journal::encode({{key, value}});
            if (!entry || made.size != entry->bytes || alone.size() < made.size ||
                !std::equal(alone.end() - static_cast<std::ptrdiff_t>(made.size), alone.end(), made.bytes.get()))
                fail("a set makes another entry than its record holds");
            if (value && entry->cost != plat::plist::costOf(plat::Value(key)) + plat::plist::costOf(*value))
                fail("a set counts a value otherwise than the property lists' readers and writer");
            // Written part by part through an encoder, its dictionaries' keys given in order or
            // backwards, the value makes the same entry and cost.
            if (value) {
                plat::journal::Encoder encoder(key);
                encodeParts(*value, encoder, key.size() % 2 == 1);
                plat::journal::EntryBytes parts;
                const auto encoded = encoder.finish(parts);
                if (!encoded || encoded->bytes != entry->bytes || encoded->cost != entry->cost || parts.size != made.size ||
                    !std::equal(parts.bytes.get(), parts.bytes.get() + parts.size, made.bytes.get()))
                    fail("an encoder makes another entry than a set of the value");
            }
        }
    }
    if (decoded > plat::journal::kMaxDecodedBytes) fail("decoded past the bound");
    // A start's replay finds the same records and keeps each key's last change of them.
    const auto last = plat::journal::readLast(bytes);
    if (last.goodBytes != replay.goodBytes || last.damage != replay.damage || last.torn != replay.torn ||
        last.count != replay.records.size() || last.decoded != decoded)
        fail("a start replays other records");
    plat::journal::Changes expected;
    for (const auto& record : replay.records)
        for (const auto& [key, value] : record.changes) expected[key] = value;
    if (last.last.size() != expected.size()) fail("a start keeps other keys");
    for (const auto& [key, value] : expected) {
        const auto at = last.last.find(key);
        if (at == last.last.end() || !value != !at->second || (value && !tuka::fuzz::sameValue(*value, *at->second)))
            fail("a start keeps another value than the last");
    }
    const plat::journal::FileId id = plat::journal::fileIdOf(bytes);
    plat::Data named = plat::journal::encodeFollows(id);
    named.insert(named.end(), bytes.begin(), bytes.end());
    if (!plat::journal::belongsTo(named, id)) fail("a journal named for a file does not go over it");
}

// The bytes as the entries of one record whose checksum holds, which mutations of a whole
// journal seldom reach.
plat::Data asEntries(const plat::Data& bytes) {
    plat::Data out{'U', 'D', 'J', '2'};
    const auto crc = static_cast<std::uint32_t>(::crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
    for (const std::uint32_t v : {static_cast<std::uint32_t>(bytes.size()), crc})
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tuka::fuzz::setUp();
    plat::file::makeDirectories(plat::Sandbox::preferences());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const plat::Data bytes(data, data + size);
    readJournal(bytes);
    if (size <= plat::journal::kMaxRecordBytes) readJournal(asEntries(bytes));

    // The store: the journal as the next start finds it, then a save after it, read back.
    auto& defaults = plat::UserDefaults::standard();
    {
        std::ofstream journal(defaultsPath() + ".journal", std::ios::binary | std::ios::trunc);
        journal.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!journal) return 0;
    }
    defaults.reload();
    defaults.setInteger("launches", 2);
    if (!defaults.synchronize()) fail("the store did not save after its journal");
    plat::Value held = plat::Value::object();
    defaults.forEach([&held](const std::string& key, const plat::Value& v) { held[key] = v; });
    defaults.reload();
    plat::Value again = plat::Value::object();
    defaults.forEach([&again](const std::string& key, const plat::Value& v) { again[key] = v; });
    if (!tuka::fuzz::sameValue(held, again)) fail("the store did not read back what it replayed");
    for (const char* leftover : {"", ".journal", ".journal.damaged"}) plat::file::remove(defaultsPath() + leftover);
    return 0;
}
