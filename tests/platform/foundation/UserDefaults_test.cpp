#include "platform/foundation/UserDefaults.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/File.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaultsJournal.h"
#include "support/MountNamespace.h"
#include "support/PlatformTest.h"
#include "support/StoreDamage.h"

using plat::UserDefaults;
using plat::Value;

namespace {

class UserDefaultsTest : public tuka::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        UserDefaults::standard().reload();
    }
    static std::string file() {
        return plat::Sandbox::preferences() + "/" + plat::Bundle::main().identifier() + ".plist";
    }
};

}  // namespace

TEST_F(UserDefaultsTest, ReadersConvertLikeThePlatform) {
    auto& d = UserDefaults::standard();
    const struct {
        Value stored;
        long long integer;
        bool boolean;
        std::optional<std::string> text;
    } cases[] = {
        {"12", 12, true, "12"},
        {"  12ab", 12, true, "  12ab"},
        {"-3", -3, true, "-3"},
        {"abc", 0, false, "abc"},
        {"YES", 0, true, "YES"},
        {"yes", 0, true, "yes"},
        {"true", 0, true, "true"},
        {"NO", 0, false, "NO"},
        {"0", 0, false, "0"},
        {"007", 7, true, "007"},
        {"", 0, false, ""},
        {"99999999999999999999", std::numeric_limits<long long>::max(), true,
         "99999999999999999999"},
        {12, 12, true, "12"},
        {0, 0, false, "0"},
        {12.9, 12, true, "12.9"},
        {20.0, 20, true, "20"},
        {1e7, 10000000, true, "10000000"},
        {0.1, 0, true, "0.1"},
        {true, 1, true, "1"},
        {Value::array({1}), 0, false, std::nullopt},
    };
    for (const auto& c : cases) {
        d.set("k", c.stored);
        EXPECT_EQ(d.integer("k"), c.integer) << c.stored.dump();
        EXPECT_EQ(d.boolValue("k"), c.boolean) << c.stored.dump();
        EXPECT_EQ(d.string("k"), c.text) << c.stored.dump();
    }
    d.setString("k", " 2.5x");
    EXPECT_DOUBLE_EQ(d.doubleValue("k"), 2.5);
    EXPECT_EQ(d.data("k"), std::nullopt);
    EXPECT_EQ(d.dictionary("k"), std::nullopt);
    EXPECT_EQ(d.integer("missing"), 0);
    EXPECT_FALSE(d.boolValue("missing"));
    EXPECT_EQ(d.string("missing"), std::nullopt);
}

