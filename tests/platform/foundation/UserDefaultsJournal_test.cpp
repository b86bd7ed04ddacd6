// The user defaults' journal in the corners a system or another program leaves it in: refused,
// linked, damaged, left from another file, from a killed fold.
#include "platform/foundation/UserDefaultsJournal.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <limits>

#include <zlib.h>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/File.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "support/PlatformTest.h"
#include "support/StoreDamage.h"

using plat::UserDefaults;
using plat::Value;

namespace {

class DefaultsJournalTest : public tuka::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        UserDefaults::standard().reload();
    }
    void TearDown() override {
        UserDefaults::setWriterSeam({});
        plat::file::failReads(0);
        plat::file::failWrites(0);
        plat::file::failSyncs(0);
        PlatformTest::TearDown();
    }
    static std::string file() {
        return plat::Sandbox::preferences() + "/" + plat::Bundle::main().identifier() + ".plist";
    }
    static std::string journal() { return file() + ".journal"; }
    static plat::Data record(const std::string& key, const Value& value) {
        plat::journal::Changes c;
        c[key] = std::make_shared<const Value>(value);
        return plat::journal::encode(c);
    }
};

// Counts the writer's passes that took up a new state of the store.
struct CountedWriter {
    std::atomic<int> passes{0};
    void install() {
        UserDefaults::setWriterSeam([this](const Value&) { ++passes; });
    }
};

}  // namespace

// A journal the system refuses to read (owned by another user, not permitted, an I/O error)
// is never written over, and costs nothing more than a failed save: what was set stays what
// readers see, the refusal is said once with the journal, why and the fix, the writer tries
// once per save and never spins, the end is not held. Once the journal reads again, what was
// set meanwhile goes over what it holds.
TEST_F(DefaultsJournalTest, AJournalTheSystemRefusesNeverSpinsNorLosesASave) {
    const struct {
        const char* what;
        int error;
        bool otherOwner;
        const char* reason;
        const char* fix;
    } cases[] = {
        {"owned by another user", EACCES, true, "(Permission denied)", "give it back (chown root "},
        {"not permitted", EPERM, false, "(Operation not permitted)", ".journal.refused)"},
        {"an I/O error", EIO, false, "(Input/output error)", "the disk reports an error reading it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto& d = UserDefaults::standard();
        plat::file::remove(journal());
        ASSERT_TRUE(plat::plist::writeFile(file(), Value{{"token", "t0"}, {"city", "北京"}}, plat::plist::Format::Binary));
        ASSERT_TRUE(plat::file::writeAtomic(journal(), record("orderId", "o1")));
        if (c.otherOwner) {
            ASSERT_EQ(::chown(journal().c_str(), 65534, 65534), 0);
        }
        plat::file::failReads(c.error, -1, journal());
        CountedWriter writer;
        writer.install();

        testing::internal::CaptureStderr();
        d.reload();
        d.setString("token", "t1");
        EXPECT_FALSE(d.synchronize());
        d.setString("city", "上海");
        EXPECT_FALSE(d.synchronize());
        EXPECT_FALSE(d.flush());
        EXPECT_LE(writer.passes.load(), 3);
        EXPECT_EQ(d.string("token"), "t1");
        EXPECT_EQ(d.string("city"), "上海");
        EXPECT_EQ(d.unsavedKeys(), (std::vector<std::string>{"city", "token"}));
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(tuka::test::occurrences(said, "the user defaults' journal " + journal() + " cannot be read"), 1u)
            << said;
        EXPECT_NE(said.find(c.reason), std::string::npos) << said;
        EXPECT_NE(said.find(c.fix), std::string::npos) << said;

        // It reads again: the next save puts what was set over what it holds.
        plat::file::failReads(0);
        if (c.otherOwner) {
            ASSERT_EQ(::chown(journal().c_str(), ::geteuid(), ::getegid()), 0);
        }
        EXPECT_TRUE(d.synchronize());
        EXPECT_TRUE(d.unsavedKeys().empty());
        EXPECT_TRUE(d.flush());
        EXPECT_TRUE(d.unsavedKeys().empty());
        d.reload();
        EXPECT_EQ(d.string("token"), "t1");
        EXPECT_EQ(d.string("city"), "上海");
        EXPECT_EQ(d.string("orderId"), "o1");
        UserDefaults::setWriterSeam({});
    }
}

// A home whose path leaves the file room but not its journal: saves answer false, said once
// with the fix, and the end names what stayed unsaved.
TEST_F(DefaultsJournalTest, AJournalPathTooLongIsSaidAndTheEndIsNotHeld) {
    std::string home = root();
    const std::string tail = "/Library/Preferences/" + plat::Bundle::main().identifier() + ".plist";
    while (home.size() + tail.size() < 4090)
        home += "/" + std::string(std::min<std::size_t>(200, 4090 - home.size() - tail.size()), 'h');
    ASSERT_LE(home.size() + tail.size(), 4095u);
    ASSERT_GT(home.size() + tail.size() + 8, 4095u);
    ASSERT_TRUE(plat::file::makeDirectories(home));
    const std::string before = plat::Sandbox::root();
    plat::Sandbox::setRoot(home);
    auto& d = UserDefaults::standard();
    CountedWriter writer;
    writer.install();
    testing::internal::CaptureStderr();
    d.reload();
    d.setString("token", "t1");
    EXPECT_FALSE(d.synchronize());
    EXPECT_FALSE(d.synchronize());
    d.sayUnsaved();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_LE(writer.passes.load(), 3);
    EXPECT_EQ(d.string("token"), "t1");
    EXPECT_EQ(tuka::test::occurrences(said, "(File name too long)"), 1u) << said;
    EXPECT_NE(said.find("give the client a shorter folder (TUKA_HOME)"), std::string::npos) << said;
    EXPECT_NE(said.find("plat: these settings stayed in memory and were not saved: token\n"), std::string::npos) << said;
    UserDefaults::setWriterSeam({});
    plat::Sandbox::setRoot(before);
    d.reload();
}

// The end waits a second at most for a writer held by its disk: it answers false and names
// the keys whose saves never reached the disk.
TEST_F(DefaultsJournalTest, TheEndWaitsASecondAtMostWhateverTheWriterDoes) {
    auto& d = UserDefaults::standard();
    d.setString("city", "北京");
    ASSERT_TRUE(d.synchronize() && d.flush());
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> held{false};
    UserDefaults::setWriterSeam([&](const Value&) {
        if (held.exchange(true)) return;
        // The disk takes its time, as long as the test likes: the clock goes on meanwhile.
        while (released.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) plat::Clock::advance(0.1);
    });
    d.setString("city", "上海");
    ASSERT_TRUE(d.synchronize());
    plat::file::failWrites(EROFS, -1, journal());
    d.setString("token", "t1");
    EXPECT_FALSE(d.synchronize());
    testing::internal::CaptureStderr();
    d.sayUnsaved();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("not saved: token\n"), std::string::npos) << said;
    EXPECT_FALSE(d.flush());
    plat::file::failWrites(0);
    release.set_value();
    EXPECT_TRUE(d.synchronize());
    EXPECT_TRUE(d.flush());
    d.reload();
    EXPECT_EQ(d.string("city"), "上海");
    EXPECT_EQ(d.string("token"), "t1");
}

