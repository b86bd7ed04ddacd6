#pragma once
// A running 64-bit summary of values, for telling cheaply whether a screen may have changed:
// equal inputs give equal summaries; different inputs almost always differ. Not for storage.
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

namespace plat {

class Fingerprint {
public:
    std::uint64_t value() const { return h_; }

    template <typename T>
    void add(const T& v) {
        static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= 8);
        std::uint64_t w = 0;
        std::memcpy(&w, &v, sizeof v);
        mix(w);
    }
    void add(const std::string& s) {
        mix(s.size());
        std::size_t i = 0;
        for (; i + 8 <= s.size(); i += 8) {
            std::uint64_t w;
            std::memcpy(&w, s.data() + i, 8);
            mix(w);
        }
        std::uint64_t tail = 0;
        std::memcpy(&tail, s.data() + i, s.size() - i);
        mix(tail);
    }
    void add(const Rect& r) { add4(r.origin.x, r.origin.y, r.size.width, r.size.height); }
    void add(const Color& c) { add4(c.red, c.green, c.blue, c.alpha); }
    void add4(float a, float b, float c, float d) {
        add2(a, b);
        add2(c, d);
    }
    void add2(float a, float b) {
        std::uint32_t x, y;
        std::memcpy(&x, &a, 4);
        std::memcpy(&y, &b, 4);
        mix(std::uint64_t(x) << 32 | y);
    }

private:
    void mix(std::uint64_t w) {
        h_ ^= w;
        h_ *= 0x9e3779b97f4a7c15ull;
        h_ ^= h_ >> 29;
    }
    std::uint64_t h_ = 0xcbf29ce484222325ull;
};

}  // namespace plat
