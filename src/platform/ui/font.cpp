/*
 * Keeps one font record per path and settles whether its file exists when the record is made.
 */
#include "platform/ui/font.hpp"

#include <filesystem>

#include "platform/system/log.hpp"

namespace dw {

Font* Fonts::load(std::string_view path) {
    if (path.empty()) return nullptr;
    if (Font* f = find(path)) return f;
    bool available = true;
    // The check runs only for a new record, so changing the search root later does not update
    // fonts already loaded. The error_code overloads report a failed lookup as false instead of
    // throwing.
    if (!root_.empty()) {
        std::error_code ec;
        std::string base = root_ + "/" + std::string(path);
        available =
            std::filesystem::is_regular_file(base + ".ttf", ec) || std::filesystem::is_regular_file(base + ".otf", ec);
        if (!available)
            log::warn("font '{}': no file {}.ttf or {}.otf; labels using it are drawn with the default font", path,
                      base, base);
    }
    return fonts_.emplace_back(std::make_unique<Font>(std::string(path), available)).get();
}

Font* Fonts::find(std::string_view path) const {
    for (auto& f : fonts_)
        if (f->path() == path) return f.get();
    return nullptr;
}

}  // namespace dw