// What stands in the journal's place and is no journal of this file is set aside unread, with
// one line: a link (whatever it leads to) is never read through nor written through; damage
// keeps its bytes beside the journal from the first damaged record on, and the line tells a
// cut-short end from damage in the middle and says where. Saves go on after each.
TEST_F(DefaultsJournalTest, WhatIsNoWholeJournalIsSetAsideAndSaid) {
    const plat::Data r1 = record("a", 1), r2 = record("b", 2), r3 = record("c", 3), r4 = record("d", 4);
    plat::Data whole;
    for (const auto* r : {&r1, &r2, &r3, &r4}) whole.insert(whole.end(), r->begin(), r->end());
    const std::size_t third = r1.size() + r2.size();
    auto flipped = whole;
    flipped[third + r3.size() - 1] ^= 0x10;  // its payload
    auto longer = whole;
    longer[third + 6] ^= 0x01;  // its length, not its bytes
    const plat::Data torn(whole.begin(), whole.end() - 3);
    const struct {
        const char* what;
        plat::Data bytes;
        const char* said;
        std::size_t keptFrom;  // where the bytes kept aside start
    } cases[] = {
        {"a record damaged in the middle", flipped, "a record is damaged at byte ", third},
        {"a length damaged in the middle", longer, "a record's length is damaged at byte ", third},
        {"an end cut short", torn, "its last record is torn at byte ", third + r3.size()},
    };
    auto& d = UserDefaults::standard();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(plat::file::writeAtomic(journal(), c.bytes));
        testing::internal::CaptureStderr();
        d.reload();
        EXPECT_EQ(d.integer("a"), 1);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(d.integer("b"), 2);
        EXPECT_EQ(tuka::test::occurrences(said, "the user defaults' journal"), 1u) << said;
        EXPECT_NE(said.find(c.said + std::to_string(c.keptFrom)), std::string::npos) << said;
        EXPECT_NE(said.find(c.keptFrom == third ? "(damaged in the middle)" : "(the end was cut short)"),
                  std::string::npos)
            << said;
        EXPECT_NE(said.find("the rest is kept as " + plat::file::lastComponent(journal()) + ".damaged"),
                  std::string::npos)
            << said;
        const auto kept = plat::file::read(journal() + ".damaged");
        ASSERT_TRUE(kept);
        EXPECT_EQ(*kept, plat::Data(c.bytes.begin() + static_cast<std::ptrdiff_t>(c.keptFrom), c.bytes.end()));
        d.setInteger("e", 5);
        EXPECT_TRUE(d.synchronize());
        d.reload();
        EXPECT_EQ(d.integer("e"), 5);
        ASSERT_TRUE(d.flush());
        plat::file::remove(journal() + ".damaged");
        plat::file::remove(journal());
        plat::file::remove(file());
        d.reload();
    }

    // A link in the journal's place, to a journal that would read: never read, never written.
    const std::string elsewhere = root() + "/elsewhere";
    ASSERT_TRUE(plat::file::writeAtomic(elsewhere, r1));
    ASSERT_EQ(::symlink(elsewhere.c_str(), journal().c_str()), 0);
    testing::internal::CaptureStderr();
    d.reload();
    EXPECT_FALSE(d.object("a"));
    d.setString("token", "t1");
    EXPECT_TRUE(d.synchronize());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(tuka::test::occurrences(said, "the user defaults' journal " + journal() + " is a link"), 1u) << said;
    EXPECT_EQ(tuka::test::occurrences(said, "plat: "), 1u) << said;
    EXPECT_EQ(plat::file::read(elsewhere), r1);
    struct stat st;
    ASSERT_EQ(::lstat((journal() + ".damaged").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::lstat(journal().c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    d.reload();
    EXPECT_EQ(d.string("token"), "t1");

    // One put there while the client runs is set aside at the next save.
    ASSERT_TRUE(d.flush());
    plat::file::remove(journal());
    ASSERT_EQ(::symlink(elsewhere.c_str(), journal().c_str()), 0);
    d.setString("token", "t2");
    EXPECT_TRUE(d.synchronize());
    EXPECT_EQ(plat::file::read(elsewhere), r1);
    d.reload();
    EXPECT_EQ(d.string("token"), "t2");
}

// A journal the store's bounds cannot hold costs the start one line: a file past what the
// writer can write back is set aside, the journal's values the store cannot hold are left out
// together, and a side journal a killed fold left is removed.
TEST_F(DefaultsJournalTest, AStartPaysOnlyForWhatTheStoreHolds) {
    auto& d = UserDefaults::standard();
    // 257 containers: more than the writer writes, so no reader takes it either.
    std::string deep = "<plist><dict><key>token</key><string>t0</string><key>deep</key>";
    for (int i = 0; i < plat::plist::kMaxDepth; ++i) deep += "<array>";
    for (int i = 0; i < plat::plist::kMaxDepth; ++i) deep += "</array>";
    ASSERT_TRUE(plat::file::writeAtomic(file(), deep + "</dict></plist>"));
    ASSERT_TRUE(plat::file::writeAtomic(journal() + ".next", record("stale", 1)));
    // Seven lists of 30,000 empty lists, 60 KB each in the journal and 3.1 MB each as values,
    // of which the store holds five.
    plat::Data big;
    for (int i = 0; i < 7; ++i) {
        const plat::Data r = record("big" + std::to_string(i), Value(Value::array_t(30000, Value::array())));
        big.insert(big.end(), r.begin(), r.end());
    }
    ASSERT_TRUE(plat::file::writeAtomic(journal(), big));
    testing::internal::CaptureStderr();
    d.reload();
    EXPECT_TRUE(d.object("big4"));
    EXPECT_FALSE(d.object("big5"));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(tuka::test::occurrences(said, "plat: error: the user defaults " + file()), 1u) << said;
    EXPECT_EQ(tuka::test::occurrences(said, "it is kept as " + plat::file::lastComponent(file()) + ".damaged"), 1u)
        << said;
    EXPECT_EQ(tuka::test::occurrences(said, "holds 2 values the store cannot hold (\"big5\", \"big6\")"), 1u)
        << said;
    EXPECT_EQ(tuka::test::occurrences(said, "plat: "), 2u) << said;
    EXPECT_FALSE(plat::file::exists(journal() + ".next"));
    d.setString("token", "t1");
    EXPECT_TRUE(d.synchronize());
    EXPECT_TRUE(d.flush());
    d.reload();
    EXPECT_EQ(d.string("token"), "t1");
}

// A journal names the file it goes over: beside another file (an older one put back by hand)
// it is set aside with one line and never replayed; a journal from before the name was kept
// still replays.
TEST_F(DefaultsJournalTest, AJournalGoesOnlyOverTheFileItWasWrittenFor) {
    auto& d = UserDefaults::standard();
    // What a run left: its file, and a journal going over it.
    const plat::Data ran = plat::plist::serialize(Value{{"token", "t1"}, {"orderId", "o1"}}, plat::plist::Format::Binary);
    plat::Data left = plat::journal::encodeFollows(plat::journal::fileIdOf(ran));
    const plat::Data t2 = record("token", "t2");
    left.insert(left.end(), t2.begin(), t2.end());
    ASSERT_TRUE(plat::file::writeAtomic(file(), ran));
    ASSERT_TRUE(plat::file::writeAtomic(journal(), left));
    d.reload();
    EXPECT_EQ(d.string("token"), "t2");
    ASSERT_TRUE(d.flush());
    ASSERT_TRUE(plat::file::writeAtomic(journal(), left));
    // Then an older file was put back by hand.
    ASSERT_TRUE(plat::plist::writeFile(file(), Value{{"token", "t0"}}, plat::plist::Format::Binary));
    testing::internal::CaptureStderr();
    d.reload();
    EXPECT_EQ(d.string("token"), "t0");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(tuka::test::occurrences(said, "plat: "), 1u) << said;
    EXPECT_NE(said.find("the user defaults' journal " + journal() +
                        " was written for another file than the one beside it; it is kept as " +
                        plat::file::lastComponent(journal()) + ".damaged"),
              std::string::npos)
        << said;
    d.setString("city", "北京");
    ASSERT_TRUE(d.synchronize());
    d.reload();
    EXPECT_EQ(d.string("city"), "北京");
    EXPECT_EQ(d.string("token"), "t0");

    // Records with no name of their file, as an earlier client wrote them, go over it.
    ASSERT_TRUE(d.flush());
    ASSERT_TRUE(plat::file::writeAtomic(journal(), record("token", "t3")));
    d.reload();
    EXPECT_EQ(d.string("token"), "t3");
    EXPECT_EQ(d.string("city"), "北京");
}

namespace {

// A record framed as the journal frames it: mark, length and CRC-32, then the payload.
plat::Data framed(const char (&mark)[5], const plat::Data& payload) {
    plat::Data out(mark, mark + 4);
    const auto put32 = [&out](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    put32(static_cast<std::uint32_t>(payload.size()));
    put32(static_cast<std::uint32_t>(::crc32(0, payload.data(), static_cast<uInt>(payload.size()))));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// A record as clients before this one wrote them: a binary property list of what was set and
// what was removed.
plat::Data listRecord(const Value& set, const Value& removed = Value::array()) {
    return framed("UDJ1", plat::plist::serialize(Value{{"set", set}, {"removed", removed}}, plat::plist::Format::Binary));
}

Value nested(int levels) {
    Value v = "底";
    for (int i = 0; i < levels; ++i) v = Value::array({std::move(v)});
    return v;
}

plat::Data inOneFile(std::initializer_list<plat::Data> parts) {
    plat::Data out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

}  // namespace

// Every kind of value a key holds comes back from its record as it was set (nulls inside
// containers left out, as the file leaves them out), both when the records are read in order
// and when a start builds only each key's last value; the store saves it and reads it back,
// the deepest value its file holds included.
TEST_F(DefaultsJournalTest, EveryKindOfValueReadsBackFromItsRecord) {
    const struct {
        const char* key;
        Value value, expected;
    } cases[] = {
        {"yes", true, true},
        {"no", false, false},
        {"negative", -5, -5},
        {"least", std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::min()},
        {"most", std::numeric_limits<std::uint64_t>::max(), std::numeric_limits<std::uint64_t>::max()},
        {"real", -1234.5625, -1234.5625},
        {"城市", "北京市朝阳区建国门外大街1号 😀", "北京市朝阳区建国门外大街1号 😀"},
        {"mixed", "号aaaaaaaaaaaaaaaaa😀bbbbbbb¢ccccccccc€d", "号aaaaaaaaaaaaaaaaa😀bbbbbbb¢ccccccccc€d"},
        {"empty", "", ""},
        {"bytes", plat::dataValue({0, 0xFF, 0x80, 'a'}), plat::dataValue({0, 0xFF, 0x80, 'a'})},
        {"date", Value{{"$date", 1.7e9}}, Value{{"$date", 1.7e9}}},
        {"list", Value::array({1, nullptr, "二"}), Value::array({1, "二"})},
        {"map", Value{{"name", "家"}, {"gone", nullptr}, {"inner", Value::object()}},
         Value{{"name", "家"}, {"inner", Value::object()}}},
        {"deepest", nested(plat::plist::kMaxDepth - 1), nested(plat::plist::kMaxDepth - 1)},
    };
    plat::journal::Changes all;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const plat::Data r = record(c.key, c.value);
        ASSERT_FALSE(r.empty());
        const auto inOrder = plat::journal::read(r);
        ASSERT_EQ(inOrder.records.size(), 1u);
        EXPECT_EQ(*inOrder.records[0].changes.at(c.key), c.expected);
        const auto last = plat::journal::readLast(r);
        ASSERT_EQ(last.last.count(c.key), 1u);
        EXPECT_EQ(*last.last.at(c.key), c.expected);
        EXPECT_EQ(last.count, 1u);
        EXPECT_EQ(last.decoded, inOrder.records[0].decoded);
        // The entry a set makes in its one walk is the one the record holds.
        plat::journal::EntryBytes made;
        const auto measured = plat::journal::entryOf(c.key, &c.value, &made);
        ASSERT_TRUE(measured);
        ASSERT_EQ(made.size, measured->bytes);
        ASSERT_GE(r.size(), made.size);
        EXPECT_TRUE(std::equal(r.end() - static_cast<std::ptrdiff_t>(made.size), r.end(), made.bytes.get()));
        // What the store counts of it is what the property-list readers and writer count.
        EXPECT_EQ(measured->cost, plat::plist::costOf(Value(c.key)) + plat::plist::costOf(c.value));
        all[c.key] = std::make_shared<const Value>(c.value);
    }
    // One level more than the file holds has no record, and leaves nothing made.
    const Value deeper = nested(plat::plist::kMaxDepth);
    EXPECT_FALSE(plat::journal::entryOf("deeper", &deeper));
    plat::journal::EntryBytes made;
    EXPECT_FALSE(plat::journal::entryOf("deeper", &deeper, &made));
    EXPECT_EQ(made.size, 0u);
    EXPECT_TRUE(plat::journal::encode({{"deeper", std::make_shared<const Value>(deeper)}}).empty());
    // Nor has a text that is not UTF-8, wherever the fault sits after a run of ASCII.
    for (const std::string bad : {"aaaaaaaaaaaaaaaa\xC3(", "号aaaaaaaaaaaaaaaa\xE5\x8F", "aaaaaaaa\xED\xA0\x80",
                                  "aaaaaaaaa\xC0\xAF" "bbbbbbbb", "号aaaaaaaaaaaa\xF4\x90\x80\x80"}) {
        SCOPED_TRACE(bad);
        const Value text(bad);
        EXPECT_FALSE(plat::journal::entryOf("bad", &text));
        EXPECT_FALSE(plat::journal::entryOf(bad, nullptr));
    }

    // The store: a start replays them all, and they go into its file and read back.
    auto& d = UserDefaults::standard();
    ASSERT_TRUE(plat::file::writeAtomic(journal(), plat::journal::encode(all)));
    d.reload();
    for (const auto& c : cases) EXPECT_EQ(d.object(c.key), c.expected) << c.key;
    EXPECT_FALSE(d.set("deeper", deeper));
    ASSERT_TRUE(d.set("deepest", nested(plat::plist::kMaxDepth - 1)));
    ASSERT_TRUE(d.synchronize());
    ASSERT_TRUE(d.flush());
    d.reload();
    EXPECT_EQ(d.object("deepest"), nested(plat::plist::kMaxDepth - 1));
    EXPECT_EQ(d.object("城市"), "北京市朝阳区建国门外大街1号 😀");
    EXPECT_EQ(d.data("bytes"), (plat::Data{0, 0xFF, 0x80, 'a'}));
}

// A record whose checksum holds but whose entries do not read (bytes no client writes) stops
// the replay there, before anything of it is built: a text that is not UTF-8, a length past
// its bytes, containers deeper than the file holds, an unknown kind, a number past 64 bits, a
// record that would decode past the store's bound. What came before it is kept.
TEST_F(DefaultsJournalTest, ARecordThatDoesNotReadStopsTheReplayThere) {
    const plat::Data good = record("a", 1);
    const auto entry = [](std::initializer_list<std::uint8_t> value) {
        plat::Data p{1, 'k'};
        p.insert(p.end(), value);
        return framed("UDJ2", p);
    };
    plat::Data tooDeep{1, 'k'};
    tooDeep.insert(tooDeep.end(), plat::plist::kMaxDepth, 8);
    tooDeep.insert(tooDeep.end(), plat::plist::kMaxDepth, 0);
    const struct {
        const char* what;
        plat::Data bad;
        std::uint64_t bound;
        const char* said;
    } cases[] = {
        {"not UTF-8", entry({6, 2, 0xC3, 0x28}), plat::journal::kMaxDecodedBytes, "a record does not read"},
        {"a length past its bytes", entry({6, 9, 'a'}), plat::journal::kMaxDecodedBytes, "a record does not read"},
        {"too deep", framed("UDJ2", tooDeep), plat::journal::kMaxDecodedBytes, "a record does not read"},
        {"an unknown kind", entry({42}), plat::journal::kMaxDecodedBytes, "a record does not read"},
        {"a number past 64 bits", entry({4, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02}),
         plat::journal::kMaxDecodedBytes, "a record does not read"},
        {"an unclosed list", entry({8, 1}), plat::journal::kMaxDecodedBytes, "a record does not read"},
        {"a whole entry before one that does not read", entry({3, 2, 1, 'j', 42}), plat::journal::kMaxDecodedBytes,
         "a record does not read"},
        {"past the bound", record("k", std::string(200, 'x')), 150, "a record decodes past the store's bound"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const plat::Data bytes = inOneFile({good, c.bad, good});
        for (const auto& replay : {plat::journal::read(bytes, c.bound), plat::journal::readLast(bytes, c.bound)}) {
            EXPECT_EQ(replay.count, 1u);
            EXPECT_EQ(replay.goodBytes, good.size());
            EXPECT_NE(replay.damage.find(c.said), std::string::npos) << replay.damage;
            EXPECT_FALSE(replay.torn);
        }
        // Nothing of the refused record is kept, not even its entries before the one at fault.
        const auto last = plat::journal::readLast(bytes, c.bound);
        EXPECT_EQ(last.last.size(), 1u);
        EXPECT_EQ(last.last.count("k"), 0u);
    }
    auto& d = UserDefaults::standard();
    ASSERT_TRUE(plat::file::writeAtomic(journal(), inOneFile({good, cases[0].bad, record("a", 2)})));
    testing::internal::CaptureStderr();
    d.reload();
    EXPECT_EQ(d.integer("a"), 1);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("a record does not read at byte " + std::to_string(good.size())), std::string::npos) << said;
    EXPECT_TRUE(plat::file::exists(journal() + ".damaged"));
}

// Records as earlier clients wrote them and records of the store's own form, mixed in one
// journal, replay in the order they were appended: each key ends with its last change,
// removals included, whichever form made it.
TEST_F(DefaultsJournalTest, OldAndNewRecordsReplayInOrderAndTheLastChangeWins) {
    plat::Data bytes = inOneFile({listRecord(Value{{"a", 1}, {"b", "旧"}}), record("b", "新"),
                               listRecord(Value{{"c", 1}}, Value::array({"a"}))});
    const std::size_t records = 3 + 1000 + 1;
    for (int i = 0; i < 1000; ++i) {
        const plat::Data r = i % 7 == 0 ? listRecord(Value{{"token", "t" + std::to_string(i)}})
                                        : record("token", "t" + std::to_string(i));
        bytes.insert(bytes.end(), r.begin(), r.end());
    }
    const plat::Data lastC = record("c", Value::array({"二", 2}));
    bytes.insert(bytes.end(), lastC.begin(), lastC.end());

    const auto inOrder = plat::journal::read(bytes);
    ASSERT_TRUE(inOrder.damage.empty()) << inOrder.damage;
    ASSERT_EQ(inOrder.records.size(), records);
    EXPECT_EQ(*inOrder.records[1].changes.at("b"), "新");
    EXPECT_EQ(inOrder.records[2].changes.at("a"), nullptr);
    EXPECT_EQ(*inOrder.records[3 + 7].changes.at("token"), "t7");
    const auto last = plat::journal::readLast(bytes);
    ASSERT_EQ(last.count, records);
    ASSERT_EQ(last.last.size(), 4u);
    EXPECT_EQ(last.last.at("a"), nullptr);
    EXPECT_EQ(*last.last.at("b"), "新");
    EXPECT_EQ(*last.last.at("c"), Value::array({"二", 2}));
    EXPECT_EQ(*last.last.at("token"), "t999");

    auto& d = UserDefaults::standard();
    ASSERT_TRUE(plat::plist::writeFile(file(), Value{{"a", "file"}, {"keep", "k"}}, plat::plist::Format::Binary));
    ASSERT_TRUE(plat::file::writeAtomic(journal(), bytes));
    const Value expected{{"b", "新"}, {"c", Value::array({"二", 2})}, {"keep", "k"}, {"token", "t999"}};
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start == 0 ? "replayed" : "folded into the file");
        d.reload();
        Value held = Value::object();
        d.forEach([&held](const std::string& key, const Value& v) { held[key] = v; });
        EXPECT_EQ(held, expected);
    }
}

// A long list saved again and again, longer, shorter, beside another key and after a save
// the journal refused: each start reads the list last set, whatever buffer its entry was
// made in.
TEST_F(DefaultsJournalTest, ALongListSavedAgainAndAgainReadsBackAsLastSet) {
    const auto list = [](int places, const std::string& name) {
        Value a = Value::array();
        for (int i = 0; i < places; ++i)
            a.push_back(Value{{"name", name + std::to_string(i)}, {"address", "北京市朝阳区建国门外大街"}, {"lat", 39.9 + i}});
        return a;
    };
    auto& d = UserDefaults::standard();
    const int places[] = {400, 400, 900, 50, 900, 3, 400};
    for (std::size_t i = 0; i < std::size(places); ++i) {
        SCOPED_TRACE(i);
        const Value v = list(places[i], "家" + std::to_string(i));
        ASSERT_TRUE(d.set("commonAddress", v));
        if (i == 2) {
            ASSERT_TRUE(d.set("token", "t2"));
        }
        if (i == 4) {
            // Refused once: the next save writes the list from the value itself.
            plat::file::failWrites(EIO, 1, journal());
            testing::internal::CaptureStderr();
            EXPECT_FALSE(d.synchronize());
            testing::internal::GetCapturedStderr();
        }
        ASSERT_TRUE(d.synchronize());
        ASSERT_TRUE(d.flush());
        d.reload();
        EXPECT_EQ(d.object("commonAddress"), v);
        EXPECT_EQ(d.string("token"), i >= 2 ? std::optional<std::string>("t2") : std::nullopt);
    }
}

namespace {

// Runs body in a child whose stderr is collected, then ends it by exit(0), the normal end, or
// as a kill ends it (no handler runs); answers what it said (the exit status must be 0).
std::string saidByChildThatExits(const std::function<void()>& body, bool killed = false) {
    int out[2];
    if (::pipe(out) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], 2);
        ::close(out[0]);
        body();
        if (killed) ::_exit(0);
        std::exit(0);
    }
    ::close(out[1]);
    std::string said;
    char buf[4096];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = -1;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        said += "\n[the child did not end normally]";
    return said;
}

// Moves the virtual clock in half seconds, letting the writer finish what each step started.
void settle(double seconds) {
    for (double t = 0; t < seconds; t += 0.5) {
        plat::RunLoop::main().advance(0.5);
        plat::RunLoop::main().runUntil(plat::allQueuesIdle, 10);
    }
}

}  // namespace

