// The edge filter: one pass over the finished 3D picture that softens stair-stepped edges, for
// four unfiltered and three filtered reads a pixel (multisampling shades and stores every sample,
// which a software GL pays for in full). The four diagonal neighbours give the way the brightness
// changes; across an edge of enough contrast the pixel is replaced by two reads along the edge,
// a pixel or so either side, which evens out its steps. Flat faces and soft gradients (most of the
// picture) are copied exactly. The picture's alpha is not used.

#ifdef VERTEX
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;

uniform mat4 uViewProjection;

out vec2 vUv;

void main() {
    vUv = aUv;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
#endif

#ifdef FRAGMENT
in vec2 vUv;

uniform sampler2D uTexture;
uniform vec2 uTexel;  // one pixel of the picture, in texture coordinates

out vec4 fragColor;

float Luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }

void main() {
    // The picture may be smaller than the screen (a lowered drawing ratio): its own pixels.
    ivec2 last = textureSize(uTexture, 0) - 1;
    ivec2 at = clamp(ivec2(vUv / uTexel), ivec2(0), last);
    // Read filtered: where the picture is stretched the pixel blends its neighbours as a plain
    // copy would (at the screen's own size it lands on a pixel's centre, which reads exact).
    vec3 c = texture(uTexture, vUv).rgb;
    float nw = Luma(texelFetch(uTexture, clamp(at + ivec2(-1, 1), ivec2(0), last), 0).rgb);
    float ne = Luma(texelFetch(uTexture, clamp(at + ivec2(1, 1), ivec2(0), last), 0).rgb);
    float sw = Luma(texelFetch(uTexture, clamp(at + ivec2(-1, -1), ivec2(0), last), 0).rgb);
    float se = Luma(texelFetch(uTexture, clamp(at + ivec2(1, -1), ivec2(0), last), 0).rgb);
    float lc = Luma(c);
    float lo = min(lc, min(min(nw, ne), min(sw, se)));
    float hi = max(lc, max(max(nw, ne), max(sw, se)));
    // Along the edge: at right angles to the brightness gradient, stretched so that its smaller
    // part is a pixel (a nearly level edge is read further along), at most 4 pixels.
    vec2 along = vec2((sw + se) - (nw + ne), (ne + se) - (nw + sw));
    float damp = max((nw + ne + sw + se) * 0.03125, 1.0 / 128.0);
    along = clamp(along / (min(abs(along.x), abs(along.y)) + damp), -4.0, 4.0) * uTexel;
    vec3 blended = 0.5 * (texture(uTexture, vUv - along * (1.0 / 6.0)).rgb +
                          texture(uTexture, vUv + along * (1.0 / 6.0)).rgb);
    // Too little contrast to show a step: the pixel keeps its exact colour.
    fragColor = vec4(hi - lo < max(0.05, hi * 0.125) ? c : blended, 1.0);
}
#endif
