// Textured quads: 3D text, and the UI layer's images and text. With uCoverage set the texture is
// a font atlas whose one channel is the glyph's coverage.

#ifdef VERTEX
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;

uniform mat4 uViewProjection;

out vec2 vUv;
out vec4 vColor;

void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
#endif

#ifdef FRAGMENT
in vec2 vUv;
in vec4 vColor;

uniform sampler2D uTexture;
uniform float uCoverage;

out vec4 fragColor;

void main() {
    vec4 t = texture(uTexture, vUv);
    fragColor = uCoverage > 0.5 ? vec4(vColor.rgb, vColor.a * t.r) : vColor * t;
#ifdef OVERDRAW
    fragColor = vec4(0.25, 0.125, 0.0625, 1.0);
#else
    if (fragColor.a < 0.004) discard;
#endif
}
#endif