// A refusal the disk lifts before the end costs nothing: the end's flush tries the unsaved keys
// once more, so that a disk that is immutable, failing, full, over quota or read-only for a
// while, then writable again, loses no setting, and the end names none.
TEST_F(DefaultsJournalTest, AWriteRefusalLiftedBeforeTheEndLosesNothing) {
    const struct {
        const char* what;
        int error;
    } cases[] = {
        {"immutable", EPERM}, {"an I/O error", EIO}, {"a full disk", ENOSPC}, {"a spent quota", EDQUOT}, {"read-only", EROFS},
    };
    auto& d = UserDefaults::standard();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(plat::plist::writeFile(file(), Value{{"token", "t0"}}, plat::plist::Format::Binary));
        plat::file::remove(journal());
        d.reload();
        const std::string said = saidByChildThatExits([&] {
            plat::file::failWrites(c.error, -1, journal());
            d.setString("token", "t1");
            if (d.synchronize()) std::fprintf(stderr, "[saved while refused]\n");
            plat::file::failWrites(0);
        });
        EXPECT_EQ(said.find("were not saved"), std::string::npos) << said;
        EXPECT_EQ(said.find("[saved while refused]"), std::string::npos) << said;
        EXPECT_EQ(tuka::test::occurrences(said, "plat: "), 1u) << said;
        d.reload();
        EXPECT_EQ(d.string("token"), "t1");
    }
}