TEST_F(UserDefaultsTest, NullRemovesAndOnlySynchronizedValuesPersist) {
    auto& d = UserDefaults::standard();
    d.setString("tokenStr", "abc");
    d.setInteger("count", 3);
    d.setBool("everLaunched_v2.3.1", true);
    d.setData("blob", plat::Data{0, 1, 0});
    d.set("list", Value{1, "二"});
    d.set("dict", Value{{"a", 1}});
    d.setString("gone", "x");
    d.set("gone", nullptr);
    d.setString("also", "x");
    d.setString("also", std::nullopt);
    EXPECT_FALSE(d.object("gone"));
    ASSERT_TRUE(d.synchronize());
    ASSERT_TRUE(d.flush());

    struct stat st {};
    ASSERT_EQ(::stat(file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    d.setString("unsaved", "x");
    d.reload();
    EXPECT_FALSE(d.object("unsaved"));
    EXPECT_EQ(d.string("tokenStr"), "abc");
    EXPECT_EQ(d.integer("count"), 3);
    EXPECT_TRUE(d.boolValue("everLaunched_v2.3.1"));
    EXPECT_EQ(d.data("blob"), (plat::Data{0, 1, 0}));
    EXPECT_EQ(d.array("list"), (Value{1, "二"}));
    EXPECT_EQ(d.dictionary("dict"), (Value{{"a", 1}}));

    std::vector<std::string> keys;
    d.forEach([&](const std::string& k, const Value&) { keys.push_back(k); });
    EXPECT_EQ(keys, (std::vector<std::string>{"blob", "count", "dict", "everLaunched_v2.3.1",
                                              "list", "tokenStr"}));
}

TEST_F(UserDefaultsTest, LoadsAnXmlFileAndSurvivesADamagedOne) {
    ASSERT_TRUE(plat::plist::writeFile(file(), Value{{"a", "1"}}, plat::plist::Format::Xml));
    auto& d = UserDefaults::standard();
    d.reload();
    EXPECT_TRUE(d.boolValue("a"));

    ASSERT_TRUE(plat::file::writeAtomic(file(), std::string_view("bplist00 torn")));
    d.reload();
    EXPECT_FALSE(d.object("a"));
    d.setInteger("b", 1);
    EXPECT_TRUE(d.synchronize());
    EXPECT_TRUE(d.flush());
    // The damaged file is kept beside the new one, and a second one beside the first.
    EXPECT_EQ(plat::file::readText(file() + ".damaged"), "bplist00 torn");
    ASSERT_TRUE(plat::file::writeAtomic(file(), std::string_view("<plist><dict><key>")));
    d.reload();
    EXPECT_FALSE(d.object("b"));
    EXPECT_EQ(plat::file::readText(file() + ".damaged"), "bplist00 torn");
    EXPECT_EQ(plat::file::readText(file() + ".damaged-2"), "<plist><dict><key>");
}

// Nesting hidden from a quick count is as damaged as a torn file: set aside, never read.
TEST_F(UserDefaultsTest, HiddenDeepNestingIsSetAside) {
    std::string hidden = "<plist><dict><key>a</key>";
    for (int i = 0; i < 200000; ++i) hidden += "<array><!--</array>-->";
    ASSERT_TRUE(plat::file::writeAtomic(file(), std::string_view(hidden)));
    auto& d = UserDefaults::standard();
    d.reload();
    EXPECT_FALSE(d.object("a"));
    d.setInteger("b", 1);
    EXPECT_TRUE(d.synchronize());
    EXPECT_EQ(plat::file::readText(file() + ".damaged"), hidden);
}

// One value the file could not hold must not cost the others: it is refused, the rest stays.
TEST_F(UserDefaultsTest, ValueTheFileCannotHoldIsRefused) {
    auto& d = UserDefaults::standard();
    d.setString("tokenStr", "0123456789abcdef");
    d.setString("phoneNumber", "13800138000");
    ASSERT_TRUE(d.synchronize());

    Value deep = 1;
    for (int i = 0; i < 300; ++i) deep = Value{{"data", std::move(deep)}};
    d.set("configCache", deep);
    d.set("badText", Value(std::string("\xff\xfe")));
    EXPECT_FALSE(d.object("configCache"));
    EXPECT_FALSE(d.object("badText"));
    d.setInteger("launches", 3);
    EXPECT_TRUE(d.synchronize());

    d.reload();
    EXPECT_EQ(d.string("tokenStr"), "0123456789abcdef");
    EXPECT_EQ(d.string("phoneNumber"), "13800138000");
    EXPECT_EQ(d.integer("launches"), 3);
    EXPECT_FALSE(plat::file::exists(file() + ".damaged"));

    // A value that alone would take the store past its bound (a city of 8.4 MB, written two
    // bytes a character) is refused alone, said once with its key and size; the keys of a
    // later login still reach the disk. The city the store had stays.
    d.setString("city", "北京");
    const std::string city = "城" + std::string(8400000, 'x');
    testing::internal::CaptureStderr();
    d.setString("city", city);
    d.setString("city", city);
    d.setString("tokenStr", "fedcba9876543210");
    d.setString("phoneNumber", "13900139000");
    EXPECT_TRUE(d.synchronize());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(d.string("city"), "北京");
    // Sizes that would print alike in megabytes are told in bytes.
    EXPECT_NE(said.find("plat: error: user defaults value for \"city\" takes 16800214 bytes; with it the store would take "),
              std::string::npos)
        << said;
    EXPECT_NE(said.find(" bytes, more than the 16777216 bytes: the value is not kept"), std::string::npos) << said;
    EXPECT_EQ(said.find("\"city\"", said.find("\"city\"") + 1), std::string::npos) << said;
    d.reload();
    EXPECT_EQ(d.string("tokenStr"), "fedcba9876543210");
    EXPECT_EQ(d.string("phoneNumber"), "13900139000");
    EXPECT_TRUE(d.string("city") == "北京");
}

namespace {

// Holds the writer in its first save until released, and keeps what each save wrote and where.
struct HeldWriter {
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::mutex lock;
    std::vector<std::string> tokens;
    std::vector<std::thread::id> threads;

    void install() {
        UserDefaults::setWriterSeam([this](const Value& values) {
            bool first;
            {
                std::lock_guard g(lock);
                first = tokens.empty();
                tokens.push_back(values.value("token", ""));
                threads.push_back(std::this_thread::get_id());
            }
            if (!first) return;
            entered.set_value();
            released.wait();
        });
    }
};

}  // namespace

// The caller never waits for the disk: while the writer is held in a save, sets and saves go
// on and every reader sees them; the saves asked for meanwhile are one, of the latest values,
// written after the held one, never before it.
TEST_F(UserDefaultsTest, SavesAreWrittenOffTheCallersThreadInOrderAndCoalesced) {
    auto& d = UserDefaults::standard();
    HeldWriter writer;
    writer.install();
    d.setString("token", "t1");
    EXPECT_TRUE(d.synchronize());
    writer.entered.get_future().wait();
    for (int i = 2; i <= 10; ++i) {
        d.setString("token", "t" + std::to_string(i));
        EXPECT_TRUE(d.synchronize());
        EXPECT_EQ(d.string("token"), "t" + std::to_string(i));
    }
    EXPECT_FALSE(plat::file::exists(file()));
    writer.release.set_value();
    EXPECT_TRUE(d.flush());

    std::lock_guard g(writer.lock);
    EXPECT_EQ(writer.tokens, (std::vector<std::string>{"t1", "t10"}));
    for (const auto& id : writer.threads) EXPECT_NE(id, std::this_thread::get_id());
    const auto onDisk = plat::plist::readFile(file());
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(onDisk->value("token", ""), "t10");
}

// A save the file cannot take (a fold that fails) is said once; what was saved stays in the
// journal beside it, reads back as it was set, and the next fold once the disk is back writes
// every key into the file.
TEST_F(UserDefaultsTest, AFoldThatFailsIsSaidOnceAndTheJournalHoldsTheSaves) {
    auto& d = UserDefaults::standard();
    d.setString("token", "t1");
    ASSERT_TRUE(d.synchronize() && d.flush());
    testing::internal::CaptureStderr();
    d.setString("token", "t2");
    EXPECT_TRUE(d.synchronize());
    plat::file::failWrites(ENOSPC);
    EXPECT_FALSE(d.flush());
    EXPECT_FALSE(d.flush());
    EXPECT_EQ(plat::plist::readFile(file())->value("token", ""), "t1");
    EXPECT_TRUE(d.unsavedKeys().empty());
    // The journal's disk is as full: that save is refused, and kept in memory.
    d.setString("phoneNumber", "13800138000");
    EXPECT_FALSE(d.synchronize());
    EXPECT_EQ(d.unsavedKeys(), std::vector<std::string>{"phoneNumber"});
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string line = "plat: the user defaults could not be saved (No space left on device)";
    EXPECT_NE(said.find(line), std::string::npos) << said;
    EXPECT_EQ(said.find(line, said.find(line) + 1), std::string::npos) << said;
    plat::file::failWrites(0);

    EXPECT_TRUE(d.synchronize());
    EXPECT_TRUE(d.flush());
    EXPECT_EQ(plat::plist::readFile(file())->value("phoneNumber", ""), "13800138000");
    EXPECT_EQ(plat::file::size(file() + ".journal"), 0u);
    d.reload();
    EXPECT_EQ(d.string("token"), "t2");
    EXPECT_EQ(d.string("phoneNumber"), "13800138000");
}

// The journal is written as every other store is: a refused write names its file and the fix, and
// a sandbox that was moved away is never written through its old path.
TEST_F(UserDefaultsTest, TheJournalsWritesAreRefusedAsTheFilesAre) {
    auto& d = UserDefaults::standard();
    d.setString("token", "t1");
    ASSERT_TRUE(d.synchronize() && d.flush());
    const std::string journal = file() + ".journal";

    testing::internal::CaptureStderr();
    plat::file::failWrites(EROFS);
    d.setString("token", "t2");
    EXPECT_FALSE(d.synchronize());
    plat::file::failWrites(0);
    const std::string readOnly = testing::internal::GetCapturedStderr();
    EXPECT_NE(readOnly.find("(Read-only file system); "), std::string::npos) << readOnly;
    EXPECT_NE(readOnly.find("; file: " + journal + "; fix: "), std::string::npos) << readOnly;
    EXPECT_EQ(d.unsavedKeys(), std::vector<std::string>{"token"});
    EXPECT_TRUE(d.synchronize());
    EXPECT_TRUE(d.unsavedKeys().empty());
    // The fold the refusal asked for is done before the folder moves: a writer pass still
    // running after the folder is back would save the next value itself.
    ASSERT_TRUE(d.flush());

    const std::string root = plat::Sandbox::root();
    const std::string moved = root + "-moved";
    const int held = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    plat::file::holdSandboxFolder(root, held);
    ASSERT_EQ(::rename(root.c_str(), moved.c_str()), 0);
    testing::internal::CaptureStderr();
    d.setString("token", "t3");
    const bool saved = d.synchronize();
    const std::string said = testing::internal::GetCapturedStderr();
    const auto movedJournal = plat::file::read(moved + journal.substr(root.size()));
    ASSERT_EQ(::rename(moved.c_str(), root.c_str()), 0);
    plat::file::releaseSandboxFolder(root);
    ::close(held);
    EXPECT_FALSE(saved);
    EXPECT_NE(said.find("is no longer the folder this client locked"), std::string::npos) << said;
    ASSERT_TRUE(movedJournal);
    EXPECT_EQ(std::string(movedJournal->begin(), movedJournal->end()).find("t3"), std::string::npos);
    EXPECT_EQ(d.unsavedKeys(), std::vector<std::string>{"token"});
}

namespace {

// What a passenger's common-address list holds, as the client keeps it under one key.
Value commonAddresses(int count) {
    Value list = Value::array();
    for (int i = 0; i < count; ++i)
        list.push_back(Value{{"name", "朝阳区常用地址" + std::to_string(i)},
                             {"address", "北京市朝阳区建国门外大街" + std::to_string(i) + "号" + std::string(120, 'a')},
                             {"lat", "39.908"}, {"lng", "116.459"}, {"uid", "u" + std::to_string(i)}});
    return Value{{"errno", "0"}, {"addrlist", std::move(list)}};
}

}  // namespace

// The store counts what it would hold: a value in place of the one it replaces, however often
// it is set. A value refused is answered false, said with its size, and said again only when
// refused with another size.
TEST_F(UserDefaultsTest, AValueIsCountedInPlaceOfTheOneItReplaces) {
    auto& d = UserDefaults::standard();
    d.setString("token", "tk-5f1c9e0123456789");
    ASSERT_TRUE(d.set("commonAddress", commonAddresses(6000)));
    ASSERT_TRUE(d.synchronize() && d.flush());
    // A list that costs some 8.9 MB of the store's 16.8: counted twice it would not fit.
    ASSERT_GT(plat::plist::costOf(commonAddresses(6000)), (16u << 20) / 2);
    ASSERT_GT(*plat::file::size(file()), 1500000u);
    EXPECT_TRUE(d.set("commonAddress", commonAddresses(6001)));
    EXPECT_TRUE(d.synchronize());

    const struct {
        const char* what;
        std::size_t before, after;
    } replaced[] = {{"2.2 MB by 3.3 MB", 2200000, 3300000}, {"3.3 MB by 2.2 MB", 3300000, 2200000}};
    for (const auto& c : replaced) {
        SCOPED_TRACE(c.what);
        d.remove("commonAddress");
        EXPECT_TRUE(d.setString("city", std::string(c.before, 'x')));
        ASSERT_TRUE(d.synchronize() && d.flush());
        EXPECT_TRUE(d.setString("city", std::string(c.after, 'y')));
        ASSERT_TRUE(d.synchronize() && d.flush());
        d.reload();
        EXPECT_EQ(d.string("city")->size(), c.after);
    }
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(d.setString("note", std::string(100000, static_cast<char>('a' + i % 26))));

    // 16.8 MB alone is too much: refused whatever it replaces, and said once per size.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(d.setString("city", std::string(16800000, 'z')));
    EXPECT_FALSE(d.setString("city", std::string(16800000, 'z')));
    EXPECT_FALSE(d.setString("city", std::string(16900000, 'z')));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(tuka::test::occurrences(said, "value for \"city\" takes 16800212 bytes"), 1u) << said.substr(0, 2000);
    EXPECT_EQ(tuka::test::occurrences(said, "value for \"city\" takes 16900212 bytes"), 1u) << said.substr(0, 2000);
    EXPECT_EQ(d.string("city")->size(), 2200000u);
    EXPECT_TRUE(d.synchronize() && d.flush());
}

namespace {

std::string journalOf(const std::string& plist) { return plist + ".journal"; }

plat::Data joined(std::initializer_list<plat::Data> parts) {
    plat::Data out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

plat::Data record(std::initializer_list<std::pair<const char*, std::optional<Value>>> changes) {
    plat::journal::Changes c;
    for (const auto& [key, value] : changes) c[key] = value ? std::make_shared<const Value>(*value) : nullptr;
    return plat::journal::encode(c);
}

}  // namespace

// A save is in the journal when synchronize() returns, before the writer has done anything; the
// next start replays the records over the file, leaves out a torn or damaged record and what
// follows it (said once), and appends after the last whole one.
TEST_F(UserDefaultsTest, TheJournalHoldsEachSaveAndATornRecordIsLeftOut) {
    auto& d = UserDefaults::standard();
    HeldWriter writer;
    writer.install();
    d.setString("token", "t1");
    d.setInteger("launches", 2);
    ASSERT_TRUE(d.synchronize());
    d.setString("token", "t2");
    d.remove("launches");
    ASSERT_TRUE(d.synchronize());
    writer.entered.get_future().wait();
    {
        const auto bytes = plat::file::read(journalOf(file()));
        ASSERT_TRUE(bytes);
        const auto replay = plat::journal::read(*bytes);
        EXPECT_TRUE(replay.damage.empty()) << replay.damage;
        ASSERT_EQ(replay.records.size(), 2u);
        EXPECT_EQ(*replay.records[1].changes.at("token"), "t2");
        EXPECT_EQ(replay.records[1].changes.at("launches"), nullptr);
    }
    writer.release.set_value();
    ASSERT_TRUE(d.flush());
    UserDefaults::setWriterSeam({});

    const plat::Data first = record({{"b", Value(2)}}), second = record({{"a", Value(3)}, {"c", std::nullopt}}),
                     third = record({{"d", Value(4)}});
    struct Case {
        const char* what;
        plat::Data journal;
        Value expected;
        const char* said;
    };
    const auto cut = [](plat::Data bytes, std::size_t n) { return plat::Data(bytes.begin(), bytes.end() - n); };
    auto damaged = first;
    damaged[first.size() - 1] ^= 0x40;  // its payload
    const Case cases[] = {
        {"whole", joined({first, second, third}), Value{{"a", 3}, {"b", 2}, {"d", 4}}, nullptr},
        {"a torn last record", joined({first, second, cut(third, 3)}), Value{{"a", 3}, {"b", 2}}, "its last record is torn"},
        {"a torn header", joined({first, cut(second, second.size() - 5)}), Value{{"a", 1}, {"b", 2}, {"c", 1}},
         "its last record is torn"},
        {"a damaged first record", joined({damaged, second}), Value{{"a", 1}, {"c", 1}}, "a record is damaged"},
        {"no journal at all", plat::Data(), Value{{"a", 1}, {"c", 1}}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(plat::plist::writeFile(file(), Value{{"a", 1}, {"c", 1}}, plat::plist::Format::Binary));
        ASSERT_TRUE(plat::file::writeAtomic(journalOf(file()), c.journal));
        testing::internal::CaptureStderr();
        d.reload();
        Value held = Value::object();
        d.forEach([&held](const std::string& key, const Value& v) { held[key] = v; });
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(held, c.expected);
        EXPECT_EQ(tuka::test::occurrences(said, "the user defaults' journal"), c.said ? 1u : 0u) << said;
        if (c.said) {
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
        }
        // The next save follows the last whole record, and all of it reads back.
        d.setInteger("e", 5);
        ASSERT_TRUE(d.synchronize());
        held["e"] = 5;
        testing::internal::CaptureStderr();
        d.reload();
        Value again = Value::object();
        d.forEach([&again](const std::string& key, const Value& v) { again[key] = v; });
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(again, held);
        EXPECT_EQ(plat::plist::readFile(file()), held);
        plat::file::remove(journalOf(file()));
    }
}

// The journal is bounded: once it holds as much as the file (and no less than 256 KB) the
// writer folds it into the file and empties it, while saves go on.
TEST_F(UserDefaultsTest, TheJournalIsFoldedIntoTheFileOnceItGrows) {
    auto& d = UserDefaults::standard();
    for (int i = 0; i < 800; ++i) {
        d.setString("draft", std::to_string(i) + std::string(1000, 'd'));
        ASSERT_TRUE(d.synchronize());
    }
    plat::RunLoop::main().runUntil(plat::allQueuesIdle, 30);
    EXPECT_LT(*plat::file::size(journalOf(file())), 300000u);
    ASSERT_TRUE(plat::file::exists(file()));
    d.reload();
    EXPECT_EQ(d.string("draft"), "799" + std::string(1000, 'd'));
}

// A disk that fills: the saves fail, said once, and what they held stays in memory as the store
// it would make, not once per set: after 30,000 sets of one key, a later login's token is still
// kept, and reaches the disk with the rest once there is room. On a real full file system, in a
// child's own mount namespace.
TEST_F(UserDefaultsTest, AFullDiskKeepsTheLatestValuesUntilThereIsRoom) {
    const std::string prefs = plat::Sandbox::preferences();
    ASSERT_TRUE(plat::file::makeDirectories(prefs));
    enum Outcome { Passed = 0, NoNamespace = 77, NotFull, SetRefused, Saved, NotNamed, NotSavedAfter, Lost };
    const int outcome = tuka::test::exitCodeOfChild([&]() -> int {
        if (!tuka::test::enterMountNamespace() || ::mount("none", prefs.c_str(), "tmpfs", 0, "size=128k") != 0)
            return NoNamespace;
        auto& d = UserDefaults::standard();
        d.setString("phoneNumber", "13800138000");
        if (!d.synchronize() || !d.flush()) return Saved;
        // The rest of the disk goes to another file.
        const std::string filler = prefs + "/filler";
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT, 0600);
        const std::string block(4096, 'f');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        ::close(fd);
        for (int i = 0; i < 30000; ++i) {
            if (!d.setString("lastPlace", std::to_string(i) + std::string(95, 'p'))) return SetRefused;
            if (d.synchronize()) return NotFull;
        }
        const std::string token(73, 't');
        if (!d.setString("token", token)) return SetRefused;
        if (d.synchronize()) return NotFull;
        if (d.unsavedKeys() != std::vector<std::string>{"lastPlace", "token"}) return NotNamed;
        ::unlink(filler.c_str());
        if (!d.synchronize() || !d.flush() || !d.unsavedKeys().empty()) return NotSavedAfter;
        d.reload();
        if (d.string("token") != token || d.string("lastPlace") != "29999" + std::string(95, 'p') ||
            d.string("phoneNumber") != "13800138000")
            return Lost;
        return Passed;
    });
    if (outcome == NoNamespace) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(outcome, Passed);
}

// The end of a run names the settings whose saves never reached the disk (a file the system
// refuses to read is never written over), in one line.
TEST_F(UserDefaultsTest, TheEndNamesTheSettingsThatStayedUnsaved) {
    ASSERT_TRUE(plat::plist::writeFile(file(), Value{{"token", "t0"}}, plat::plist::Format::Binary));
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], 2);
        plat::file::failReads(EACCES, -1, plat::Sandbox::preferences());
        auto& d = UserDefaults::standard();
        d.reload();
        d.setString("token", "t1");
        d.setString("phoneNumber", "13800138000");
        d.setInteger("unasked", 1);
        d.remove("unasked");
        const bool saved = d.synchronize();
        d.setInteger("neverSaved", 1);
        std::exit(saved ? 1 : 0);
    }
    ::close(out[1]);
    std::string said;
    char buf[4096];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(tuka::test::occurrences(said, "plat: these settings stayed in memory and were not saved: "
                                            "phoneNumber, token, unasked\n"),
              1u)
        << said;
    EXPECT_EQ(plat::plist::readFile(file()), (Value{{"token", "t0"}}));
}

