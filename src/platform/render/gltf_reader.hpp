// The glTF reader behind loadModel, kept apart so that only one file compiles the parser.
#pragma once

#include <string>

#include "platform/render/model.hpp"

namespace dw {

bool readGltf(const std::string& file, ModelMesh& out, std::string& error);

}  // namespace dw
