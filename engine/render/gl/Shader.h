// Shader programs from one source for both GL flavours: each file holds both stages, between
// `#ifdef VERTEX` and `#ifdef FRAGMENT`; the version line (330 core, or 300 es with precision
// statements) and the defines are put in front when it is compiled.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Problem.h"
#include "engine/render/gl/GlApi.h"
#include "engine/render/gl/GlContext.h"

namespace lootline {

// The text handed to the compiler for one stage.
std::string ShaderPreamble(GlFlavour flavour, const char* stage, const std::vector<std::string>& defines);

// Compiles and links; answers the program, or a Problem whose `expected` is the compiler's or
// linker's log after the stage ("fragment stage: 0:12(3): error: ...", "link: ...").
Result<GLuint> BuildProgram(const std::string& source, GlFlavour flavour, const std::vector<std::string>& defines);

// The program drawn when a shader fails: magenta, whatever the vertex layout (meshes with
// instance matrices when INSTANCED is defined, else positions already in world space).
const char* FallbackShaderSource();

}  // namespace lootline