// The process's normal end writes the save still waiting for the writer.
TEST_F(UserDefaultsTest, TheProcessEndWritesThePendingSave) {
    const pid_t child = ::fork();
    if (child == 0) {
        auto& d = UserDefaults::standard();
        static HeldWriter* writer = new HeldWriter;
        writer->install();
        d.setString("token", "at exit");
        d.synchronize();
        writer->entered.get_future().wait();
        // Runs first at exit, before the defaults' own handler.
        std::atexit([] { writer->release.set_value(); });
        std::exit(0);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const auto onDisk = plat::plist::readFile(file());
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(onDisk->value("token", ""), "at exit");
}

namespace {

// A value's entry as the journal holds it: equal only for values of the same types too.
plat::Data entryBytes(const Value& v) {
    plat::journal::EntryBytes made;
    if (!plat::journal::entryOf("k", &v, &made)) return {};
    return plat::Data(made.bytes.get(), made.bytes.get() + made.size);
}

using Encode = std::function<void(plat::journal::Encoder&)>;

}  // namespace

// A value written through an encoder is what set() of the Value its parts make is: what readers
// see at once, the journal's record and the file folded from it byte for byte, and what a
// restart reads. Keys given out of order or twice are put as a Value holds them.
TEST_F(UserDefaultsTest, AnEncodedValueIsStoredAsTheValueItsPartsMake) {
    auto& d = UserDefaults::standard();
    const std::uint8_t bytes[] = {0, 1, 0xff};
    const struct {
        const char* what;
        Encode encode;
        Value value;
    } cases[] = {
        {"texts", [](auto& e) { e.beginDictionary(); e.key(""); e.text("空"); e.key("addr"); e.text("北京市 😀 x"); e.key("name"); e.text("家"); e.endDictionary(); },
         Value{{"", "空"}, {"addr", "北京市 😀 x"}, {"name", "家"}}},
        {"numbers", [](auto& e) { e.beginArray(); e.integer(-5); e.unsignedInteger(1ull << 63); e.real(39.9); e.boolean(true); e.boolean(false); e.integer(0); e.endArray(); },
         Value{-5, 1ull << 63, 39.9, true, false, 0}},
        {"data", [&](auto& e) { e.data(bytes); }, plat::dataValue({0, 1, 0xff})},
        {"nesting", [](auto& e) { e.beginDictionary(); e.key("a"); e.beginArray(); e.beginArray(); e.beginDictionary(); e.key("b"); e.beginArray(); e.endArray(); e.endDictionary(); e.endArray(); e.beginDictionary(); e.endDictionary(); e.endArray(); e.key("c"); e.text("x"); e.endDictionary(); },
         Value{{"a", {Value::array({Value{{"b", Value::array()}}}), Value::object()}}, {"c", "x"}}},
        {"empty list", [](auto& e) { e.beginDictionary(); e.key("addrlist"); e.beginArray(); e.endArray(); e.key("errno"); e.text("0"); e.endDictionary(); },
         Value{{"addrlist", Value::array()}, {"errno", "0"}}},
        {"keys out of order, one twice", [](auto& e) { e.beginDictionary(); e.key("z"); e.text("1"); e.key("a"); e.integer(2); e.key("z"); e.text("3"); e.endDictionary(); },
         Value{{"a", 2}, {"z", "3"}}},
    };
    const std::string journal = file() + ".journal";
    // Each save follows the same file: one that holds this key alone.
    d.setString("token", "t1");
    ASSERT_TRUE(d.synchronize() && d.flush());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(d.set("k", c.value));
        ASSERT_TRUE(d.synchronize());
        const auto setJournal = plat::file::read(journal);
        ASSERT_TRUE(d.flush());
        const auto setFile = plat::file::read(file());
        d.reload();
        const auto setRestart = d.object("k");
        ASSERT_TRUE(setRestart);
        d.remove("k");
        ASSERT_TRUE(d.synchronize() && d.flush());

        auto encoder = d.encoder("k");
        c.encode(encoder);
        ASSERT_TRUE(d.set(std::move(encoder)));
        ASSERT_TRUE(d.object("k"));
        EXPECT_EQ(entryBytes(*d.object("k")), entryBytes(c.value)) << d.object("k")->dump();
        ASSERT_TRUE(d.synchronize());
        EXPECT_EQ(plat::file::read(journal), setJournal);
        ASSERT_TRUE(d.flush());
        EXPECT_EQ(plat::file::read(file()), setFile);
        // What the file holds of it (an unsigned integer reads back signed) is as set()'s.
        d.reload();
        ASSERT_TRUE(d.object("k"));
        EXPECT_EQ(entryBytes(*d.object("k")), entryBytes(*setRestart));
        d.remove("k");
        ASSERT_TRUE(d.synchronize() && d.flush());
    }
}

