/*
 * Tests the shared OVCoreDataManager, which takes its app, model and database names from the main
 * bundle. It loads a model from the bundle's resources and opens a SQLite store in the sandbox
 * documents folder on first use. The record helpers create, all, oneRecord and saveOneRecord all
 * go through this manager. The tests therefore check the derived names and what happens to records
 * when the model is missing, or when the store is unusable or older than the model. Failures are
 * only visible as stderr text, which the tests capture and search.
 */
#include "orvan-framework/Library/OVCoreDataManager.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <string>

#include "Classes/MoreModules/ShareToFriendModule/TAdrInvite.h"
#include "Classes/MoreModules/ShareToFriendModule/TTecentInvite.h"
#include "orvan-framework/Library/OVActRecordExt.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/File.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Sandbox.h"
#include "support/PlatformTest.h"

namespace {

using plat::Value;

class OVCoreDataManagerTest : public tuka::test::PlatformTest {
protected:
    void TearDown() override {
        // Clears the resources path and the CFBundleName override so a later test sees the default
        // bundle again.
        plat::Bundle::main().setResourcesPath("");
        plat::Bundle::main().setInfoValue("CFBundleName", nullptr);
        PlatformTest::TearDown();
    }

    static std::string documentsFile(const std::string& name) {
        return plat::file::join(plat::Sandbox::documents(), name);
    }

    // Opens, or creates, a SQLite file directly and runs SQL outside the manager, to lay down a
    // store the manager has not made.
    static void exec(const std::string& path, const char* sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }

    // A store that cannot be opened is logged; fetches then find nothing and saves fail.
    static void expectStoreUnusable() {
        auto manager = OVCoreDataManager::sharedInstance();
        // Naming the real model lets the model load, so only opening the store can fail.
        manager->setModelName("TukaDB");
        // The store is opened on the first context access, so the capture must surround that call
        // to catch the log.
        testing::internal::CaptureStderr();
        auto ctx = manager->managedObjectContext();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("ERROR IN PERSISTENT STORE COORDINATOR! "), std::string::npos) << log;
        // A context is still handed out even though no store is attached to its coordinator.
        ASSERT_TRUE(ctx);
        EXPECT_FALSE(manager->persistentStoreCoordinator()->hasStore());

        // Fetches find nothing, and create still gives an in-memory record, but saving it fails
        // and logs both the per-entity and the whole-context error.
        EXPECT_FALSE(all<TAdrInvite>());
        auto r = create<TAdrInvite>();
        ASSERT_TRUE(r);
        r->setName("张三");
        testing::internal::CaptureStderr();
        EXPECT_FALSE(saveOneRecord(r));
        EXPECT_FALSE(manager->saveContext());
        const std::string saveLog = testing::internal::GetCapturedStderr();
        EXPECT_NE(saveLog.find("Unresolved error in saving context for entity: <TAdrInvite: "),
                  std::string::npos) << saveLog;
        EXPECT_NE(saveLog.find("Unresolved error in saving context! "), std::string::npos) << saveLog;
        EXPECT_FALSE(oneRecord<TAdrInvite>(Value{{"name", "张三"}}));
    }
};

