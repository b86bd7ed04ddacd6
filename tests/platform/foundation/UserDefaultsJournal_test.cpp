// The user defaults' journal in the corners a system or another program leaves it in: refused,
// linked, damaged, left from another file, from a killed fold.
#include "platform/foundation/UserDefaultsJournal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <future>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/File.h"
#include "platform/foundation/PropertyList.h"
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
        {"owned by another user", EACCES, true, "(Permission denied)", "give it back (sudo chown root "},
        {"not permitted", EPERM, false, "(Operation not permitted)", "chmod u+rw "},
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
        d.synchronize();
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
