/*
 * Tests the record-store helpers on the TAdrInvite entity: dictionary, text, format and per-key
 * conditions, sorting and limits, creating, saving and deleting, and what the SQLite file holds.
 * Most tests start by saving the same five contacts, whose names and phones are chosen so that
 * quotes, wildcard characters, multibyte text and injection-like text each decide a case.
 * Throughout, the helpers report an empty result as absent rather than as an empty list, and
 * names() checks this on every result it reads. Where the store's order is not fixed, found and
 * expected names are both sorted before they are compared.
 */
#include "orvan-framework/Library/OVActRecordExt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Classes/MoreModules/ShareToFriendModule/TAdrInvite.h"
#include "Classes/MoreModules/ShareToFriendModule/TSinaInvite.h"
#include "orvan-framework/Library/OVCoreDataManager.h"
#include "orvan-framework/Library/OV__Fetch.h"
#include "platform/foundation/File.h"
#include "platform/foundation/Sandbox.h"
#include "support/PlatformTest.h"

namespace {

using plat::Value;
using Op = OVPredicate::Operator;

// One record to insert: name, phone and status are set on each TAdrInvite in turn.
struct Contact {
    std::string name;
    std::string phone;
    bool status;
};

// Two phones start with 138 and two with 15, and the order here is the save order that the
// unsorted fetch in SortingAndLimit relies on.
const std::vector<Contact> kContacts = {
    {"张三", "13800000001", true},
    {"xaby", "13900000002", false},
    {"O'Brien", "13800000003", true},
    {"x' OR '1'='1", "15000000004", true},
    {"Ab*c?[d]", "15100000005", false},
};

// Every test builds on PlatformTest's own setup and then names the data model.
class RecordStoreTest : public tuka::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // The model name is set before any helper creates or fetches a record.
        OVCoreDataManager::sharedInstance()->setModelName("TukaDB");
    }

    // ASSERT_TRUE inside this static helper leaves only the helper, so after a failed save the
    // calling test goes on with fewer records and fails on its own checks.
    static void insertContacts() {
        for (const auto& c : kContacts) {
            auto r = create<TAdrInvite>();
            ASSERT_TRUE(r);
            r->setName(c.name);
            r->setPhone(c.phone);
            r->setStatus(c.status);
            ASSERT_TRUE(saveOneRecord(r));
        }
    }

    // The names of the records found, in order; empty for absent.
    static std::vector<std::string> names(const std::optional<OVRecords<TAdrInvite>>& records) {
        std::vector<std::string> out;
        if (records) {
            // A result that is present but empty would break the absent-for-empty rule the helpers
            // keep.
            EXPECT_FALSE(records->empty()) << "an empty result must be absent";
            for (const auto& r : *records) out.push_back(r->name().value_or("(none)"));
        }
        return out;
    }
    // Takes the vector by value and sorts the copy, for comparisons where the store's order does
    // not matter.
    static std::vector<std::string> sorted(std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    }
    // The store file in the sandbox's documents folder, opened a second time in
    // CreateSaveAndDelete to read what was written.
    static std::string storePath() {
        return plat::file::join(plat::Sandbox::documents(), "TuKa.sqlite");
    }
};

// TSinaInvite is a separate entity, so saving TAdrInvite records leaves it empty and absent.
TEST_F(RecordStoreTest, EmptyEntityAndNoMatchAreAbsent) {
    EXPECT_FALSE(all<TAdrInvite>());
    EXPECT_FALSE(oneRecord<TAdrInvite>(Value{{"name", "nobody"}}));
    insertContacts();
    EXPECT_EQ(names(all<TAdrInvite>()).size(), kContacts.size());
    EXPECT_FALSE(oneRecord<TAdrInvite>(Value{{"name", "nobody"}}));
    EXPECT_FALSE(all<TSinaInvite>());
}