// While the disk refuses them, unsaved keys are tried again on a slow back-off (each wait twice
// the last), with nothing said again; once it takes them they are saved with no later save
// asked, after a refused write as after a refused read.
TEST_F(DefaultsJournalTest, UnsavedKeysAreTriedAgainOnASlowBackOff) {
    const struct {
        const char* what;
        int error;
        bool read;
    } cases[] = {{"a full disk", ENOSPC, false}, {"a journal that cannot be read", EIO, true}};
    auto& d = UserDefaults::standard();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(plat::plist::writeFile(file(), Value{{"token", "t0"}}, plat::plist::Format::Binary));
        ASSERT_TRUE(plat::file::writeAtomic(journal(), record("orderId", "o1")));
        if (c.read)
            plat::file::failReads(c.error, -1, journal());
        else
            plat::file::failWrites(c.error, -1, journal());
        testing::internal::CaptureStderr();
        d.reload();
        d.setString("token", "t1");
        EXPECT_FALSE(d.synchronize());
        // Tried at 2, 6, 14 and 30 s, all refused; the next try is 32 s after the last.
        settle(40);
        EXPECT_EQ(d.unsavedKeys(), std::vector<std::string>{"token"});
        plat::file::failReads(0);
        plat::file::failWrites(0);
        settle(1);
        EXPECT_EQ(d.unsavedKeys(), std::vector<std::string>{"token"});
        settle(30);
        EXPECT_TRUE(d.unsavedKeys().empty());
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(tuka::test::occurrences(said, "plat: "), 1u) << said;
        EXPECT_EQ(d.string("token"), "t1");
        d.reload();
        EXPECT_EQ(d.string("token"), "t1");
        EXPECT_EQ(d.string("orderId"), "o1");
    }
}

