#include "engine/render/Material.h"

namespace lootline {

void Material::Describe(TypeBuilder<Material>& t) {
    t.Field("name", &Material::name);
    t.Field("color", &Material::color);
    t.Field("texture", &Material::texture);
    t.Field("lit", &Material::lit);
    t.Field("transparent", &Material::transparent);
    t.Field("gloss", &Material::gloss).AtLeast(0).AtMost(1);
    t.Field("emission", &Material::emission);
}

const Material& Material::Fallback() {
    // Built on first use and kept at one address, since IsFallback() compares pointers: a copy
    // does not count as the fallback.
    static const Material fallback = [] {
        Material m;
        m.name = "fallback";
        m.color = Color{1, 0, 1, 1};
        m.lit = false;
        return m;
    }();
    return fallback;
}

}  // namespace lootline