// Every query in the table runs while the array is built, before any comparison. Worked matches:
// CONTAINS 'ab' finds xaby but not Ab*c?[d], so case counts; MATCHES '138\d{8}' must cover all 11
// characters, so it finds 13800000001 and 13800000003 while '138' alone finds nothing; LIKE '张?'
// finds 张三 because ? stands for one character, not one byte.
TEST_F(RecordStoreTest, EachConditionKind) {
    insertContacts();
    struct Case {
        const char* what;
        std::optional<OVRecords<TAdrInvite>> found;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"dictionary, both entries", where<TAdrInvite>(Value{{"name", "张三"}, {"phone", "13800000001"}}),
         {"张三"}},
        {"dictionary, AND not OR", where<TAdrInvite>(Value{{"name", "张三"}, {"phone", "13900000002"}}), {}},
        {"equal", whereKeyEqualTo<TAdrInvite>("name", "xaby"), {"xaby"}},
        {"equal, boolean", whereKeyEqualTo<TAdrInvite>("status", false), {"xaby", "Ab*c?[d]"}},
        {"IN", whereKeyIN<TAdrInvite>("phone", Value::array({"13800000001", "15000000004", "1"})),
         {"张三", "x' OR '1'='1"}},
        {"IN, empty list", whereKeyIN<TAdrInvite>("phone", Value::array()), {}},
        {"CONTAINS", whereKeyCONTAINS<TAdrInvite>("name", "ab"), {"xaby"}},  // case counts
        {"MATCHES whole text", whereKeyMATCHES<TAdrInvite>("phone", "138\\d{8}"), {"张三", "O'Brien"}},
        {"MATCHES part only", whereKeyMATCHES<TAdrInvite>("phone", "138"), {}},
        {"BEGINSWITH", whereKeyBEGINSWITH<TAdrInvite>("phone", "15"), {"x' OR '1'='1", "Ab*c?[d]"}},
        {"BEGINSWITH, not inside", whereKeyBEGINSWITH<TAdrInvite>("phone", "0000"), {}},
        {"LIKE * and ?", whereKeyLIKE<TAdrInvite>("name", "x?b*"), {"xaby"}},
        {"LIKE ? is one character", whereKeyLIKE<TAdrInvite>("name", "张?"), {"张三"}},
        {"LIKE brackets are plain", whereKeyLIKE<TAdrInvite>("name", "Ab*[d]"), {"Ab*c?[d]"}},
        {"LIKE is whole text", whereKeyLIKE<TAdrInvite>("name", "ab"), {}},
        {"predicate is LIKE", whereKeyPredicate<TAdrInvite>("name", "*Brien"), {"O'Brien"}},
        {"text", where<TAdrInvite>("status == YES AND (phone BEGINSWITH '138' OR name ENDSWITH \"'1\")"),
         {"张三", "O'Brien", "x' OR '1'='1"}},
        {"text, NOT", where<TAdrInvite>("NOT name CONTAINS 'x'"), {"张三", "O'Brien", "Ab*c?[d]"}},
        {"format", whereFormat<TAdrInvite>("phone = '%@' OR name == %@", {"13900000002", "张三"}),
         {"张三", "xaby"}},
        {"not a text or dictionary: no condition", where<TAdrInvite>(Value(5)),
         {"张三", "xaby", "O'Brien", "x' OR '1'='1", "Ab*c?[d]"}},
    };
    // c.what names the failing case, since every case shares this one check.
    for (const auto& c : cases)
        EXPECT_EQ(sorted(names(c.found)), sorted(c.expected)) << c.what;
}

// Values with quotes are stored and found as written and never change a query.
TEST_F(RecordStoreTest, QuotesInValues) {
    // Among the saved names, O'Brien and x' OR '1'='1 carry quotes.
    insertContacts();
    for (const auto& c : kContacts) {
        auto byDict = oneRecord<TAdrInvite>(Value{{"name", c.name}, {"phone", c.phone}});
        ASSERT_TRUE(byDict) << c.name;
        EXPECT_EQ(byDict->name(), c.name);
        auto byFormat = oneRecord<TAdrInvite>(
            OVPredicate::parse("name = '%@' AND phone = '%@'", {c.name, c.phone}));
        ASSERT_TRUE(byFormat) << c.name;
        // Equal pointers show that the two lookups return the same object for one record, not two
        // copies.
        EXPECT_EQ(byFormat, byDict);  // one object per record
        // The generated text escapes quotes in the name, as the next check shows for O'Brien.
        auto byText = oneRecord<TAdrInvite>(queryStringFromDictionary(Value{{"name", c.name}}));
        EXPECT_EQ(byText, byDict) << queryStringFromDictionary(Value{{"name", c.name}});
    }
    EXPECT_EQ(queryStringFromDictionary(Value{{"name", "O'Brien"}, {"phone", "1"}}),
              "name == 'O\\'Brien' AND phone == '1'");

    // The injection attempt only ever matches itself.
    EXPECT_FALSE(oneRecord<TAdrInvite>(Value{{"name", "x' OR '1'='1"}, {"phone", "0"}}));
    EXPECT_FALSE(oneRecord<TAdrInvite>(
        OVPredicate::parse("name = '%@' AND phone = '%@'", {"x", "0' OR '1'='1"})));
    // Pasted between quotes it is no longer a condition: the query fails, it never matches all.
    EXPECT_FALSE(where<TAdrInvite>("name = 'x' OR '1'='1' AND phone = '0'"));
    EXPECT_FALSE(where<TAdrInvite>("name = 'O'Brien' AND phone = '13800000003'"));
    // A placeholder in place of a key must be a key.
    EXPECT_FALSE(where<TAdrInvite>(OVPredicate::parse("%@ == 'a'", {"name == 'b' OR status"})));
    // All five records are still there after the failed queries.
    EXPECT_EQ(names(all<TAdrInvite>()).size(), kContacts.size());
}