// A journal removed or replaced while the client runs is noticed at the next save, said once:
// what the store holds goes into a new journal, removals of what the file holds included, and
// what stood in its place is kept aside; a kill right after loses no save.
TEST_F(DefaultsJournalTest, AJournalRemovedOrReplacedWhileTheClientRunsLosesNoSave) {
    const struct {
        const char* what;
        const char* said;
        bool replaced;
    } cases[] = {{"removed", "was removed while the client ran", false},
                 {"replaced by a move over it", "was replaced while the client ran", true}};
    auto& d = UserDefaults::standard();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(plat::plist::writeFile(file(), Value{{"token", "t0"}, {"orderId", "o0"}, {"city", "北京"}},
                                           plat::plist::Format::Binary));
        plat::file::remove(journal());
        plat::file::remove(journal() + ".damaged");
        d.reload();
        const std::string other = root() + "/other";
        ASSERT_TRUE(plat::file::writeAtomic(other, record("token", "theirs")));
        const std::string said = saidByChildThatExits(
            [&] {
                // The writer never reaches the file: only the journal keeps the saves.
                UserDefaults::setWriterSeam([](const Value&) {
                    for (;;) ::pause();
                });
                d.setString("token", "t1");
                d.remove("city");
                if (!d.synchronize()) std::fprintf(stderr, "[refused]\n");
                if (c.replaced)
                    (void)::rename(other.c_str(), journal().c_str());
                else
                    (void)::unlink(journal().c_str());
                for (int i = 0; i < 3; ++i) {
                    d.setInteger("launches", i);
                    if (!d.synchronize()) std::fprintf(stderr, "[refused]\n");
                }
            },
            true);
        EXPECT_EQ(said.find("[refused]"), std::string::npos) << said;
        EXPECT_EQ(tuka::test::occurrences(said, "plat: "), 1u) << said;
        EXPECT_EQ(tuka::test::occurrences(said, "the user defaults' journal " + journal() + " " + c.said), 1u) << said;
        d.reload();
        EXPECT_EQ(d.string("token"), "t1");
        EXPECT_EQ(d.string("orderId"), "o0");
        EXPECT_FALSE(d.object("city"));
        EXPECT_EQ(d.integer("launches"), 2);
        if (c.replaced) {
            EXPECT_EQ(plat::file::read(journal() + ".damaged"), record("token", "theirs"));
        }
    }
}

