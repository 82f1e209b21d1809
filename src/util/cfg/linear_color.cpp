/*
 * Converts colours between gamma and linear space with the piecewise sRGB curves and stores the
 * linear components as tagged text, with alpha passed through unconverted.
 */
#include "util/cfg/linear_color.hpp"

#include <cmath>

#include "util/cfg/decode_extensions.hpp"
#include "util/cfg/number_text.hpp"

namespace util {
namespace {
// Values up to the threshold, negatives included, take the straight segment, so pow never gets a
// negative base. A gamma value of 0.5 gives about 0.214.
float toLinear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
float toGamma(float c) { return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f; }
}  // namespace

LinearColor LinearColor::FromGamma(dw::Color c) { return {toLinear(c.r), toLinear(c.g), toLinear(c.b), c.a}; }

dw::Color LinearColor::ToGamma() const { return {toGamma(r), toGamma(g), toGamma(b), a}; }

CfgEncoder LinearColor::Encode() const {
    CfgEncoder out;
    out.Add_IfNotEpsilon("r", r).Add_IfNotEpsilon("g", g).Add_IfNotEpsilon("b", b);
    // Tested against 1, not zero: a fully transparent 0 must be written, since a missing alpha
    // reads back as 1.
    if (a != 1) out.Add("a", number_text::round6(a));
    return out;
}

bool LinearColor::Decode(std::string_view tg, std::string_view data) {
    if (tg.size() != 1) return false;
    switch (tg[0]) {
        case 'r': r = DecodeExtensions::ToFloat(data); return true;
        case 'g': g = DecodeExtensions::ToFloat(data); return true;
        case 'b': b = DecodeExtensions::ToFloat(data); return true;
        case 'a': a = DecodeExtensions::ToFloat(data); return true;
        default: return false;
    }
}

}  // namespace util
