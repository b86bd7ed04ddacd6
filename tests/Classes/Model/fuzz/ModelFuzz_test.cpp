// A short, repeatable run of the model fuzzer: seeds the server could send, mutated at random
// with a fixed seed. The libFuzzer target in fuzz/ runs the same code for as long as wanted.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fuzz/ModelFuzz.h"
#include "support/PlatformTest.h"

namespace {

// The seeds mix string and numeric fields, nulls, empty objects, a top-level array, escaped text,
// and numbers such as 1e308, 1e400 and an integer beyond the 64-bit signed range, all around the
// errno envelope.
const std::vector<std::string> kSeeds = {
    R"({"errno":0,"errmsg":"ok","data":{"lat":"39.9","lng":116.4,"list":[1,{"a":null}]}})",
    R"({"errno":"101","list":[{"lat":0,"lng":0.1},{"lat":null},[],"x"],"share":{"wb":{}}})",
    R"({"errno":0,"drivers":[{"driver_id":"7","lat":39.91,"lng":116.41,"name":"王"}],"pos":{"lat":1e308}})",
    R"({"errno":0,"order":{"oid":"../x","status":-1,"time":"2026-12-12 08:00:00","tip":"5"},"coupons":[{}]})",
    R"({"errno":0,"config":{"poll_interval":0,"coor_interval":-3,"citys":[{"id":1,"tips":["0","5",null]}]}})",
    R"([{"errno":1},null,true,"\u4e2d",-0.0,18446744073709551615])",
    R"({"errno":5,"errmsg":"","addrs":[{"tag":"家","lat":"abc"}],"info":{"detail":{"duration":1e400}}})",
};

class ModelFuzz : public tuka::test::PlatformTest {};

TEST_F(ModelFuzz, MutatedRepliesNeverCrashAParser) {
    // A fixed seed makes the mutations the same on every run, so a crash reproduces.
    std::mt19937 rng(20261212);
    // The alphabet holds JSON punctuation and letters, an embedded NUL and raw high bytes. The
    // (pointer, length) constructor keeps the NUL, and subtracting 1 drops only the terminating
    // NUL.
    static const char kAlphabet[] = "{}[]\":,0123456789.-eE+ntrufalsx\\u \x00\xff\xe4\xb8\xad";
    const std::string alphabet(kAlphabet, sizeof(kAlphabet) - 1);
    int runs = 0;
    for (const auto& seed : kSeeds) {
        // Each seed is first parsed unmutated, then mutated 300 times.
        tuka::fuzz::parseBytes(reinterpret_cast<const std::uint8_t*>(seed.data()), seed.size());
        for (int i = 0; i < 300; ++i) {
            std::string s = seed;
            // Between 1 and 6 edits are made per run.
            int edits = 1 + static_cast<int>(rng() % 6);
            // The empty check guards every rng() % s.size() below, since erasing can shrink the
            // string to nothing.
            for (int e = 0; e < edits && !s.empty(); ++e) {
                std::size_t at = rng() % s.size();
                // The four edits are: replace one byte, insert one byte, erase 1 to 4 bytes (erase
                // stops at the end), or copy a substring of up to 15 bytes from a random position
                // into position at (substr stops at the end).
                switch (rng() % 4) {
                    case 0: s[at] = alphabet[rng() % alphabet.size()]; break;
                    case 1: s.insert(at, 1, alphabet[rng() % alphabet.size()]); break;
                    case 2: s.erase(at, 1 + rng() % 4); break;
                    default: s.insert(at, s.substr(rng() % s.size(), rng() % 16)); break;
                }
            }
            tuka::fuzz::parseBytes(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
            ++runs;
        }
    }
    // With the 7 seeds, runs must reach 7 × 300 = 2100, which shows every mutation was parsed
    // without aborting.
    EXPECT_EQ(runs, static_cast<int>(kSeeds.size()) * 300);
}

}  // namespace
