// Reading a Cfg text allocates in proportion to the text, whatever its "len" entries declare.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "alloc/counting_allocator.hpp"
#include "util/cfg/cfg.hpp"

namespace {

struct Dot : util::AbstractCfg {
    int r = 0;
    util::CfgEncoder Encode() const override {
        util::CfgEncoder e;
        e.Add("r", r);
        return e;
    }
    bool Decode(std::string_view tg, std::string_view data) override {
        if (tg != "r") return false;
        r = util::DecodeExtensions::ToInt(data);
        return true;
    }
    using AbstractCfg::Decode;
};

std::string repeated(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// Bytes requested while `f` runs; a format error is one of the allowed outcomes.
template <class F>
size_t bytesOf(F&& f) {
    size_t before = alloc_testing::bytesAllocatedSoFar();
    try {
        f();
    } catch (const util::CfgFormatError&) {}
    return alloc_testing::bytesAllocatedSoFar() - before;
}

}  // namespace

TEST(CfgAllocations, ArrayLengthsCannotAllocateMoreThanTheTextCouldHold) {
    const std::string texts[] = {
        "len|7|1048576|",                             // the largest length, nothing after it
        "len|6|100000|" + repeated("e|0||", 10),      // a few real elements
        repeated("len|4|1000|", 400),                 // the length declared again and again
        "len|3|100|" + repeated("e|7|00|1|1||", 20),  // fewer elements than declared: padded, within the text
    };
    for (const std::string& text : texts) {
        // A matrix is 64 bytes and an element takes at least 4 characters: 16 bytes per character, and room for the
        // error message and the decoders' own bookkeeping.
        size_t limit = 16 * text.size() + 4096;
        std::vector<dw::Mat4> matrices;
        EXPECT_LE(bytesOf([&] { util::DecodeExtensions::Decode_Array(text, matrices); }), limit) << text.substr(0, 30);
        std::vector<std::unique_ptr<Dot>> dots;
        EXPECT_LE(bytesOf([&] { util::DecodeExtensions::Decode_Array(text, dots); }), limit) << text.substr(0, 30);
    }
}