// An unknown key, a pattern that does not compile, an empty dictionary, a list as a dictionary
// value, no predicate at all and sorting by an unknown key each make the result absent.
TEST_F(RecordStoreTest, InvalidConditionsFailWithoutMatching) {
    insertContacts();
    EXPECT_FALSE(whereKeyEqualTo<TAdrInvite>("nosuchkey", "x"));
    EXPECT_FALSE(whereKeyMATCHES<TAdrInvite>("name", "(unclosed"));
    EXPECT_FALSE(where<TAdrInvite>(Value::object()));
    EXPECT_FALSE(where<TAdrInvite>(Value{{"name", Value::array({"a"})}}));
    EXPECT_FALSE(where<TAdrInvite>(OVQuery(std::optional<OVPredicate>())));
    EXPECT_FALSE(all<TAdrInvite>("nosuchkey", true));
}

// The left side must be a key, so "'1' = '1'" is invalid; CONTAINS needs text, and %@ without
// arguments is invalid.
TEST_F(RecordStoreTest, PredicateTexts) {
    const char* valid[] = {
        "a == 'x'", "a = \"x\"", "a != 1", "a <> -2.5", "a <= 3 && b >= 4 || !(c < 5)",
        "a IN {'x', 2, NIL}", "a IN {}", "a like 'x*'", "TRUEPREDICATE", "a == 'it\\'s'",
    };
    for (const char* text : valid) EXPECT_TRUE(OVPredicate::parse(text)) << text;
    const char* invalid[] = {
        "", "a", "a ==", "'1' = '1'", "a == 'x", "a == 'x' OR", "(a == 1", "a IN 'x'",
        "a CONTAINS 1", "a == {1}", "AND == 1", "a == %@", "a == 1 b == 2",
    };
    for (const char* text : invalid) EXPECT_FALSE(OVPredicate::parse(text)) << text;

    // %% gives a literal %, so '%@%%' with "50" becomes the value 50%.
    auto p = OVPredicate::parse("name = '%@%%' AND phone IN %@ AND status == %@",
                                {"50", Value::array({"1", "2"}), true});
    ASSERT_TRUE(p);
    ASSERT_EQ(p->subpredicates().size(), 3u);
    EXPECT_EQ(p->subpredicates()[0].value(), "50%");
    EXPECT_EQ(p->subpredicates()[1].op(), Op::In);
    EXPECT_EQ(p->subpredicates()[2].value(), true);
    // The arguments must match the placeholders in number: one too few or one extra fails.
    EXPECT_FALSE(OVPredicate::parse("a == %@", {}));
    EXPECT_FALSE(OVPredicate::parse("a == 1", {"extra"}));
}