// A journal follows its file also when there is none: one written over a file, found beside no
// file (the file removed to start afresh, another sandbox's journal put there), is set aside
// with one line and never replayed; one written over no file is.
TEST_F(DefaultsJournalTest, AJournalBesideNoFileIsReplayedOnlyIfWrittenOverNone) {
    auto& d = UserDefaults::standard();
    // Written over no file, then killed before the file was written.
    d.setString("token", "t1");
    ASSERT_TRUE(d.synchronize());
    const auto overNone = plat::file::read(journal());
    ASSERT_TRUE(overNone);
    ASSERT_TRUE(d.flush());
    plat::file::remove(file());
    ASSERT_TRUE(plat::file::writeAtomic(journal(), *overNone));
    testing::internal::CaptureStderr();
    d.reload();
    EXPECT_EQ(d.string("token"), "t1");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // Written over the file, which is then removed.
    ASSERT_TRUE(d.flush());
    d.setString("orderId", "o1");
    ASSERT_TRUE(d.synchronize());
    const auto overFile = plat::file::read(journal());
    ASSERT_TRUE(overFile);
    ASSERT_TRUE(d.flush());
    plat::file::remove(file());
    ASSERT_TRUE(plat::file::writeAtomic(journal(), *overFile));
    testing::internal::CaptureStderr();
    d.reload();
    EXPECT_FALSE(d.object("token"));
    EXPECT_FALSE(d.object("orderId"));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(tuka::test::occurrences(said, "plat: "), 1u) << said;
    EXPECT_NE(said.find("the user defaults' journal " + journal() + " was written for a file that is not beside it; "
                        "it is kept as " + plat::file::lastComponent(journal()) + ".damaged"),
              std::string::npos)
        << said;
    EXPECT_EQ(plat::file::read(journal() + ".damaged"), overFile);
    d.setString("city", "北京");
    ASSERT_TRUE(d.synchronize());
    d.reload();
    EXPECT_EQ(d.string("city"), "北京");
}

// The writer holds to the bounds its reader keeps: with the file refused (no fold empties the
// journal), the save the next start would not read answers false and is said, and every save
// answered true reads back, with no record set aside.
TEST_F(DefaultsJournalTest, ASaveTheNextStartWouldRefuseAnswersFalse) {
    auto& d = UserDefaults::standard();
    plat::file::failWrites(EIO, -1, file());
    testing::internal::CaptureStderr();
    std::size_t saved = 0;
    for (; saved < plat::journal::kMaxRecords; ++saved) {
        d.setInteger("n", static_cast<long long>(saved));
        if (!d.synchronize()) break;
    }
    std::string said = testing::internal::GetCapturedStderr();
    // Room stays for the record naming the file a fold writes.
    EXPECT_EQ(saved, plat::journal::kMaxRecords - 1);
    EXPECT_EQ(tuka::test::occurrences(said, "its journal is full until the file is written again"), 1u) << said;
    testing::internal::CaptureStderr();
    d.reload();
    EXPECT_EQ(d.integer("n"), static_cast<long long>(saved) - 1);
    said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("the user defaults' journal"), std::string::npos) << said;
    plat::file::failWrites(0);
}

// A journal the disk cannot keep (its sync fails) fails the saves it held: said once with the
// file and the fix, the keys named unsaved, and written again once the disk keeps them.
TEST_F(DefaultsJournalTest, ASyncThatFailsIsAFailedSave) {
    auto& d = UserDefaults::standard();
    plat::file::failSyncs(EIO, -1, journal());
    testing::internal::CaptureStderr();
    d.setString("token", "t1");
    EXPECT_TRUE(d.synchronize());
    EXPECT_FALSE(d.flush());
    EXPECT_EQ(d.unsavedKeys(), std::vector<std::string>{"token"});
    d.setString("city", "北京");
    EXPECT_TRUE(d.synchronize());
    EXPECT_FALSE(d.flush());
    EXPECT_EQ(d.unsavedKeys(), (std::vector<std::string>{"city", "token"}));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(tuka::test::occurrences(said, "plat: "), 1u) << said;
    EXPECT_NE(said.find("(Input/output error); kept in memory, the next save tries again; file: " + journal() +
                        "; fix: the disk reports an error writing it"),
              std::string::npos)
        << said;
    plat::file::failSyncs(0);
    settle(5);
    EXPECT_TRUE(d.unsavedKeys().empty());
    EXPECT_TRUE(d.flush());
    d.reload();
    EXPECT_EQ(d.string("token"), "t1");
    EXPECT_EQ(d.string("city"), "北京");
}

