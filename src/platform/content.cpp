/*
 * Stores the content root without trailing slashes, an empty one as ".", and joins relative paths
 * to it.
 */
#include "platform/content.hpp"

namespace dw {

void Content::setRoot(std::string root) {
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    root_ = root.empty() ? std::string(".") : std::move(root);
}

std::string Content::path(std::string_view relative) const {
    std::string p = root_;
    p += '/';
    p += relative;
    return p;
}

}  // namespace dw