// What set() refuses, an encoder's value is refused for, said alike; the key keeps its value.
TEST_F(UserDefaultsTest, AnEncodedValueIsRefusedAsSetRefusesIt) {
    auto& d = UserDefaults::standard();
    const std::string city = "城" + std::string(8400000, 'x');
    const struct {
        const char* what;
        Encode encode;
        std::string said;
    } cases[] = {
        {"a text not UTF-8", [](auto& e) { e.text("\xff\xfe"); }, "cannot be stored (nested too deep or not UTF-8)"},
        {"a key not UTF-8", [](auto& e) { e.beginDictionary(); e.key("\xc3"); e.text("x"); e.endDictionary(); }, "cannot be stored"},
        {"nested too deep", [](auto& e) { for (int i = 0; i < 300; ++i) e.beginArray(); for (int i = 0; i < 300; ++i) e.endArray(); }, "cannot be stored"},
        {"no one value", [](auto& e) { e.beginArray(); }, "cannot be stored"},
        {"past the store's bound", [&](auto& e) { e.text(city); },
         "value for \"city\" takes 16800214 bytes; with it the store would take "},
    };
    d.setString("city", "北京");
    ASSERT_TRUE(d.synchronize());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto encoder = d.encoder("city");
        c.encode(encoder);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(d.set(std::move(encoder)));
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_EQ(d.string("city"), "北京");
    }
    // Said once per size, as set() says it: the same value set is not said again.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(d.setString("city", city));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(d.synchronize());
    d.reload();
    EXPECT_EQ(d.string("city"), "北京");
}
