/*
 * Combines two sources into the Lighting a frame uses. LightingSettings copies its ambient and
 * shadow values into the scene's stored values, and Current() lays a directional light over a copy
 * of those on each call. The stored values therefore stay as the fallback when no light is
 * enabled.
 */
#include "engine/render/SceneLighting.h"

#include "engine/render/RenderRegistry.h"

namespace lootline {

Lighting SceneLighting::Current() const {
    Lighting l = values_;
    for (DirectionalLight* d : scene_.FindAll<DirectionalLight>()) {
        // A disabled light is passed over, so the first enabled one in FindAll's order wins and
        // later ones have no effect.
        if (!d->Enabled()) continue;
        l.lightDirection = d->Xform().Forward();
        l.lightColor = d->color;
        l.lightIntensity = d->intensity;
        break;
    }
    return l;
}

void DirectionalLight::Describe(TypeBuilder<DirectionalLight>& t) {
    t.Field("color", &DirectionalLight::color);
    t.Field("intensity", &DirectionalLight::intensity).AtLeast(0);
}

void LightingSettings::Describe(TypeBuilder<LightingSettings>& t) {
    t.Field("ambientSky", &LightingSettings::ambientSky);
    t.Field("ambientEquator", &LightingSettings::ambientEquator);
    t.Field("ambientGround", &LightingSettings::ambientGround);
    t.Field("shadowColor", &LightingSettings::shadowColor);
    t.Field("shadows", &LightingSettings::shadows);
    t.Field("shadowPlaneHeight", &LightingSettings::shadowPlaneHeight).Within(kMaxPosition).Unit("units");
}

void LightingSettings::OnCreate() {
    if (!HasScene()) return;
    // Copied once, at creation: later edits to this component's fields do not reach the scene, and
    // a second LightingSettings overwrites all six values.
    Lighting& l = GetScene().Service<SceneLighting>().Values();
    l.ambientSky = ambientSky;
    l.ambientEquator = ambientEquator;
    l.ambientGround = ambientGround;
    l.shadowColor = shadowColor;
    l.shadows = shadows;
    l.shadowPlaneHeight = shadowPlaneHeight;
}

void DirectionalLight::OnEnable() { RenderRegistry::Enter(*this); }
void DirectionalLight::OnDisable() { RenderRegistry::Leave(*this); }

}  // namespace lootline
