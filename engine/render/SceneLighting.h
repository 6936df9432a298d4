// The scene's light, held per scene so that game code can set it (a level applies its ambient
// colours): one directional light, the ambient trilight (sky from above, equator from the sides,
// ground from below, blended by a surface's normal) and the shadow colour that multiplies what
// lies in shadow (subtractive shadows).
//
//   auto& light = GetScene().Service<SceneLighting>();
//   light.SetAmbientSky(skyColor);
//
// Authored scenes set it with a LightingSettings component; a DirectionalLight component's
// object, if the scene has one, gives the light its direction (its forward axis).
#pragma once

#include "engine/render/RenderFrame.h"
#include "engine/scene/Scene.h"

namespace lootline {

class SceneLighting : public SceneSystem {
public:
    explicit SceneLighting(Scene& scene) : scene_(scene) {}

    const Lighting& Values() const { return values_; }
    Lighting& Values() { return values_; }

    Color AmbientSky() const { return values_.ambientSky; }
    Color AmbientEquator() const { return values_.ambientEquator; }
    Color AmbientGround() const { return values_.ambientGround; }
    Color ShadowColor() const { return values_.shadowColor; }
    void SetAmbientSky(Color c) { values_.ambientSky = c; }
    void SetAmbientEquator(Color c) { values_.ambientEquator = c; }
    void SetAmbientGround(Color c) { values_.ambientGround = c; }
    void SetShadowColor(Color c) { values_.shadowColor = c; }

    // The values with the direction, colour and intensity of the scene's first active
    // DirectionalLight, if any.
    Lighting Current() const;

private:
    Scene& scene_;
    Lighting values_;
};

class DirectionalLight : public Component {
    LOOTLINE_TYPE(DirectionalLight)
public:
    Color color{1, 0.96f, 0.9f, 1};
    float intensity = 0.65f;  // >= 0
    // Listed for the render frame while active and enabled (RenderRegistry).
    void OnEnable() override;
    void OnDisable() override;
};

// Applies its values to the scene's lighting when created.
class LightingSettings : public Component {
    LOOTLINE_TYPE(LightingSettings)
public:
    Color ambientSky{0.55f, 0.58f, 0.66f, 1};
    Color ambientEquator{0.38f, 0.38f, 0.42f, 1};
    Color ambientGround{0.22f, 0.2f, 0.2f, 1};
    Color shadowColor{0.42f, 0.48f, 0.63f, 1};
    bool shadows = true;
    float shadowPlaneHeight = 0;  // world y of the floor the shadows fall on

    void OnCreate() override;
};

}  // namespace lootline
