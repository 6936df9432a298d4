/*
 * Keeps one process-wide table from component type to geometry callbacks; registering a type again
 * replaces its entry.
 */
#include "engine/nav/NavSources.h"

#include <unordered_map>

#include "engine/scene/Component.h"

namespace lootline {

namespace {
std::unordered_map<std::type_index, NavSource>& Table() {
    static std::unordered_map<std::type_index, NavSource> table;
    return table;
}
}  // namespace

void RegisterNavSource(std::type_index type, NavSource source) { Table()[type] = source; }

const NavSource* FindNavSource(const Component& c) {
    auto& table = Table();
    if (table.empty()) return nullptr;
    // Matches the exact type, so a class derived from a registered one needs its own entry.
    auto it = table.find(typeid(c));
    return it == table.end() ? nullptr : &it->second;
}

}  // namespace lootline
