// The Cfg text format: everything a user of the library includes.
#pragma once

#include "util/cfg/cfg_decoder.hpp"
#include "util/cfg/cfg_encoder.hpp"
#include "util/cfg/cfg_error.hpp"
#include "util/cfg/cfg_interfaces.hpp"
#include "util/cfg/class_name.hpp"
#include "util/cfg/decode_extensions.hpp"
#include "util/cfg/derived_list.hpp"
#include "util/cfg/linear_color.hpp"
#include "util/cfg/list_meta.hpp"
#include "util/cfg/reference_holders.hpp"
#include "util/cfg/std_extensions.hpp"
#include "util/cfg/tagged_types.hpp"
#include "util/cfg/unrecognized_tags.hpp"
