// The GL entry points, from one header on every platform. The renderer only calls what OpenGL
// ES 3.0 / WebGL 2 also has, so the same code draws on a desktop GL 3.3 core context and on the
// web.
#pragma once

#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#else
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>
#endif
