/*
 * Gets a type's readable name by demangling it through the C++ ABI and cutting off the enclosing
 * scopes.
 */
#include "util/cfg/class_name.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace util {

std::string ClassName(const std::type_info& type) { return ClassName(std::type_index(type)); }

std::string ClassName(std::type_index type) {
    int status = 0;
    // The demangler allocates its result with malloc, hence std::free as the deleter.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     std::free);
    // A failed demangling falls back to the raw mangled name.
    std::string full = status == 0 && demangled ? demangled.get() : type.name();
    // The last "::" outside template arguments and parameter lists starts the class's own name.
    size_t start = 0;
    int nesting = 0;
    // For "a::Box<b::C>" start becomes 3 and the inner "::" is ignored, giving "Box<b::C>".
    for (size_t i = 0; i + 1 < full.size(); ++i) {
        char c = full[i];
        if (c == '<' || c == '(') ++nesting;
        else if (c == '>' || c == ')') --nesting;
        else if (nesting == 0 && c == ':' && full[i + 1] == ':') start = i + 2;
    }
    return full.substr(start);
}

}  // namespace util
