// Fuzzes the readers of the player file and the level file. Any input must read or be refused; a record read must
// write out as text that reads back to the same record.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "progress/records.hpp"

namespace {

[[noreturn]] void finding(const char* what) {
    std::fprintf(stderr, "save_fuzz: %s\n", what);
    std::abort();
}

template <class Record>
void readAndRoundTrip(std::string_view text) {
    Record r;
    if (!game::fromJson(text, r)) return;
    Record again;
    if (!game::fromJson(game::toJson(r), again)) finding("a written record does not read back");
    if (!(again == r)) finding("a written record reads back as another");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    readAndRoundTrip<game::Player>(text);
    readAndRoundTrip<game::Level>(text);
    return 0;
}
