/*
 * Keeps one process-wide table of calls under keys such as "UI_Manager.ShowSettingsUI"; adding a
 * key again replaces its call.
 */
#include "platform/calls.hpp"

#include <map>
#include <string>

namespace dw::calls {

namespace {
using Table = std::map<std::string, Call, std::less<>>;
Table& table() {
    // Created on first use and not freed, so it outlasts static objects.
    static Table* t = new Table();
    return *t;
}
std::string key(std::string_view typeName, std::string_view method) {
    std::string k(typeName);
    k += '.';
    k += method;
    return k;
}
}  // namespace

void add(std::string_view typeName, std::string_view method, Call call) { table()[key(typeName, method)] = std::move(call); }

const Call* find(std::string_view typeName, std::string_view method) {
    auto& t = table();
    auto it = t.find(key(typeName, method));
    return it == t.end() ? nullptr : &it->second;
}

}  // namespace dw::calls
