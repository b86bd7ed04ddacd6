#include "platform/foundation/UserDefaults.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/File.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "support/PlatformTest.h"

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

    // A value that alone would take the file past its bound (a city of 2.1 MB, written two
    // bytes a character) is refused alone, said once with its key and size; the keys of a
    // later login still reach the disk. The city the store had stays.
    d.setString("city", "北京");
    const std::string city = "城" + std::string(2100000, 'x');
    testing::internal::CaptureStderr();
    d.setString("city", city);
    d.setString("city", city);
    d.setString("tokenStr", "fedcba9876543210");
    d.setString("phoneNumber", "13900139000");
    EXPECT_TRUE(d.synchronize());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(d.string("city"), "北京");
    // Sizes that would print alike in megabytes are told in bytes.
    EXPECT_NE(said.find("plat: error: user defaults value for \"city\" takes 4200058 bytes; with it the store would take "),
              std::string::npos)
        << said;
    EXPECT_NE(said.find(" bytes, more than the 4194304 bytes: the value is not kept"), std::string::npos) << said;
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

// A failed save is said once, the values stay in memory and the main thread learns of it by a
// post; the next save once the disk is back writes every key set meanwhile.
TEST_F(UserDefaultsTest, AFailedSaveIsSaidOnceAndTheNextSaveWritesItAll) {
    auto& d = UserDefaults::standard();
    d.setString("token", "t1");
    ASSERT_TRUE(d.synchronize() && d.flush());
    testing::internal::CaptureStderr();
    plat::file::failWrites(ENOSPC);
    d.setString("token", "t2");
    EXPECT_TRUE(d.synchronize());
    EXPECT_FALSE(d.flush());
    d.setString("phoneNumber", "13800138000");
    d.synchronize();
    EXPECT_FALSE(d.flush());
    plat::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(d.synchronize());  // told, and still asks for the save
    EXPECT_FALSE(d.flush());
    plat::file::failWrites(0);
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string line = "plat: the user defaults could not be saved (No space left on device)";
    EXPECT_NE(said.find(line), std::string::npos) << said;
    EXPECT_EQ(said.find(line, said.find(line) + 1), std::string::npos) << said;
    EXPECT_EQ(plat::plist::readFile(file())->value("token", ""), "t1");

    EXPECT_FALSE(d.synchronize());
    EXPECT_TRUE(d.flush());
    plat::RunLoop::main().runUntilIdle();
    d.reload();
    EXPECT_EQ(d.string("token"), "t2");
    EXPECT_EQ(d.string("phoneNumber"), "13800138000");
    d.setInteger("launches", 1);
    EXPECT_TRUE(d.synchronize());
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
