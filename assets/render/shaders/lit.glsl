// Meshes: ambient light from sky, horizon and ground by the normal's height, one directional
// light, a faint rim and, for glossy materials, a highlight. Built four ways: full; PLAIN (no
// texture, no highlight); SHADOW
// (squashed onto the floor along the light, drawn in the shadow colour); SILHOUETTE (a flat
// see-through colour where walls hide the object). The renderer puts the #version line and the
// #defines in front.
//
// Light and rim are worked out per vertex: exact on the flat faces that fill most of the screen,
// and cheap on a software GL, where every pixel's shader costs. Only the highlight is per pixel.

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

uniform mat4 uViewProjection;
uniform vec3 uLightDirection;  // the way the light travels
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientEquator;
uniform vec3 uAmbientGround;
uniform vec3 uCameraPosition;
uniform float uLit;
uniform float uShadowPlane;    // world y of the floor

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
    vHeight = max(world.y - uShadowPlane, 0.0);
    float dy = min(uLightDirection.y, -0.05);
    world.xyz += uLightDirection * (-vHeight / dy);
    world.y = uShadowPlane + 0.002;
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
        vec3 ambient = n.y >= 0.0 ? mix(uAmbientEquator, uAmbientSky, n.y)
                                  : mix(uAmbientEquator, uAmbientGround, -n.y);
        vLight = ambient + uLightColor * max(dot(n, -uLightDirection), 0.0);
        // A faint rim keeps dark sides readable against a dark floor.
        float facing = 1.0 - max(dot(n, normalize(uCameraPosition - world.xyz)), 0.0);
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
uniform float uTextured;  // 0: no texture to sample (most surfaces)
uniform float uGloss;
uniform vec3 uEmission;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uShadowColor;
uniform vec3 uCameraPosition;

out vec4 fragColor;

void main() {
#if defined(SHADOW)
    // Shadows fade as the caster rises above the floor: a cheap hint of softness.
    float strength = clamp(1.0 - vHeight * 0.25, 0.35, 1.0);
    fragColor = vec4(mix(vec3(1.0), uShadowColor, strength), 1.0);
#elif defined(SILHOUETTE)
    fragColor = vec4(mix(uColor.rgb, vec3(1.0), 0.35), 0.45);
#elif defined(PLAIN)
    // Untextured and without a highlight (most of the screen): nothing per pixel but the colour,
    // so the normal, position and uv are not even interpolated.
    fragColor = vec4(uColor.rgb * vLight + vAdd + uEmission, uColor.a);
#else
    vec4 albedo = uColor;
    if (uTextured > 0.5) albedo *= texture(uTexture, vUv);
    vec3 lit = albedo.rgb * vLight + vAdd + uEmission;
    if (uGloss > 0.0) {
        vec3 n = normalize(vNormal);
        vec3 halfway = normalize(normalize(uCameraPosition - vWorld) - uLightDirection);
        lit += uLightColor * (uGloss * pow(max(dot(n, halfway), 0.0), mix(8.0, 96.0, uGloss)));
    }
    fragColor = vec4(lit, albedo.a);
#endif
}
#endif
