#pragma once
// Random edits of a seed for the short, repeatable fuzz runs in the tests: replace, insert or
// drop a byte from the alphabet, or copy a run of the seed into itself.
#include <random>
#include <string>

namespace tuka::fuzz {

inline std::string mutated(std::string s, std::mt19937& rng, const std::string& alphabet) {
    const int edits = 1 + static_cast<int>(rng() % 6);
    for (int e = 0; e < edits && !s.empty(); ++e) {
        const std::size_t at = rng() % s.size();
        switch (rng() % 5) {
            case 0: s[at] = alphabet[rng() % alphabet.size()]; break;
            case 1: s.insert(at, 1, alphabet[rng() % alphabet.size()]); break;
            case 2: s.erase(at, 1 + rng() % 4); break;
            case 3: s[at] = static_cast<char>(rng()); break;
            default: s.insert(at, s.substr(rng() % s.size(), rng() % 16)); break;
        }
    }
    return s;
}

}  // namespace tuka::fuzz
