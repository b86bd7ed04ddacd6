// A short, repeatable run of the condition fuzzer: conditions the client writes, mutated at
// random with a fixed seed. The libFuzzer target in fuzz/ runs the same code for as long as
// wanted.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fuzz/ConditionFuzz.h"
#include "fuzz/Mutate.h"

namespace {

const std::vector<std::string> kSeeds = {
    "name == 'O\\'Brien' AND status == YES",
    "phone BEGINSWITH '138' OR (name ENDSWITH \"'1\" && !(status = NO))",
    "name = '%@' AND phone IN %@ AND status == %@",
    "a IN {'x', 2, NIL, -2.5e3} || NOT b LIKE 'x*?' OR c MATCHES '138\\\\d{8}'",
    "((((a == 1)))) AND TRUEPREDICATE OR FALSEPREDICATE",
};

TEST(ConditionFuzz, MutatedConditionsNeverCrashTheParser) {
    std::mt19937 rng(20261214);
    const std::string alphabet = "()!&|=<>{},'\"\\%@ aANDORNOTIN0123456789.-eE";
    int parsed = 0;
    for (const auto& seed : kSeeds) {
        for (int i = 0; i < 400; ++i) {
            const std::string s = i ? tuka::fuzz::mutated(seed, rng, alphabet) : seed;
            tuka::fuzz::conditionBytes(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
            parsed += OVPredicate::parse(s).has_value();
        }
    }
    // The seeds themselves are conditions, and mutations keep some of them so.
    EXPECT_GT(parsed, static_cast<int>(kSeeds.size()));
}

}  // namespace
