// The kind of item a body carries.
#pragma once

#include "platform/content/reflect.hpp"

namespace game {

enum class PlayerItemType { documents = 0, folders = 1 };
DW_ENUM(PlayerItemType, {"documents", PlayerItemType::documents}, {"folders", PlayerItemType::folders})

}  // namespace game
