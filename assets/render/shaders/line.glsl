// Lines: camera-facing ribbons built on the CPU. Lit lines shade as a round tube, which suits the
// thief's arm: the normal turns from the ribbon's edge towards the eye and back.

// The frame's camera and light (view-projection, light, ambient, shadow colour, eye).
#include "frame.glsl"

#ifdef VERTEX
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aSide;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aAcross;

out vec3 vWorld;
out vec3 vSide;
out vec4 vColor;
out float vAcross;

void main() {
    vWorld = aPosition;
    vSide = aSide;
    vColor = aColor;
    vAcross = aAcross;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
#endif

#ifdef FRAGMENT
in vec3 vWorld;
in vec3 vSide;
in vec4 vColor;
in float vAcross;

uniform vec4 uColor;
uniform float uLit;
uniform float uGloss;

out vec4 fragColor;

void main() {
    vec4 albedo = uColor * vColor;
    if (uLit < 0.5) {
        fragColor = albedo;
    } else {
        float a = clamp(vAcross, -1.0, 1.0);
        vec3 toEye = normalize(uCameraPosition.xyz - vWorld);
        vec3 n = normalize(normalize(vSide) * a + toEye * sqrt(1.0 - a * a));
        vec3 ambient = n.y >= 0.0 ? mix(uAmbientEquator.rgb, uAmbientSky.rgb, n.y)
                                  : mix(uAmbientEquator.rgb, uAmbientGround.rgb, -n.y);
        vec3 toLight = -uLightDirection.xyz;
        float diffuse = max(dot(n, toLight), 0.0);
        vec3 lit = albedo.rgb * (ambient + uLightColor.rgb * diffuse);
        if (uGloss > 0.0) {
            lit += uLightColor.rgb * (uGloss * pow(max(dot(n, normalize(toLight + toEye)), 0.0), mix(8.0, 96.0, uGloss)));
        }
        fragColor = vec4(lit, albedo.a);
    }
#ifdef OVERDRAW
    fragColor = vec4(0.25, 0.125, 0.0625, 1.0);
#endif
}
#endif