TEST_F(OVCoreDataManagerTest, NamesFollowTheBundle) {
    // A bundle named "Demo" whose resources hold the model "Demo.momd".
    const std::string resources = plat::file::join(root(), "resources");
    // Copies the real TukaDB model as Demo.momd, so a model named after the bundle exists.
    auto model = plat::plist::readFile(*plat::Bundle::main().pathForResource("TukaDB", "momd"));
    ASSERT_TRUE(model);
    ASSERT_TRUE(plat::plist::writeFile(plat::file::join(resources, "Demo.momd"), *model));
    plat::Bundle::main().setResourcesPath(resources);
    plat::Bundle::main().setInfoValue("CFBundleName", "Demo");

    auto manager = OVCoreDataManager::sharedInstance();
    EXPECT_EQ(manager, OVCoreDataManager::sharedInstance());
    EXPECT_EQ(manager->appName(), "Demo");
    EXPECT_EQ(manager->modelName(), "Demo");
    // The database name is the model name plus ".sqlite", so "Demo" gives "Demo.sqlite".
    EXPECT_EQ(manager->databaseName(), "Demo.sqlite");
    EXPECT_EQ(manager->applicationDocumentsDirectory(), plat::Sandbox::documents());
    ASSERT_TRUE(manager->managedObjectModel());
    EXPECT_TRUE(manager->managedObjectModel()->entity("TTecentInvite"));

    auto r = create<TAdrInvite>(Value{{"name", "张三"}, {"phone", "13800000001"}, {"status", true}});
    ASSERT_TRUE(r);
    EXPECT_TRUE(manager->saveContext());
    struct stat st {};
    ASSERT_EQ(::stat(documentsFile("Demo.sqlite").c_str(), &st), 0);
    // The store file is created readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Names set after first use do not move the store.
    manager->setDatabaseName("Other.sqlite");
    EXPECT_EQ(manager->databaseName(), "Other.sqlite");
    // The coordinator keeps the path it opened, and the saved record comes back as the same
    // object.
    EXPECT_EQ(manager->persistentStoreCoordinator()->storePath(), documentsFile("Demo.sqlite"));
    EXPECT_EQ(oneRecord<TAdrInvite>(Value{{"name", "张三"}}), r);
}

TEST_F(OVCoreDataManagerTest, NoModelNamedLikeTheBundle) {
    auto manager = OVCoreDataManager::sharedInstance();
    // By default the model is named after the bundle, and no resource has that name, so the model
    // is absent.
    EXPECT_EQ(manager->modelName(), plat::Bundle::main().name());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(manager->managedObjectModel());
    EXPECT_FALSE(manager->persistentStoreCoordinator()->hasStore());
    // Without a model even create fails, unlike the unusable-store case, where create still
    // succeeds.
    EXPECT_FALSE(create<TAdrInvite>());
    EXPECT_FALSE(all<TAdrInvite>());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("ERROR IN PERSISTENT STORE COORDINATOR! "), std::string::npos) << log;
}

TEST_F(OVCoreDataManagerTest, FileThatIsNotAStore) {
    const std::string junk = "this is no database, but it is somebody's file\n";
    // Puts non-database bytes where the store would be opened. The check after the helper shows
    // the manager leaves the file untouched rather than replacing it.
    ASSERT_TRUE(plat::file::writeAtomic(documentsFile("TuKa.sqlite"), junk));
    expectStoreUnusable();
    EXPECT_EQ(plat::file::readText(documentsFile("TuKa.sqlite")), junk);  // left as it was
}

TEST_F(OVCoreDataManagerTest, FolderInPlaceOfTheStore) {
    // A directory at the store path makes opening fail in the same way.
    ASSERT_TRUE(plat::file::makeDirectories(documentsFile("TuKa.sqlite")));
    expectStoreUnusable();
}

TEST_F(OVCoreDataManagerTest, OlderStoreIsBroughtUpToTheModel) {
    // An old table without the status column, holding one row, shows that the store is brought up
    // to the model on open.
    exec(documentsFile("TuKa.sqlite"),
         "CREATE TABLE TAdrInvite (Z_PK INTEGER PRIMARY KEY, name TEXT, phone TEXT);"
         "INSERT INTO TAdrInvite (name, phone) VALUES ('张三', '13800000001');");
    OVCoreDataManager::sharedInstance()->setModelName("TukaDB");
    auto old = oneRecord<TAdrInvite>(Value{{"phone", "13800000001"}});
    ASSERT_TRUE(old);
    EXPECT_EQ(old->name(), "张三");
    // The column added by the upgrade reads as absent for the old row, and it can then be set and
    // saved.
    EXPECT_EQ(old->status(), std::nullopt);
    old->setStatus(true);
    EXPECT_TRUE(saveOneRecord(old));
    EXPECT_TRUE(oneRecord<TAdrInvite>(Value{{"status", true}}));
    // TTecentInvite has no table in the old file, yet creating and saving one works after the
    // upgrade.
    auto tencent = create<TTecentInvite>(Value{{"link_name", "l"}});
    ASSERT_TRUE(tencent);
    EXPECT_TRUE(saveOneRecord(tencent));
}

}  // namespace
