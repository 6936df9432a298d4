/*
 * Puts new materials on a piece's mesh renderer, in its first slot or as a whole new list. Methods
 * that replace the list fill slots they have no material for through Present, which reads the
 * renderer's current list, so the new list is completed before it is handed over. Without a
 * renderer they do nothing.
 */
#include "game/look/LevelViewItem.h"

#include "engine/render/MeshRenderer.h"

namespace lootline {

void LevelViewItem::Describe(TypeBuilder<LevelViewItem>& t) {
    // In files "type" names the component's kind, so the piece's kind goes under another key.
    t.Field("type", &LevelViewItem::type);
    t.Field("meshRenderer", &LevelViewItem::meshRenderer).Required();
}

LevelViewItem::MaterialRef LevelViewItem::Present(size_t i) const {
    const MeshRenderer* r = meshRenderer.Get();
    if (!r || i >= r->Materials().size()) return nullptr;
    return r->Materials()[i];
}

void LevelViewItem::SetMaterial(MaterialRef inMaterial) {
    if (MeshRenderer* r = meshRenderer.Get()) r->SetMaterial(std::move(inMaterial));
}

void LevelViewItem::SetMaterials(const std::vector<MaterialRef>& inMaterials) {
    MeshRenderer* r = meshRenderer.Get();
    if (!r) return;
    // The input sets the length: {A, null, C} over present {X, Y} gives {A, Y, C}; over {X} it
    // gives {A, null, C}.
    std::vector<MaterialRef> list(inMaterials.size());
    for (size_t i = 0; i < list.size(); ++i) list[i] = inMaterials[i] ? inMaterials[i] : Present(i);
    r->SetMaterials(std::move(list));
}

void LevelViewItem::SetMaterialForFlower1(MaterialRef inMaterial) {
    MeshRenderer* r = meshRenderer.Get();
    if (!r) return;
    // A renderer with two slots ends with four, the last one null.
    r->SetMaterials({Present(0), Present(1), std::move(inMaterial), Present(3)});
}

void LevelViewItem::SetMaterialForFlower2(MaterialRef inMaterial) {
    MeshRenderer* r = meshRenderer.Get();
    if (!r) return;
    r->SetMaterials({std::move(inMaterial), Present(1), Present(2), Present(3), Present(4)});
}

}  // namespace lootline
