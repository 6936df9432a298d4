// What every draw of a camera's frame shares, set once a frame: the Frame block of lit.glsl and
// line.glsl (the renderer's FrameBlock lays it out the same way, as std140 does).
layout(std140) uniform Frame {
    mat4 uViewProjection;
    vec4 uLightDirection;  // xyz: the way the light travels; w: world y of the floor
    vec4 uLightColor;
    vec4 uAmbientSky;
    vec4 uAmbientEquator;
    vec4 uAmbientGround;
    vec4 uShadowColor;
    vec4 uCameraPosition;
};
