// Limits of the values a save file can hold. A save file is outside input: whatever it says, the game only ever
// works with values it could have produced itself, and arithmetic on them cannot overflow.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>

namespace game {

// Every upgrade row (and the helper count) ends at level 5.
constexpr int kMaxUpgradeLevel = 5;

// a + b, held within the range of int instead of wrapping.
inline int saturatingAdd(int a, int b) {
    return static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(a) + b, INT_MIN, INT_MAX));
}

// a × b, held within the range of int.
inline int saturatingMul(int a, int b) {
    return static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(a) * b, INT_MIN, INT_MAX));
}

}  // namespace game
