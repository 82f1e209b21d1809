// A colour in linear space as an encodable object: shading and blending work on linear values, while colours are
// usually picked and stored in gamma (sRGB) space.
#pragma once

#include "platform/math/math.hpp"
#include "util/cfg/cfg_encoder.hpp"
#include "util/cfg/cfg_interfaces.hpp"

namespace util {

class LinearColor : public AbstractCfg {
public:
    // Linear components; alpha is not converted.
    float r = 0, g = 0, b = 0, a = 1;

    LinearColor() = default;
    LinearColor(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    // From a colour in gamma (sRGB) space.
    static LinearColor FromGamma(dw::Color c);
    dw::Color ToGamma() const;
    dw::Color Linear() const { return {r, g, b, a}; }

    // "r", "g", "b", each rounded to 6 decimals and written only if not near zero (dark linear values need more
    // than a colour's 3 decimals); "a" only when it is not 1, so a missing alpha reads back as opaque.
    CfgEncoder Encode() const override;
    bool Decode(std::string_view tg, std::string_view data) override;
    using AbstractCfg::Decode;
};

}  // namespace util
