// Readable class names for messages: the class's own name without its namespaces or enclosing classes.
#pragma once

#include <string>
#include <typeindex>
#include <typeinfo>

namespace util {

// "Sphere" for shapes::Sphere, "Box<int>" for a class template's instance.
std::string ClassName(const std::type_info& type);
std::string ClassName(std::type_index type);

}  // namespace util
