// Small readers shared by the clip and controller loaders. Private to engine/anim.
#pragma once

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>

#include "engine/core/Json.h"
#include "engine/scene/Reflect.h"

namespace lootline::anim_detail {

// Fails on the first key of `j` (an object) that is not in `known`, naming the ones that are.
inline bool OnlyKnownKeys(const Json& j, std::initializer_list<std::string_view> known, const char* what,
                          ReadContext& ctx) {
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool ok = false;
        for (std::string_view k : known) ok = ok || k == it.key();
        if (ok) continue;
        std::string names;
        for (std::string_view k : known) names += (names.empty() ? "" : ", ") + std::string(k);
        ctx.Push(it.key());
        return ctx.Fail(std::string("a field of ") + what + " (one of: " + names + ")");
    }
    return true;
}

// A finite number of seconds, 0 or more; the caller pushes the path.
inline bool ReadSeconds(const Json& j, float& out, ReadContext& ctx) {
    if (!j.is_number()) return ctx.Fail("a number of seconds");
    const double v = j.get<double>();
    // Beyond a float's range the time would become infinity: a clip that never ends.
    if (!std::isfinite(v) || v < 0 || v > std::numeric_limits<float>::max())
        return ctx.Fail("a number of seconds of at least 0, within the range of a float");
    out = static_cast<float>(v);
    return true;
}

// "1.5", not "1.500000", for messages.
inline std::string FormatNumber(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

inline bool ReadName(const Json& j, std::string& out, ReadContext& ctx, const char* what) {
    if (!j.is_string() || j.get_ref<const std::string&>().empty()) return ctx.Fail(what);
    out = j.get<std::string>();
    return true;
}

}  // namespace lootline::anim_detail
