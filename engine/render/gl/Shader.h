// Shader programs from one source for both GL flavours: each file holds both stages, between
// `#ifdef VERTEX` and `#ifdef FRAGMENT`; the version line (330 core, or 300 es with precision
// statements) and the defines are put in front when it is compiled.
#pragma once

#include <string>
#include <vector>

#include "engine/render/gl/GlApi.h"
#include "engine/render/gl/GlContext.h"

namespace lootline {

// The text handed to the compiler for one stage.
std::string ShaderPreamble(GlFlavour flavour, const char* stage, const std::vector<std::string>& defines);

// Compiles and links; answers 0 and fills `error` (with the compiler's log) on failure.
GLuint BuildProgram(const std::string& source, GlFlavour flavour,
                    const std::vector<std::string>& defines, std::string* error);

// The program drawn when a shader fails: magenta, whatever the vertex layout (meshes with
// instance matrices when INSTANCED is defined, else positions already in world space).
const char* FallbackShaderSource();

}  // namespace lootline
