// Meshes: ambient light from sky, horizon and ground by the normal's height, one directional
// light, a faint rim and, for glossy materials, a highlight. Built by what a material uses:
// TEXTURED samples its texture, GLOSS adds the highlight, neither is a plain colour; and two
// more ways: SHADOW (squashed onto the floor along the light, drawn in the shadow colour) and
// SILHOUETTE (a flat see-through colour where walls hide the object). OVERDRAW (a debug view)
// adds the same light for every shaded pixel. The renderer puts the #version line and the
// #defines in front.
//
// Light and rim are worked out per vertex: exact on the flat faces that fill most of the screen,
// and cheap on a software GL, where every pixel's shader costs. Only the highlight is per pixel.

// The frame's camera and light (view-projection, light, ambient, shadow colour, eye).
#include "frame.glsl"

#ifdef VERTEX
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 4) in vec4 aModel0;
layout(location = 5) in vec4 aModel1;
layout(location = 6) in vec4 aModel2;
layout(location = 7) in vec4 aModel3;
// The inverse transpose of the model's 3x3 part, worked out once per instance on the CPU.
layout(location = 8) in vec3 aNormal0;
layout(location = 9) in vec3 aNormal1;
layout(location = 10) in vec3 aNormal2;

uniform float uLit;

out vec3 vNormal;
out vec2 vUv;
out vec3 vWorld;
out vec3 vLight;   // what multiplies the surface colour
out vec3 vAdd;     // what is added to it (the rim)
out float vHeight;

void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    vec3 n = normalize(mat3(aNormal0, aNormal1, aNormal2) * aNormal);
    vNormal = n;
    vUv = aUv;
#ifdef SHADOW
    // Slide the point along the light onto the floor, a hair above it.
    float plane = uLightDirection.w;
    vHeight = max(world.y - plane, 0.0);
    float dy = min(uLightDirection.y, -0.05);
    world.xyz += uLightDirection.xyz * (-vHeight / dy);
    world.y = plane + 0.002;
#else
    vHeight = 0.0;
#endif
    vWorld = world.xyz;
#if defined(SHADOW) || defined(SILHOUETTE)
    vLight = vec3(1.0);
    vAdd = vec3(0.0);
#else
    if (uLit < 0.5) {
        vLight = vec3(1.0);
        vAdd = vec3(0.0);
    } else {
        vec3 ambient = n.y >= 0.0 ? mix(uAmbientEquator.rgb, uAmbientSky.rgb, n.y)
                                  : mix(uAmbientEquator.rgb, uAmbientGround.rgb, -n.y);
        vLight = ambient + uLightColor.rgb * max(dot(n, -uLightDirection.xyz), 0.0);
        // A faint rim keeps dark sides readable against a dark floor.
        float facing = 1.0 - max(dot(n, normalize(uCameraPosition.xyz - world.xyz)), 0.0);
        vAdd = ambient * (facing * facing * facing * 0.15);
    }
#endif
    gl_Position = uViewProjection * world;
}
#endif

#ifdef FRAGMENT
in vec3 vNormal;
in vec2 vUv;
in vec3 vWorld;
in vec3 vLight;
in vec3 vAdd;
in float vHeight;

uniform vec4 uColor;
uniform sampler2D uTexture;
uniform float uGloss;
uniform vec3 uEmission;

out vec4 fragColor;

void main() {
#if defined(SHADOW)
    // Shadows fade as the caster rises above the floor: a cheap hint of softness.
    float strength = clamp(1.0 - vHeight * 0.25, 0.35, 1.0);
    fragColor = vec4(mix(vec3(1.0), uShadowColor.rgb, strength), 1.0);
#elif defined(SILHOUETTE)
    fragColor = vec4(mix(uColor.rgb, vec3(1.0), 0.35), 0.45);
#else
    // Without a texture and a highlight (most of the screen) nothing is worked out per pixel but
    // the colour, and the normal, position and uv are not even interpolated.
    vec4 albedo = uColor;
#ifdef TEXTURED
    albedo *= texture(uTexture, vUv);
#endif
    vec3 lit = albedo.rgb * vLight + vAdd + uEmission;
#ifdef GLOSS
    vec3 n = normalize(vNormal);
    vec3 halfway = normalize(normalize(uCameraPosition.xyz - vWorld) - uLightDirection.xyz);
    lit += uLightColor.rgb * (uGloss * pow(max(dot(n, halfway), 0.0), mix(8.0, 96.0, uGloss)));
#endif
    fragColor = vec4(lit, albedo.a);
#endif
#ifdef OVERDRAW
    fragColor = vec4(0.25, 0.125, 0.0625, 1.0);
#endif
}
#endif
