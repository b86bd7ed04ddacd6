#pragma once
// The user defaults' journal: the file beside their property list to which each save appends
// the keys it changed, in one write, before the save returns. A kill or a crash the moment
// after loses nothing: the next start replays the journal over the list, and the writer folds
// it into the list (and empties it) later. Records are framed and checked, so that a record a
// kill tore is found and left out; reading is bounded on the bytes and on what they decode to.
// A record holds its keys in a compact form of the store's own (texts as UTF-8, no object
// table), so that a save costs about a copy of what it changed and a start builds only each
// key's last value; records an earlier client wrote as binary property lists still read.
// A journal names the list it goes over (identity records); one from before those were written
// names none and goes over whatever list is beside it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Value.h"

namespace plat::journal {

// What one save changed: each key's new value, or null where it was removed.
using Changes = std::map<std::string, std::shared_ptr<const Value>, std::less<>>;

// The journal file, past which nothing is appended (and a longer file is no journal), and
// one record's payload.
inline constexpr std::size_t kMaxBytes = 8u << 20;
inline constexpr std::size_t kMaxRecordBytes = (4u << 20) + (64u << 10);
// What all records of a journal may cost together, counted as plist::costOf() counts, and how
// many records it may hold.
inline constexpr std::uint64_t kMaxDecodedBytes = 64u << 20;
inline constexpr std::size_t kMaxRecords = 1u << 18;

// What identifies the file a journal follows: its bytes' count and CRC-32 (none: no file).
struct FileId {
    std::uint64_t bytes = 0;
    std::uint32_t crc = 0;
    bool operator==(const FileId&) const = default;
};
FileId fileIdOf(const Data& fileBytes);
// The record that names the file the records after it go over: the first of every journal,
// and appended by each fold before it replaces the file.
Data encodeFollows(const FileId& id);
// Whether the journal's bytes go over the file with this id: one of its identity records names
// it, or it has none (a journal written before they were).
bool belongsTo(const Data& bytes, const FileId& id);

// One key's change as a record holds it: its UTF-8 name and its value in the journal's own
// tagged form (texts and data as their bytes), measured in one walk over the value, which also
// counts what the key and its value cost (plist::costOf(), a key as a text): what read()
// counts of it, and what the store counts of a key it holds.
struct Entry {
    std::uint64_t bytes = 0;  // what the entry takes in a record
    std::uint64_t cost = 0;
};
// An entry's bytes as entryOf() makes them: grown without clearing, and kept when made again.
struct EntryBytes {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t size = 0, capacity = 0;
    void reserve(std::size_t n);
};
// A null value: the key removed. Nullopt when the value would not read back in the file (nested
// deeper than its writer writes, a text or key that is not UTF-8). Given `made`, the entry's
// bytes are made in it (in place of what it held) in the same walk; left empty when nullopt.
std::optional<Entry> entryOf(std::string_view key, const Value* value, EntryBytes* made = nullptr);

// A value written part by part straight into its entry, checked and counted in the same pass,
// as entryOf() makes and counts the entry of the Value those parts make: a long list saved
// from its models builds no Value. Dictionaries take their keys as a Value orders them (sorted,
// once each); others are mended at finish(). Exactly one value is written, each container closed.
class Encoder {
public:
    // `room`: the bytes to reserve (what the key's last entry took).
    explicit Encoder(std::string_view key, std::size_t room = 0);
    ~Encoder();
    Encoder(Encoder&&) noexcept;
    Encoder& operator=(Encoder&&) noexcept;
    const std::string& key() const;

    void boolean(bool b);
    void integer(std::int64_t n);
    void unsignedInteger(std::uint64_t n);
    void real(double d);
    void text(std::string_view s);
    void data(std::span<const std::uint8_t> bytes);
    void beginArray();
    void endArray();
    void beginDictionary();
    void key(std::string_view key);  // in a dictionary, before each value
    void endDictionary();

    // The entry, its bytes moved into `into`; nullopt (and `into` empty) when it has no stored
    // form (nested too deep, a text or key not UTF-8) or the parts make no one value.
    std::optional<Entry> finish(EntryBytes& into);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
// The value of an entry entryOf() or an Encoder made; nullopt when the bytes are not one.
std::optional<Value> valueOf(std::span<const std::uint8_t> entry);

// A key's change for record(): its value (null: removed), never changed since entryOf()
// measured it, and the bytes it measured; `made`, when given, the entry entryOf() made of it.
struct Change {
    std::string_view key;
    const Value* value = nullptr;
    std::uint64_t bytes = 0;
    const std::uint8_t* made = nullptr;
};
// A record's bytes, made in one piece of exactly their size. Made again into the same object,
// its buffer is kept (up to kKeptBytes): a save of a long list touches no fresh memory.
class RecordBytes {
public:
    static constexpr std::size_t kKeptBytes = 2u << 20;
    const std::uint8_t* data() const { return bytes_.get(); }
    std::size_t size() const;  // 0: none was made

private:
    friend bool record(std::span<const Change>, const FileId*, RecordBytes&);
    std::uint8_t* reserve(std::size_t size);
    std::unique_ptr<std::uint8_t[]> bytes_;
    std::size_t size_ = 0, capacity_ = 0;
};
// One record of the changes, framed and checked, the entries written straight into `into`;
// after the identity record of `follows` when given (the two in one write). False, with
// file::lastWriteError() saying why and `into` empty, past kMaxRecordBytes.
bool record(std::span<const Change> changes, const FileId* follows, RecordBytes& into);

// The bytes of one record (header and payload); empty when it would not read back (past a
// bound, or a value without a stored form), with file::lastWriteError() saying why.
// *decoded gets what read() counts for it against kMaxDecodedBytes.
Data encode(const Changes& changes, std::uint64_t* decoded = nullptr);

struct Record {
    Changes changes;
    std::size_t end = 0;        // the offset just past it
    std::uint64_t decoded = 0;  // as encode() counts it
};
struct Replay {
    std::vector<Record> records;  // read(): in the order they were appended
    // readLast(): each key's last change, and how many records there were and what they count
    // together (as encode() counts each).
    Changes last;
    std::size_t count = 0;
    std::uint64_t decoded = 0;
    std::vector<std::string> leftOut;  // readLast(): keys whose last value had no room
    std::size_t goodBytes = 0;    // the whole records at the start of the file
    std::string damage;           // why the rest was left out; empty when nothing was
    // The rest is a last record cut short (a kill during a save), with no whole record after
    // it, rather than bytes damaged in the middle.
    bool torn = false;
};
// The records of a journal's bytes, up to the first that is torn, damaged or past a bound.
// No record decodes to more than maxRecordDecoded: one past it is refused before any of its
// values is built.
Replay read(const Data& bytes, std::uint64_t maxRecordDecoded = kMaxDecodedBytes);
// The same records, as a start replays them: each checked whole, but only each key's last value
// built (records of the list form before this one are built as they are read), and that only
// once `room` answers true for it, given what the key and its value cost (the caller may let
// the value it replaces go then): one without room is left out unbuilt, so that a start holds
// no more than its bound whatever the journal names.
using Room = std::function<bool(std::string_view key, std::uint64_t cost)>;
Replay readLast(const Data& bytes, std::uint64_t maxRecordDecoded = kMaxDecodedBytes, const Room& room = {});

}  // namespace plat::journal
