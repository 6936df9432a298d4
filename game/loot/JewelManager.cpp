/*
 * Stores collected jewels as plain records, so they can be created again from the catalogue after
 * the originals are gone. JewelController::Collect appends the records; the return to the level
 * and the finish display read them without removing any. Clear empties the list at game start, so
 * a return to the level has to run before that event.
 */
#include "game/loot/JewelManager.h"

#include <string>

#include "engine/scene/Scene.h"
#include "game/loot/JewelController.h"
#include "game/round/Round.h"

namespace lootline {

void JewelItem::Describe(TypeBuilder<JewelItem>& t) {
    t.Field("startPosition", &JewelItem::startPosition).Within(kMaxPosition);
    t.Field("parent", &JewelItem::parent);
    t.Field("type", &JewelItem::type);
}

void JewelManager::Describe(TypeBuilder<JewelManager>& t) {
    t.Field("data", &JewelManager::data);
    t.Field("animTime", &JewelManager::animTime).AtLeast(0).Unit("s");
    // The exposed name is bound to the member that acts on this very component, not to the static
    // function of the same name.
    t.Method("ShowJewelInFinish", &JewelManager::ShowInFinishLocal);
}

// The role is claimed here because OnStart checks it before subscribing.
void JewelManager::OnCreate() {
    (void)Round::Of(*this).Claim(*this);
}

void JewelManager::OnStart() {
    // A second one stays inert: it holds no role, so it hooks into nothing.
    if (Registered()) subscriptions.Add<&JewelManager::Clear>(Round::Of(*this).OnGameStart, this);
}

void JewelManager::AddJewel(JewelType inType, Vec3 inStartPosition, SceneObject* parent) {
    if (JewelManager* m = Instance()) m->AddJewelLocal(inType, inStartPosition, parent);
}

void JewelManager::ReturnInScene() {
    if (JewelManager* m = Instance()) m->ReturnInSceneLocal();
}

void JewelManager::ShowJewelInFinish() {
    if (JewelManager* m = Instance()) m->StartRoutine(m->ShowInFinishCoroutine());
}

const TemplateRef<JewelController>* JewelManager::GetJewelPrefab(JewelType inType) {
    JewelManager* m = Instance();
    return m ? m->GetJewelPrefabLocal(inType) : nullptr;
}

int JewelManager::RecordCount() {
    JewelManager* m = Instance();
    return m ? static_cast<int>(m->jewels.size()) : 0;
}

// Appends without looking for duplicates: two jewels of one type are two records, and each comes
// back on its own.
void JewelManager::AddJewelLocal(JewelType inType, Vec3 inStartPosition, SceneObject* parent) {
    JewelItem item;
    item.parent = parent;
    item.startPosition = inStartPosition;
    item.type = inType;
    jewels.push_back(std::move(item));
}

const TemplateRef<JewelController>* JewelManager::GetJewelPrefabLocal(JewelType inType) const {
    return data ? data->GetJewelInScene(inType) : nullptr;
}

void JewelManager::WarnNoTemplate(JewelType inType, const char* column) {
    const char* name = EnumTableOf(static_cast<JewelType*>(nullptr)).NameOf(static_cast<int32_t>(inType));
    // The key joins column and type, so a type missing in both columns is reported once for
    // "level" and once for "finish".
    GetLog().WarnOnce(std::string("loot:no-template:") + column + ":" + (name ? name : "?"),
                      std::string("loot keeper \"") + OwnerName() + "\": the jewel catalogue has no " + column +
                          " template for type \"" + (name ? name : "?") + "\": that jewel is skipped");
}

void JewelManager::ReturnInSceneLocal() {
    Scene& scene = GetScene();
    for (const JewelItem& item : jewels) {
        const TemplateRef<JewelController>* source = GetJewelPrefabLocal(item.type);
        if (!source) {
            WarnNoTemplate(item.type, "level");
            continue;
        }
        // A parent that no longer exists reads as null, and the jewel is then spawned without one.
        SceneObject* parent = item.parent.Get();
        // The recorded position is in world space, so it is set after the spawn, whatever the
        // parent's pose. A template with inMapScene set has its height put back to 0 by its own
        // OnStart.
        if (JewelController* jewel = scene.Spawn(*source, parent ? &parent->Xform() : nullptr))
            jewel->Xform().SetPosition(item.startPosition);
    }
}

void JewelManager::ShowInFinishLocal() { StartRoutine(ShowInFinishCoroutine()); }

Routine JewelManager::ShowInFinishCoroutine() {
    Scene& scene = GetScene();
    // An animTime of 1 s with 4 records gives 0.25 s each. The empty case avoids dividing by zero
    // and goes straight to the notice at the end.
    const double delay = jewels.empty() ? 0.0 : static_cast<double>(animTime) / static_cast<double>(jewels.size());
    for (size_t i = 0; i < jewels.size(); ++i) {
        const TemplateRef<JewelController>* source = data ? data->GetJewelInFinish(jewels[i].type) : nullptr;
        if (!source) {
            WarnNoTemplate(jewels[i].type, "finish");
        } else if (JewelController* jewel = scene.Spawn(*source, &Xform())) {
            inFinishJewel.emplace_back(jewel);
            const Vec3 p = jewel->Xform().Position();
            const float a = scene.Rng().Range(-1.0f, 1.0f);
            const float b = scene.Rng().Range(-1.0f, 1.0f);
            jewel->Xform().SetPosition({p.x + a, p.y, p.z + b});
        }
        // Also waited after a missing template, so the display keeps its total length. If Clear
        // runs meanwhile, the size test ends the loop.
        co_await Seconds{delay};
    }
    if (RoundHost* m = Round::Of(*this).Host()) m->AllJewelInScene();
}

// Destroys the finish jewels only; jewels returned to the level are not tracked here.
void JewelManager::Clear() {
    Scene& scene = GetScene();
    for (const auto& j : inFinishJewel)
        if (JewelController* jewel = j.Get()) scene.Destroy(&jewel->Owner());
    inFinishJewel.clear();
    jewels.clear();
}

}  // namespace lootline
