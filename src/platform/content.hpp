// Where the game's read-only content lives (scenes, text tables, sounds). The host sets the root; services below
// it read their own sub-folders ("text", "sounds").
#pragma once

#include <string>
#include <string_view>

#include "platform/world.hpp"

namespace dw {

class Content : public WorldService {
public:
    explicit Content(World&) {}
    // The content folder; default "content", relative to the working directory.
    const std::string& root() const { return root_; }
    void setRoot(std::string root);
    // root + "/" + relative.
    std::string path(std::string_view relative) const;

private:
    std::string root_ = "content";
};

}  // namespace dw