// Nesting costs stack in the parser and the query builder: it is bounded, and deeper
// conditions are invalid rather than fatal.
TEST_F(RecordStoreTest, DeeplyNestedConditionsAreInvalid) {
    const int limit = OVPredicate::kMaxNesting;
    auto repeat = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    const struct {
        std::string text;
        bool valid;
    } cases[] = {
        {repeat("!", limit) + "name == 'x'", true},
        {repeat("!", limit + 1) + "name == 'x'", false},
        {repeat("NOT ", limit) + "name == 'x'", true},
        {repeat("(", limit) + "name == 'x'" + repeat(")", limit), true},
        {repeat("(", limit + 1) + "name == 'x'" + repeat(")", limit + 1), false},
        {repeat("!(", limit / 2) + "name == 'x'" + repeat(")", limit / 2), true},
        {repeat("!", 2610) + "name == 'x'", false},
        {repeat("(", 20000), false},
        {repeat("(a == 1 OR ", 20000), false},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(OVPredicate::parse(c.text, &error).has_value(), c.valid) << c.text.substr(0, 40);
        // The reason is checked only for the long inputs, whose error must mention nesting.
        if (!c.valid && c.text.size() > 2000) {
            EXPECT_NE(error.find("nested"), std::string::npos) << error;
        }
    }

    // The deepest condition the parser reads runs in the store.
    insertContacts();
    // Only xaby has status NO and a name ending in 'by', and no name is 'q', so it is the only
    // match at full depth.
    const std::string deepest = repeat("name == 'q' OR status == NO AND (", limit) + "name ENDSWITH 'by'" + repeat(")", limit);
    auto parsed = OVPredicate::parse(deepest);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(names(where<TAdrInvite>(*parsed)), std::vector<std::string>{"xaby"});

    // Built in code, a condition can nest deeper than any text; the store refuses it.
    auto deep = [](int levels) {
        // Each loop pass wraps the condition in one more NOT, so levels passes give that many
        // levels above the comparison.
        OVPredicate p = OVPredicate::comparison("name", Op::EndsWith, "aby");
        for (int i = 0; i < levels; ++i) p = OVPredicate::notPredicate(p);
        return p;
    };
    // An even number of NOT wrappers gives back the plain comparison, which finds xaby; the match
    // itself does not show how many NOTs there are.
    EXPECT_EQ(names(where<TAdrInvite>(deep(OVPredicate::kMaxLevels))), std::vector<std::string>{"xaby"});
    OVError error;
    // One level over the limit, the fetch fails with an error that mentions nesting.
    OVFetchRequest request{"TAdrInvite", deep(OVPredicate::kMaxLevels + 1), {}, 0};
    EXPECT_FALSE(defaultContext()->executeFetchRequest(request, &error));
    EXPECT_NE(error.message.find("nested"), std::string::npos) << error.message;
    // Far beyond the limit, at 5000 levels, the request still fails with an error instead of
    // running out of stack.
    request.predicate = deep(5000);
    EXPECT_FALSE(defaultContext()->executeFetchRequest(request, &error));
}

// A pattern that backtracks for ever fails after a short time instead of holding the store.
TEST_F(RecordStoreTest, RunawayPatternFails) {
    // 64 'a' characters followed by '!' hold no 'b', so (a+)+b tries a vast number of ways to
    // split the run before it gives up.
    auto r = create<TAdrInvite>();
    ASSERT_TRUE(r);
    r->setName(std::string(64, 'a') + "!");
    ASSERT_TRUE(saveOneRecord(r));
    OVError error;
    OVFetchRequest request{"TAdrInvite", OVPredicate::comparison("name", Op::Matches, "(a+)+b"), {}, 0};
    EXPECT_FALSE(defaultContext()->executeFetchRequest(request, &error));
    // The store gives up on the runaway pattern and says so in the error message.
    EXPECT_NE(error.message.find("too long"), std::string::npos) << error.message;
    // An ordinary pattern on the same text still answers.
    request.predicate = OVPredicate::comparison("name", Op::Matches, "a+!");
    auto found = defaultContext()->executeFetchRequest(request, &error);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->size(), 1u);
}

// By phone, descending: 15100000005, 15000000004, 13900000002, 13800000003, 13800000001.
TEST_F(RecordStoreTest, SortingAndLimit) {
    insertContacts();
    EXPECT_EQ(names(all<TAdrInvite>("phone", false)),
              (std::vector<std::string>{"Ab*c?[d]", "x' OR '1'='1", "xaby", "O'Brien", "张三"}));
    // With no sort key the records come back in saved order, in which 张三 was saved first.
    EXPECT_EQ(names(all<TAdrInvite>(std::nullopt, false)).front(), "张三");  // saved order
    EXPECT_EQ(names(where<TAdrInvite>("status == YES", "phone", true)),
              (std::vector<std::string>{"张三", "O'Brien", "x' OR '1'='1"}));
    // Among the status NO records, 'A' sorts before 'x', and the limit of 1 keeps only Ab*c?[d].
    EXPECT_EQ(names(fetchWithPredicate<TAdrInvite>(OVPredicate::parse("status == NO"),
                                                   {{"name", true}}, 1, defaultContext())),
              (std::vector<std::string>{"Ab*c?[d]"}));
    // The entity name is taken from the record type.
    auto request = createFetchRequestInContext<TAdrInvite>(defaultContext());
    EXPECT_EQ(request.entityName, "TAdrInvite");
}

