/*
 * Turns a 128-bit state into integers, floats and rotations that repeat for a given seed. Unforced
 * results come from nextU32, which advances the state, so the order and number of calls decide
 * what follows. The public draws look in their own forced queue first, and a forced result leaves
 * the state untouched.
 */
#include "platform/math/random.hpp"

#include <cmath>

namespace dw {
namespace {
uint64_t splitmix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
// k must stay within 1 to 63, as a shift by 64 is undefined.
uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

void Random::setSeed(uint64_t seed) {
    uint64_t x = seed;
    s_[0] = splitmix(x);
    s_[1] = splitmix(x);
    // An all-zero state would map to itself and yield zeros forever.
    if (s_[0] == 0 && s_[1] == 0) s_[1] = 1;
}

uint32_t Random::nextU32() {
    // xoroshiro128**: the upper half of its 64-bit output.
    uint64_t s0 = s_[0], s1 = s_[1];
    uint64_t result = rotl(s0 * 5, 7) * 9;
    s1 ^= s0;
    s_[0] = rotl(s0, 24) ^ s1 ^ (s1 << 16);
    s_[1] = rotl(s1, 37);
    return static_cast<uint32_t>(result >> 32);
}

uint32_t Random::below(uint32_t bound) {
    // Lemire's multiply-and-reject: unbiased and the same on every platform.
    uint64_t m = static_cast<uint64_t>(nextU32()) * bound;
    uint32_t low = static_cast<uint32_t>(m);
    if (low < bound) {
        // This is 2^32 mod bound, in 32-bit arithmetic: for bound 10 it is 6, so low values 0 to 5
        // are redrawn. The bound must not be zero.
        uint32_t threshold = (0u - bound) % bound;
        while (low < threshold) {
            m = static_cast<uint64_t>(nextU32()) * bound;
            low = static_cast<uint32_t>(m);
        }
    }
    return static_cast<uint32_t>(m >> 32);
}

int Random::range(int min, int maxExclusive) {
    if (!forcedInts_.empty()) {
        int v = forcedInts_.front();
        forcedInts_.pop_front();
        // An empty range still uses up the forced value.
        if (maxExclusive <= min) return min;
        return v < min ? min : (v >= maxExclusive ? maxExclusive - 1 : v);
    }
    if (maxExclusive <= min) return min;
    // Widened first because the difference can overflow int: the full int range gives 4294967295.
    uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(maxExclusive) - min);
    return static_cast<int>(static_cast<int64_t>(min) + below(span));
}

float Random::value() {
    if (!forcedFloats_.empty()) {
        float v = forcedFloats_.front();
        forcedFloats_.pop_front();
        return v;
    }
    // 24 bits fit a float exactly, and dividing by 2^24 - 1 lets the largest draw reach 1.
    return static_cast<float>(nextU32() >> 8) * (1.0f / 16777215.0f);
}

float Random::range(float min, float max) {
    if (!forcedFloats_.empty()) {
        float v = forcedFloats_.front();
        forcedFloats_.pop_front();
        return v;
    }
    float u = value();
    float r = min + (max - min) * u;
    float lo = min < max ? min : max, hi = min < max ? max : min;
    // Rounding can carry r just past an end.
    return r < lo ? lo : (r > hi ? hi : r);
}

Quat Random::rotationUniform() {
    if (!forcedRotations_.empty()) {
        Quat q = forcedRotations_.front();
        forcedRotations_.pop_front();
        return q;
    }
    // Shoemake's method: uniform over the unit 3-sphere.
    float u1 = static_cast<float>(nextU32() >> 8) * (1.0f / 16777216.0f);
    float u2 = static_cast<float>(nextU32() >> 8) * (1.0f / 16777216.0f);
    float u3 = static_cast<float>(nextU32() >> 8) * (1.0f / 16777216.0f);
    // Dividing by 2^24 kept u1 below 1, so both roots are real and their squares sum to 1.
    float a = std::sqrt(1 - u1), b = std::sqrt(u1);
    float t2 = 2 * kPi * u2, t3 = 2 * kPi * u3;
    return Quat{a * std::sin(t2), a * std::cos(t2), b * std::sin(t3), b * std::cos(t3)}.normalized();
}

// The generator's state stays where it was.
void Random::clearForced() {
    forcedInts_.clear();
    forcedFloats_.clear();
    forcedRotations_.clear();
}

}  // namespace dw
