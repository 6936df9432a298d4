// The keeper of the round's loot record. Every collected jewel is recorded (type, where it was
// taken, its parent then); the retry of a lost round puts the recorded jewels back
// (`ReturnInScene`); the finish display creates one finish jewel per record. It also hands the
// catalogue's level templates to the safe.
//
// One live keeper per scene: a second one is left inert and warned about (Round::Claim). The static
// operations forward to the live one and do nothing (or answer none) without it.
#pragma once

#include <memory>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"
#include "game/loot/JewelData.h"
#include "game/round/Round.h"

namespace lootline {

struct JewelItem {
    LOOTLINE_TYPE(JewelItem)

    Vec3 startPosition{0};     // world: where the jewel was when collected
    Ref<SceneObject> parent;   // the jewel's parent then (the level object, the safe)
    JewelType type = JewelType::money;
};

class JewelManager : public Component {
    LOOTLINE_TYPE(JewelManager)

    std::shared_ptr<JewelData> data;  // authored: the jewel catalogue
    float animTime = 1;               // [s] over which the finish display spreads its jewels
    std::vector<JewelItem> jewels;    // run time: this round's records, in order of collection
    std::vector<Ref<JewelController>> inFinishJewel;  // run time: the finish jewels created

    void OnCreate() override;
    void OnStart() override;

    // The live instance of the current round, or null.
    static JewelManager* Instance() { return Round::CurrentInstance<JewelManager>(); }
    static void AddJewel(JewelType inType, Vec3 inStartPosition, SceneObject* parent);
    // Puts the jewels taken in the lost round back; nothing without a live instance.
    static void ReturnInScene();
    static void ShowJewelInFinish();
    static const TemplateRef<JewelController>* GetJewelPrefab(JewelType inType);
    // Records of this round; 0 without a live instance.
    static int RecordCount();

    void AddJewelLocal(JewelType inType, Vec3 inStartPosition, SceneObject* parent);
    void ReturnInSceneLocal();
    void ShowInFinishLocal();
    const TemplateRef<JewelController>* GetJewelPrefabLocal(JewelType inType) const;
    void Clear();  // GameStart

    Routine ShowInFinishCoroutine();

private:
    bool Registered() const { return Round::Of(*this).Instance<JewelManager>() == this; }
    void WarnNoTemplate(JewelType inType, const char* column);
    Subscriptions subscriptions;  // end with the component
};

}  // namespace lootline
