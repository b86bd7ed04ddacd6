#pragma once
// Property lists (XML and binary) to and from Value: written through libplist, read by our own
// readers (XML straight into values, binary with every offset checked). Dates are written as
// plist dates when the Value is {"$date": seconds} of the years 1 to 9999 (other seconds stay
// such a dictionary, which reads back as it was); data as JSON binary values.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

namespace plat::plist {

enum class Format { Xml, Binary };

// No more containers than this nested in one another: the readers and the writer hold to the
// same count, so that whatever reads can be written back.
inline constexpr int kMaxDepth = 256;

// True when what serialize() writes of v reads back: no more than kMaxDepth containers deep
// (counting `enclosing` levels the caller will put around v) and every text and key valid
// UTF-8. serialize() and writeFile() refuse anything else.
bool isWritable(const Value& v, int enclosing = 0);

// What a store may hold: the bytes of its file, and what its values cost, as costOf() counts.
// Both are absolute: a binary list names one value from many places and each place is a copy
// once read, so the file's bytes say nothing of what it holds.
struct Bounds {
    std::size_t fileBytes;
    std::uint64_t decodedBytes;  // what the values cost
};
// What a value costs, in memory once built and on disk in the binary form the writer makes
// (neither passes it): each value its own 16 bytes and the room a growing list keeps for it;
// a text, data, list or dictionary besides the object it points to and what the allocator
// adds; a text or data its bytes on top (a text that is not all ASCII its UTF-16 bytes where
// they are more). A dictionary's key counts as a text, and a date as the dictionary it is held
// as. Readers count it as they read, before they build, and the writer counts it for what it
// writes; a list (of anything but a lone number or boolean) that costs no more than a bound
// takes no more file than that bound.
inline constexpr std::uint64_t kValueCost = 32;
inline constexpr std::uint64_t kHeldCost = 72;
// Lists that are no store (the bundle's own, a test's): far above any of them.
inline constexpr std::uint64_t kDefaultDecodedBytes = 32u << 20;

// The seconds since 2001 a {"$date": seconds} value is written as, in either format; nullopt
// for a value written as what it is.
std::optional<double> writtenDateSince2001(const Value& v);

std::uint64_t costOf(const Value& v);
// What a text (a value or a key) costs; nullopt when it is not UTF-8.
std::optional<std::uint64_t> textCost(std::string_view utf8);

// What a reading says beside its value: why bytes that are no list do not read (where the
// reader stopped, and on what), and the values it left out alone (a date of no year from 1 to
// 9999), the rest of the list being read.
struct ReadReport {
    std::string error;
    bool pastBound = false;  // refused for what its values cost, not for its form
    std::size_t dropped = 0;
    std::string firstDropped;
};
// "left out 2 values it cannot hold (the first: ...)"; empty when nothing was left out.
std::string describeDropped(const ReadReport& report);
// A store's line for bytes that are no list: "does not parse as a property list (at byte ...)".
std::string notParsed(const ReadReport& report);
// Says in one line, on stderr, what a store's reading left out of `path`; nothing when nothing was.
void sayDropped(std::string_view what, const std::string& path, const ReadReport& report);

// XML or binary, detected (xmlOnly: binary is refused). Refused as soon as what its values cost
// passes maxDecoded, before more is built, so a small file naming one value many times costs
// no more than that.
// Without a report, values left out are said on stderr.
std::optional<Value> parse(const Data& bytes, std::uint64_t maxDecoded = kDefaultDecodedBytes,
                           bool xmlOnly = false, ReadReport* report = nullptr);
Data serialize(const Value& v, Format fmt = Format::Xml);
// XML through libplist's own reader and node tree, bounded as parse() is: what parse() is held
// to (both read a list alike wherever both read it). Slower by far; not for stores.
std::optional<Value> parseXmlByLibrary(const Data& bytes, std::uint64_t maxDecoded = kDefaultDecodedBytes,
                                       ReadReport* report = nullptr);

// Binary through libplist's reader, which is not safe on damaged input: only for lists written
// here, to hold the writer to what libplist reads.
std::optional<Value> parseBinaryByLibrary(const Data& bytes, std::uint64_t maxDecoded = kDefaultDecodedBytes);

std::optional<Value> readFile(const std::string& path);
// A stored property list, read as file::readStore() reads (*why empty: missing or unparsable;
// *why set: refused unread, too large or no regular file).
std::optional<Value> readStore(const std::string& path, const Bounds& bounds, std::string* why);
// Atomic. With bounds, a list that its reader would refuse (past either bound) is not written
// and the file stays as it was: false, and file::lastWriteError() says which bound.
bool writeFile(const std::string& path, const Value& v, Format fmt = Format::Xml);
bool writeFile(const std::string& path, const Value& v, Format fmt, const Bounds& bounds);
// "4.2 MB, more than the 4.2 MB" said well: "<size>, more than the <bound>", in megabytes,
// or in bytes where the two would print alike.
std::string describeSizes(std::uint64_t size, std::uint64_t bound);
// The bytes of v to store within bounds; empty, with file::lastWriteError() saying why, when
// its reader would refuse them.
Data serializeWithin(const Value& v, Format fmt, const Bounds& bounds);

}  // namespace plat::plist
