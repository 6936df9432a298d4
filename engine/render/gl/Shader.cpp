/*
 * Builds a GL program by compiling one source text twice, each time behind a preamble that selects
 * the stage, and then linking the two shaders. Errors come back as a Problem, and a failed step
 * deletes the GL objects made so far, so the caller owns nothing but a returned program. A GL
 * context must be current on the calling thread.
 */
#include "engine/render/gl/Shader.h"

namespace lootline {

std::string ShaderPreamble(GlFlavour flavour, const char* stage, const std::vector<std::string>& defines) {
    // GLSL wants the version line before any other statement, so the shader source must not carry
    // its own. ES gives fragment shaders no default float precision, hence the extra statements.
    std::string s = flavour == GlFlavour::Es30
                        ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                        : "#version 330 core\n";
    s += std::string("#define ") + stage + "\n";
    for (const std::string& d : defines) s += "#define " + d + "\n";
    // Restarts line numbering, so the lines named in the compiler's log count from the start of
    // the source and not from the preamble.
    s += "#line 1\n";
    return s;
}

namespace {

Result<GLuint> Compile(GLenum stage, const std::string& text) {
    const GLuint shader = glCreateShader(stage);
    const char* src = text.c_str();
    glShaderSource(shader, 1, &src, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // GL's length includes the closing null and is 0 when there is no log. One byte is the
    // minimum, and the nulls and newlines at the end are trimmed afterwards.
    std::string log(static_cast<size_t>(length > 1 ? length : 1), '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
    glDeleteShader(shader);
    return Problem{"", "", std::string(stage == GL_VERTEX_SHADER ? "vertex" : "fragment") + " stage: " + log};
}

}  // namespace

Result<GLuint> BuildProgram(const std::string& source, GlFlavour flavour, const std::vector<std::string>& defines) {
    const Result<GLuint> vs = Compile(GL_VERTEX_SHADER, ShaderPreamble(flavour, "VERTEX", defines) + source);
    if (!vs) return vs.Error();
    const Result<GLuint> fs = Compile(GL_FRAGMENT_SHADER, ShaderPreamble(flavour, "FRAGMENT", defines) + source);
    if (!fs) {
        glDeleteShader(*vs);
        return fs.Error();
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, *vs);
    glAttachShader(program, *fs);
    glLinkProgram(program);
    // Deleting an attached shader only marks it; GL frees it once the program goes. Doing this
    // before the link check covers both outcomes.
    glDeleteShader(*vs);
    glDeleteShader(*fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok == GL_TRUE) return program;
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<size_t>(length > 1 ? length : 1), '\0');
    glGetProgramInfoLog(program, length, nullptr, log.data());
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
    glDeleteProgram(program);
    return Problem{"", "", "link: " + log};
}

// Holds both stages like any other source, so it goes through BuildProgram too. With INSTANCED,
// the attributes at locations 4 to 7 are the four columns of the model matrix.
const char* FallbackShaderSource() {
    return R"(
#ifdef VERTEX
layout(location = 0) in vec3 aPosition;
#ifdef INSTANCED
layout(location = 4) in vec4 aModel0;
layout(location = 5) in vec4 aModel1;
layout(location = 6) in vec4 aModel2;
layout(location = 7) in vec4 aModel3;
#endif
uniform mat4 uViewProjection;
void main() {
#ifdef INSTANCED
    gl_Position = uViewProjection * mat4(aModel0, aModel1, aModel2, aModel3) * vec4(aPosition, 1.0);
#else
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
#endif
}
#endif
#ifdef FRAGMENT
out vec4 fragColor;
void main() { fragColor = vec4(1.0, 0.0, 1.0, 1.0); }
#endif
)";
}

}  // namespace lootline
