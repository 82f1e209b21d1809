// Font resources, loaded by path ("Fonts/JapaneseFont") and shared by every label that names them.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/handle.hpp"
#include "platform/core/world.hpp"

namespace dw {

class Font : public Handled {
public:
    explicit Font(std::string path, bool available) : path_(std::move(path)), available_(available) {}
    // The resource path without extension, as content names it.
    const std::string& path() const { return path_; }
    // Whether a font file was found for the path; a host draws an unavailable font with its default font.
    bool available() const { return available_; }

private:
    std::string path_;
    bool available_;
};

class Fonts : public WorldService {
public:
    explicit Fonts(World&) {}

    // Where font files are looked for: <root>/<path>.ttf or .otf. Without a root (headless runs) every path counts as
    // available.
    void setSearchRoot(std::string root) { root_ = std::move(root); }
    const std::string& searchRoot() const { return root_; }

    // The font of this path: one record per path, made on the first load. A path without a file is still loaded
    // (labels keep naming it) but is unavailable, and warned about once. An empty path gives null.
    Font* load(std::string_view path);
    Font* find(std::string_view path) const;

private:
    std::string root_;
    std::vector<std::unique_ptr<Font>> fonts_;
};

}  // namespace dw
