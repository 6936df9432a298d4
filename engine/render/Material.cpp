#include "engine/render/Material.h"

namespace lootline {

const std::shared_ptr<const Material>& Material::Fallback() {
    static const std::shared_ptr<const Material> fallback = [] {
        auto m = std::make_shared<Material>();
        m->name = "fallback";
        m->color = Color{1, 0, 1, 1};
        m->lit = false;
        return std::shared_ptr<const Material>(std::move(m));
    }();
    return fallback;
}

}  // namespace lootline
