// What the list helpers accept: anything a range-for walks. Our own concept, since the web build's standard
// library keeps <ranges> behind an experimental switch.
#pragma once

#include <iterator>

namespace util {

template <class C>
concept Iterable = requires(C& c) {
    std::begin(c);
    std::end(c);
};

}  // namespace util
