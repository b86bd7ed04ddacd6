/*
 * Tests four small helpers: first, last and iteration over vectors and plat::Value arrays;
 * Chinese-to-pinyin conversion; a prefix check that rejects absent, empty or non-string prefixes;
 * and a serial counter shared by threads.
 */
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "orvan-framework/Library/CHN2PY.h"
#include "orvan-framework/Library/OVAccessors.h"
#include "orvan-framework/Library/SerialNumberGenerator.h"
#include "orvan-framework/Library/TKAddress.h"

namespace {

TEST(OVAccessors, FirstLastAndIteration) {
    // An empty list, or a Value that is not an array, gives nullopt.
    EXPECT_EQ(first(std::vector<int>{}), std::nullopt);
    EXPECT_EQ(last(std::vector<int>{}), std::nullopt);
    EXPECT_EQ(first(std::vector<int>{4, 5, 6}), 4);
    EXPECT_EQ(last(std::vector<int>{4, 5, 6}), 6);
    EXPECT_EQ(first(plat::Value::array()), std::nullopt);
    EXPECT_EQ(last(plat::Value::array({"a", "b"})), "b");
    EXPECT_EQ(first(plat::Value("not a list")), std::nullopt);

    std::string seen;
    // Indexes start at 0, so "a" is paired with 0 and "b" with 1.
    eachWithIndex(std::vector<std::string>{"a", "b"}, [&](const std::string& s, std::size_t i) {
        seen += s + std::to_string(i);
    });
    each(plat::Value::array({"c", "d"}), [&](const plat::Value& v) { seen += v.get<std::string>(); });
    EXPECT_EQ(seen, "a0b1cd");
}

TEST(CHN2PY, PinyinOfCityNames) {
    // Syllables are lower case and separated by single spaces.
    EXPECT_EQ(CHN2PY::pinyinFromChiniseString("北京"), "bei jing");
    EXPECT_EQ(CHN2PY::pinyinFromChiniseString("上海市"), "shang hai shi");
    EXPECT_EQ(CHN2PY::pinyinFromChiniseString("重庆"), "chong qing");
    // Initials are upper case. Surrounding white space is dropped and Latin letters are kept but
    // upper-cased; if nothing is left, the result is "?".
    EXPECT_EQ(CHN2PY::firstCharOfString("  北京\n"), "BJ");
    EXPECT_EQ(CHN2PY::firstCharOfString("广州abc"), "GZABC");
    EXPECT_EQ(CHN2PY::firstCharOfString(" \t\n"), "?");
    EXPECT_EQ(CHN2PY::pinyinFromChiniseString(""), "?");
}

TEST(TKAddress, SafeHasPrefix) {
    EXPECT_TRUE(safeHasPrefix("北京市", "北京"));
    EXPECT_FALSE(safeHasPrefix("北京", "北京市"));
    EXPECT_FALSE(safeHasPrefix("北京", ""));  // the empty prefix never matches
    EXPECT_FALSE(safeHasPrefix("北京", std::optional<std::string>()));
    // A Value prefix counts only if it holds a string.
    EXPECT_FALSE(safeHasPrefix("12", plat::Value(1)));
    EXPECT_FALSE(safeHasPrefix("12", plat::Value()));
    EXPECT_TRUE(safeHasPrefix("12", plat::Value("1")));
}

TEST(SerialNumberGenerator, CountsFromOneAcrossThreads) {
    const int start = std::stoi(SerialNumberGenerator::serialNumber());  // "1" in a fresh process
    EXPECT_EQ(SerialNumberGenerator::serialNumber(), std::to_string(start + 1));
    std::vector<std::string> a, b;
    std::thread t1([&] { for (int i = 0; i < 500; ++i) a.push_back(SerialNumberGenerator::serialNumber()); });
    std::thread t2([&] { for (int i = 0; i < 500; ++i) b.push_back(SerialNumberGenerator::serialNumber()); });
    t1.join();
    t2.join();
    std::set<std::string> all(a.begin(), a.end());
    all.insert(b.begin(), b.end());
    EXPECT_EQ(all.size(), 1000u);
    // The first call gives start and the second start+1; the 1000 threaded calls take start+2 to
    // start+1001, so the next one is start+1002.
    EXPECT_EQ(SerialNumberGenerator::serialNumber(), std::to_string(start + 1002));
}

}  // namespace