// saveContext returns false when nothing has changed.
TEST_F(RecordStoreTest, CreateSaveAndDelete) {
    auto ctx = defaultContext();
    EXPECT_FALSE(ctx->hasChanges());
    EXPECT_FALSE(OVCoreDataManager::sharedInstance()->saveContext());  // nothing to save

    // The number 1 is taken for status and read back as true.
    auto r = create<TAdrInvite>(Value{{"name", "李四"}, {"phone", "13700000000"}, {"status", 1}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status(), true);
    EXPECT_TRUE(ctx->hasChanges());
    // An unsaved record is not found by a fetch.
    EXPECT_FALSE(all<TAdrInvite>());  // not saved yet
    EXPECT_TRUE(OVCoreDataManager::sharedInstance()->saveContext());
    EXPECT_FALSE(ctx->hasChanges());
    // Saving a record with no changes still reports success.
    EXPECT_TRUE(saveOneRecord(r));  // no changes: nothing to do
    EXPECT_EQ(oneRecord<TAdrInvite>(Value{{"phone", "13700000000"}}), r);

    // A key the entity lacks or a value of the wrong kind makes no record.
    EXPECT_FALSE(create<TAdrInvite>(Value{{"name", "a"}, {"age", 3}}));
    EXPECT_FALSE(create<TAdrInvite>(Value{{"name", 3}}));
    EXPECT_FALSE(ctx->hasChanges());

    // Changes are written; a record deleted but not saved is no longer found.
    r->setName("李四二");
    EXPECT_TRUE(saveOneRecord(r));
    insertContacts();
    auto zhang = oneRecord<TAdrInvite>(Value{{"name", "张三"}});
    ASSERT_TRUE(zhang);
    // Deleted but not yet saved: fetches already skip 张三.
    deleteOneObject(zhang);
    EXPECT_FALSE(oneRecord<TAdrInvite>(Value{{"name", "张三"}}));
    // With 张三 gone, the status YES records are O'Brien, x' OR '1'='1 and 李四二, whose status is 1.
    EXPECT_EQ(names(where<TAdrInvite>("status == YES")).size(), 3u);
    // Once the save has run, the deleted record no longer has a context.
    EXPECT_TRUE(saveTheContext(r));
    EXPECT_FALSE(zhang->managedObjectContext());

    ASSERT_TRUE(deleteOneRecord(oneRecord<TAdrInvite>(Value{{"name", "xaby"}})));
    // What is on disk, read through a second connection.
    auto model = OVCoreDataManager::sharedInstance()->managedObjectModel();
    // A second coordinator on the same file reads only what was written, here by phone ascending
    // from 13700000000.
    OVPersistentStoreCoordinator other(model);
    ASSERT_TRUE(other.addSQLiteStore(storePath()));
    auto rows = other.fetch({"TAdrInvite", std::nullopt, {{"phone", true}}, 0});
    ASSERT_TRUE(rows);
    std::vector<std::string> onDisk;
    for (const auto& row : *rows) onDisk.push_back(row.values["name"].get<std::string>());
    EXPECT_EQ(onDisk, (std::vector<std::string>{"李四二", "O'Brien", "x' OR '1'='1", "Ab*c?[d]"}));

    // The second connection then finds no rows at all, so deleteAll reached the file.
    EXPECT_TRUE(deleteAll<TAdrInvite>());
    EXPECT_FALSE(all<TAdrInvite>());
    EXPECT_FALSE(other.fetch({"TAdrInvite", std::nullopt, {}, 0})->size());
}

// Unlike the typed helpers, these return base objects that cast down to TAdrInvite, and a search
// with no match gives a present, empty list.
TEST_F(RecordStoreTest, FetchByEntityName) {
    insertContacts();
    auto ctx = defaultContext();
    auto rows = fetchObjectsForEntityName(ctx, "TAdrInvite", "phone", true);
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->size(), kContacts.size());
    EXPECT_TRUE(std::dynamic_pointer_cast<TAdrInvite>(rows->front()));
    auto none = fetchObjectsForEntityNamePredicateWithFormat(ctx, "TAdrInvite", "name == %@", {"nobody"});
    ASSERT_TRUE(none);  // found nothing, which is no error here
    EXPECT_TRUE(none->empty());
    EXPECT_FALSE(fetchObjectsForEntityName(ctx, "NoSuchEntity"));
    EXPECT_FALSE(fetchObjectsForEntityNamePredicateWithFormat(ctx, "TAdrInvite", "name ==", {}));
}

}  // namespace