// The rest of a damaged journal is kept aside once: a journal that could not be cut after its
// damage (immutable) finds it kept at every start, and no copy is made again.
TEST_F(DefaultsJournalTest, TheDamagedRestOfAJournalIsKeptOnce) {
    plat::Data bytes = record("a", 1);
    const std::size_t good = bytes.size();
    plat::Data bad = record("b", 2);
    bad.back() ^= 0x10;
    bytes.insert(bytes.end(), bad.begin(), bad.end());
    const plat::Data after = record("c", 3);
    bytes.insert(bytes.end(), after.begin(), after.end());
    auto& d = UserDefaults::standard();
    for (int start = 0; start < 3; ++start) {
        SCOPED_TRACE(start);
        // As it stands when cutting it failed, at the next start.
        ASSERT_TRUE(d.flush());
        ASSERT_TRUE(plat::file::writeAtomic(journal(), bytes));
        testing::internal::CaptureStderr();
        d.reload();
        EXPECT_EQ(d.integer("a"), 1);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("the rest is kept as " + plat::file::lastComponent(journal()) + ".damaged\n"),
                  std::string::npos)
            << said;
    }
    EXPECT_EQ(plat::file::read(journal() + ".damaged"), plat::Data(bytes.begin() + static_cast<std::ptrdiff_t>(good), bytes.end()));
    EXPECT_FALSE(plat::file::exists(journal() + ".damaged-2"));
}

