// What the client wrote reads back at the next start: the user defaults and the keychain
// through three starts each, whatever they held. A store's bound is on what it decodes to, not
// on its file's bytes (the writer names equal values once, so a small file may hold much); a
// file that really is past its store's bound is set aside once and never written again, and a
// value the client would hold past it is refused alone with one line naming it, while every
// other key is saved.
#include <functional>
#include <string>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/File.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "support/PlatformTest.h"
#include "support/PlistBomb.h"
#include "support/StoreDamage.h"

namespace {

namespace file = plat::file;
namespace plist = plat::plist;
using plat::Value;

std::string defaultsPath() {
    return file::join(plat::Sandbox::preferences(), plat::Bundle::main().identifier() + ".plist");
}
std::string keychainPath() { return file::join(plat::Sandbox::root(), "Library/Keychains/keychain.plist"); }
const char* const kDeviceIdKey = "keyChainUDID";

// What a logged-in passenger's defaults hold.
Value passengerDefaults() {
    return Value{{"token", "tk-5f1c9e"},
                 {"phoneNumber", "13800138000"},
                 {"kConfigData", Value{{"version", "12"}, {"poll_interval", 5}, {"share", Value{{"title", "途咖"}}}}}};
}

Value withCopies(Value v, int copies, std::size_t length) {
    const std::string text(length, 't');
    for (int i = 0; i < copies; ++i) v["note" + std::to_string(i)] = text;
    return v;
}

struct Row {
    const char* what;
    bool keychain;                       // else the user defaults
    std::function<plat::Data()> onDisk;  // the store's file before the first start
    std::function<Value()> held;         // set by the client during the first start, if any
    bool fileTooMuch = false;            // what is on disk is past the store's bound
};

struct Start {
    bool loggedIn = false, idKept = false;
    std::string said;
};

class StoresReadBackTest : public tuka::test::PlatformTest {
protected:
    // One start of the client: it reads its identity, logs in and makes a device id when they
    // are gone, keeps what the row holds, and saves.
    static Start start(const std::function<Value()>& held, std::string& deviceId) {
        Start s;
        testing::internal::CaptureStderr();
        auto& defaults = plat::UserDefaults::standard();
        defaults.reload();
        const Value expected = passengerDefaults();
        s.loggedIn = defaults.string("token") == expected["token"].get<std::string>() &&
                     defaults.string("phoneNumber") == expected["phoneNumber"].get<std::string>() &&
                     defaults.dictionary("kConfigData") == expected["kConfigData"];
        if (!s.loggedIn)
            for (const auto& [key, value] : expected.items()) defaults.set(key, value);
        const std::string service = plat::Bundle::main().identifier();
        const auto id = plat::Keychain::get(service, kDeviceIdKey);
        s.idKept = id && *id == deviceId;
        if (!id) {
            deviceId = "id-" + std::to_string(deviceId.size());
            plat::Keychain::set(service, kDeviceIdKey, deviceId);
        } else {
            deviceId = *id;
        }
        if (held) defaults.set("held", held());
        defaults.setInteger("launches", defaults.integer("launches") + 1);
        defaults.synchronize();
        defaults.flush();
        s.said = testing::internal::GetCapturedStderr();
        return s;
    }

    static std::size_t setAside() {
        std::size_t n = 0;
        for (const std::string& dir : {plat::Sandbox::preferences(), file::parent(keychainPath())})
            for (const std::string& name : file::list(dir)) n += name.find(".damaged") != std::string::npos;
        return n;
    }
};

}  // namespace

TEST_F(StoresReadBackTest, WhatTheClientWroteReadsBackThroughThreeStarts) {
    const Row rows[] = {
        {"an XML defaults file of 4 MB: 1,000 copies of a 4,000-character text", false,
         [] { return plist::serialize(withCopies(passengerDefaults(), 1000, 4000), plist::Format::Xml); }, {}},
        {"binary defaults naming a 100-KB text 150 times", false,
         [] { return plist::serialize(withCopies(passengerDefaults(), 150, 100000), plist::Format::Binary); }, {}},
        {"binary defaults naming a 1-MiB text 256 times", false,
         [] { return tuka::test::propertyListBomb(true, 256, 1u << 20); }, {}, true},
        {"binary defaults of 4.2 million one-byte references", false,
         [] { return tuka::test::propertyListBomb(false, 4200000, 1); }, {}, true},
        {"the client holding a 1-MiB text under 40 keys", false,
         [] { return plist::serialize(passengerDefaults(), plist::Format::Binary); },
         [] { return withCopies(Value::object(), 40, 1u << 20); }},
        {"the client holding a text past the defaults' 16-MiB bound", false,
         [] { return plist::serialize(passengerDefaults(), plist::Format::Binary); },
         [] { return Value(std::string((16u << 20) + 1, 'x')); }},
        {"a keychain naming a 4,000-character text 1,000 times", true, [] {
             Value all{{"other.service", withCopies(Value::object(), 1000, 4000)}};
             all[plat::Bundle::main().identifier()] = Value{{kDeviceIdKey, "id-kept"}};
             return plist::serialize(all, plist::Format::Binary);
         }, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        file::removeAll(plat::Sandbox::preferences());
        file::removeAll(file::parent(keychainPath()));
        const std::string path = row.keychain ? keychainPath() : defaultsPath();
        ASSERT_TRUE(file::writeAtomic(path, row.onDisk()));
        if (row.keychain) {
            ASSERT_TRUE(file::writeAtomic(defaultsPath(), plist::serialize(passengerDefaults())));
        }
        std::string deviceId = row.keychain ? "id-kept" : "";

        for (int n = 1; n <= 3; ++n) {
            SCOPED_TRACE("start " + std::to_string(n));
            const Start s = start(n == 1 ? row.held : nullptr, deviceId);
            // Only a file past its store's bound is set aside, once, at the first start.
            EXPECT_EQ(setAside(), row.fileTooMuch ? 1u : 0u) << s.said;
            const bool fresh = n == 1 && row.fileTooMuch;
            EXPECT_EQ(s.loggedIn, !fresh) << s.said;
            if (n > 1 || row.keychain) {
                EXPECT_TRUE(s.idKept) << s.said;
            }
            // A value past the bound is refused alone, said once with its key; the rest is saved.
            EXPECT_TRUE(tuka::test::unsavedLines(s.said).empty()) << s.said;
            EXPECT_EQ(tuka::test::occurrences(s.said, "user defaults value for \"held\""), n == 1 && row.held ? 1u : 0u)
                << s.said;
        }
        EXPECT_FALSE(plat::UserDefaults::standard().object("held"));
        EXPECT_EQ(plat::UserDefaults::standard().integer("launches"), 3);
    }
}
