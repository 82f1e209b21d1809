// Seedable random numbers with our own mapping of raw output to ranges, so the same seed gives the same game on
// every standard library. A scripted queue lets tests force the next values.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/math/math.hpp"

namespace dw {

class Random {
public:
    explicit Random(uint64_t seed = 1) { setSeed(seed); }
    void setSeed(uint64_t seed);

    // Integer in [min, maxExclusive); min when the range is empty.
    int range(int min, int maxExclusive);
    // Float in [min, max], both ends included.
    float range(float min, float max);
    // Float in [0, 1].
    float value();
    // A rotation drawn uniformly from all rotations.
    Quat rotationUniform();
    // Raw 32 bits.
    uint32_t nextU32();

    // Forced results for tests: consumed first, one per call of the matching kind. A forced integer outside the
    // asked range is clamped into it.
    void forceInt(int v) { forcedInts_.push_back(v); }
    void forceFloat(float v) { forcedFloats_.push_back(v); }
    void forceRotation(Quat q) { forcedRotations_.push_back(q); }
    void clearForced();

private:
    uint32_t below(uint32_t bound);
    uint64_t s_[2]{};
    std::deque<int> forcedInts_;
    std::deque<float> forcedFloats_;
    std::deque<Quat> forcedRotations_;
};

}  // namespace dw