namespace {

// A binary list {"k": [{}, {}, ...]} naming one empty dictionary `count` times: two bytes a
// reference on disk, a container each once read.
plat::Data emptyDictionaries(std::uint32_t count) {
    plat::Data out{'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    std::vector<std::uint32_t> offsets;
    const auto put = [&out](std::uint64_t v, int size) {
        for (int i = size - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    offsets.push_back(static_cast<std::uint32_t>(out.size()));
    out.push_back(0xD1);
    put(1, 2);
    put(2, 2);
    offsets.push_back(static_cast<std::uint32_t>(out.size()));
    out.insert(out.end(), {0x51, 'k'});
    offsets.push_back(static_cast<std::uint32_t>(out.size()));
    out.insert(out.end(), {0xAF, 0x12});
    put(count, 4);
    for (std::uint32_t i = 0; i < count; ++i) put(3, 2);
    offsets.push_back(static_cast<std::uint32_t>(out.size()));
    out.push_back(0xD0);
    const std::size_t table = out.size();
    for (std::uint32_t o : offsets) put(o, 4);
    out.insert(out.end(), 6, 0);
    out.insert(out.end(), {4, 2});
    put(offsets.size(), 8);
    put(0, 8);
    put(table, 8);
    return out;
}

// A journal's record {key: [{}, {}, ...]} of `count` empty dictionaries, two bytes each.
plat::Data emptyDictionariesRecord(const std::string& key, std::uint32_t count) {
    plat::Data entry{static_cast<std::uint8_t>(key.size())};
    entry.insert(entry.end(), key.begin(), key.end());
    entry.push_back(8);  // a list
    for (std::uint32_t i = 0; i < count; ++i) entry.insert(entry.end(), {9, 0});
    entry.push_back(0);
    return framed("UDJ2", entry);
}

}  // namespace

// A file counts as what its values cost, as the readers and the writer count it: an XML file
// of 150,000 flags (a megabyte of markup) leaves room for every other key and folds; a binary
// file at the bound folds too, whatever its references make of it. One past the bound (4 MB
// naming one empty dictionary 2,000,000 times: 208 MB of values) is refused as it is read,
// before most of it is built, and set aside with one line; the store starts without it and
// saves.
TEST_F(DefaultsJournalTest, AFileCountsAsWhatItsValuesCost) {
    auto& d = UserDefaults::standard();
    std::string xml = "<plist><dict><key>flags</key><array>";
    for (int i = 0; i < 150000; ++i) xml += "<true/>";
    ASSERT_TRUE(plat::file::writeAtomic(file(), xml + "</array></dict></plist>"));
    d.reload();
    ASSERT_TRUE(d.array("flags"));
    EXPECT_EQ(d.array("flags")->size(), 150000u);
    EXPECT_TRUE(d.setString("token", "t1"));
    EXPECT_TRUE(d.synchronize());
    EXPECT_TRUE(d.flush());
    EXPECT_LT(*plat::file::size(file()), 1500000u);
    d.reload();
    EXPECT_EQ(d.string("token"), "t1");
    EXPECT_EQ(d.array("flags")->size(), 150000u);

    // The most empty dictionaries the store holds (the root, "k" and its list, then 104 bytes
    // each), less room for a token.
    const auto& cost = plat::plist::costOf;
    const std::uint64_t most =
        ((16u << 20) - cost(Value::object()) - cost(Value("k")) - cost(Value::array())) / cost(Value::object());
    ASSERT_TRUE(plat::file::writeAtomic(file(), emptyDictionaries(static_cast<std::uint32_t>(most - 4))));
    plat::file::remove(journal());
    d.reload();
    EXPECT_EQ(d.array("k")->size(), most - 4);
    EXPECT_TRUE(d.setString("token", "t2"));
    EXPECT_TRUE(d.synchronize());
    EXPECT_TRUE(d.flush());
    EXPECT_EQ(*plat::file::size(journal()), 0u);
    d.reload();
    EXPECT_EQ(d.array("k")->size(), most - 4);
    EXPECT_EQ(d.string("token"), "t2");

    for (const std::uint32_t count : {static_cast<std::uint32_t>(most + 1), 2000000u}) {
        SCOPED_TRACE(count);
        const plat::Data named = emptyDictionaries(count);
        ASSERT_TRUE(plat::file::writeAtomic(file(), named));
        plat::file::remove(journal());
        plat::file::remove(file() + ".damaged");
        testing::internal::CaptureStderr();
        d.reload();
        EXPECT_FALSE(d.object("k"));
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(tuka::test::occurrences(said, "plat: "), 1u) << said;
        EXPECT_NE(said.find("the user defaults " + file() + " holds values that cost more than the 16.8 MB the store holds ("),
                  std::string::npos)
            << said;
        EXPECT_NE(said.find("the client starts without it; it is kept as " + plat::file::lastComponent(file()) + ".damaged"),
                  std::string::npos)
            << said;
        EXPECT_EQ(plat::file::read(file() + ".damaged"), named);
        EXPECT_TRUE(d.setString("token", "t3"));
        EXPECT_TRUE(d.synchronize());
        EXPECT_TRUE(d.flush());
        d.reload();
        EXPECT_EQ(d.string("token"), "t3");
    }
}

// A journal whose records cost more than the store holds (8 MB: two records of 2,000,000 empty
// dictionaries, 208 MB of values each) is refused as each record is checked, before any of it
// is built: set aside with one line, the file's values kept, and saves go on.
TEST_F(DefaultsJournalTest, AJournalPastTheBoundIsSetAsideUnbuilt) {
    auto& d = UserDefaults::standard();
    d.setString("token", "t1");
    ASSERT_TRUE(d.synchronize() && d.flush());
    const plat::Data bytes = inOneFile({plat::journal::encodeFollows(plat::journal::fileIdOf(*plat::file::read(file()))),
                                        emptyDictionariesRecord("a", 2000000), emptyDictionariesRecord("b", 2000000)});
    ASSERT_LE(bytes.size(), plat::journal::kMaxBytes);
    ASSERT_TRUE(plat::file::writeAtomic(journal(), bytes));
    testing::internal::CaptureStderr();
    d.reload();
    EXPECT_EQ(d.string("token"), "t1");
    EXPECT_FALSE(d.object("a"));
    EXPECT_FALSE(d.object("b"));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(tuka::test::occurrences(said, "plat: "), 1u) << said;
    EXPECT_NE(said.find("the user defaults' journal " + journal() + ": a record decodes past the store's bound"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("the rest is kept as " + plat::file::lastComponent(journal()) + ".damaged"), std::string::npos)
        << said;
    EXPECT_TRUE(d.setString("token", "t2"));
    EXPECT_TRUE(d.synchronize());
    d.reload();
    EXPECT_EQ(d.string("token"), "t2");
}

// A file's id and a record's check are zlib's CRC-32 at every length and alignment, the long
// ones folded by carry-less multiplication where the processor has it.
TEST_F(DefaultsJournalTest, TheChecksumIsZlibsAtEveryLength) {
    plat::Data bytes(3u << 20);
    std::uint32_t seed = 12345;
    for (auto& b : bytes) b = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
    for (const std::size_t n : {0u, 1u, 15u, 16u, 63u, 64u, 255u, 256u, 257u, 271u, 1000u, 4096u, 65537u, 3u << 20}) {
        for (const std::size_t at : {0u, 1u, 7u}) {
            if (at + n > bytes.size()) continue;
            const plat::Data part(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
            const auto zlib = static_cast<std::uint32_t>(::crc32(::crc32(0L, Z_NULL, 0), part.data(), static_cast<uInt>(n)));
            EXPECT_EQ(plat::journal::fileIdOf(part).crc, zlib) << n << " at " << at;
        }
    }
}

// A text's check and count in an entry are the store's (plist::textCost) for every byte pair and
// every edge of sequences of three and four bytes, wherever they stand against the 16-byte
// blocks long texts are checked in, after ASCII or CJK, cut short at the end or not; and for
// texts of mixed scripts with one byte spoiled.
TEST(DefaultsJournalTextTest, TextsAreCheckedAndCountedAsTheStoreCountsThem) {
    const auto entryCost = [](const std::string& s) -> std::optional<std::uint64_t> {
        const Value v(s);
        const auto e = plat::journal::entryOf("k", &v);
        if (!e) return std::nullopt;
        return e->cost;
    };
    const std::uint64_t emptyEntry = *entryCost("");
    const std::uint64_t emptyText = *plat::plist::textCost("");
    int checked = 0;
    const auto same = [&](const std::string& s) {
        ++checked;
        const auto store = plat::plist::textCost(s);
        const auto entry = entryCost(s);
        if (store.has_value() != entry.has_value() || (store && *entry - emptyEntry != *store - emptyText)) {
            std::string hex;
            for (const unsigned char c : s) hex += "0123456789ABCDEF"[c >> 4], hex += "0123456789ABCDEF"[c & 15], hex += ' ';
            ADD_FAILURE() << "text " << hex << "store " << (store ? std::to_string(*store) : "refused") << ", entry "
                          << (entry ? std::to_string(*entry - emptyEntry + emptyText) : "refused");
            return false;
        }
        return true;
    };
    // (before, after): ASCII or CJK before the bytes, so that they fall on each side of a block's end.
    const std::vector<std::pair<std::string, std::string>> around = {
        {"", std::string(16, 'b')}, {"a", std::string(15, 'b')}, {std::string(13, 'a'), ""}, {std::string(14, 'a'), ""},
        {std::string(15, 'a'), ""}, {std::string(16, 'a'), ""}, {std::string(14, 'a'), std::string(16, 'b')},
        {std::string(15, 'a'), "b"}, {"中文中文中", ""}, {"中文中文中", "文"}, {std::string(30, 'a'), ""},
        {"中文中文中文中文中文", "x"}};
    const auto everywhere = [&](const std::string& bytes) {
        for (const auto& [before, after] : around)
            if (!same(before + bytes + after)) return false;
        return true;
    };
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b)
            if (!everywhere({static_cast<char>(a), static_cast<char>(b)})) return;
    const std::vector<unsigned char> edges = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF,
                                              0xC0, 0xC2, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
    for (const unsigned char lead : {0xC2, 0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xF8, 0xFF})
        for (const unsigned char b : edges)
            for (const unsigned char c : edges) {
                if (!everywhere({static_cast<char>(lead), static_cast<char>(b), static_cast<char>(c)})) return;
                for (const unsigned char d : edges)
                    if (!everywhere({static_cast<char>(lead), static_cast<char>(b), static_cast<char>(c), static_cast<char>(d)}))
                        return;
            }
    // Mixed texts of every length to 100 bytes, whole and with one byte spoiled.
    const std::vector<std::string> pieces = {"a", "Z9", "中", "京", "é", "😀", "\x7f", "\xEF\xBF\xBF", "\xF4\x8F\xBF\xBF"};
    std::uint32_t seed = 7;
    const auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    for (int round = 0; round < 20000; ++round) {
        std::string s;
        const std::size_t length = next() % 101;
        while (s.size() < length) s += pieces[next() % pieces.size()];
        if (!same(s)) return;
        if (!s.empty()) {
            s[next() % s.size()] = static_cast<char>(next() & 0xFF);
            if (!same(s)) return;
        }
    }
    EXPECT_GT(checked, 1000000);
}
