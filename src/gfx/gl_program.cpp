// Compiling and linking GL programs.

#include <algorithm>
#include <string>

#include "gfx/gl_internal.h"

namespace gfx {
namespace device_internal {

namespace {
// On success the caller owns the shader name and must delete it. On failure *shader is 0 and the
// log is appended to `errors` behind the name of its stage.
bool CompileShader(GLenum type, const char* source, GLuint* shader, std::string* errors) {
    *shader = glCreateShader(type);
    glShaderSource(*shader, 1, &source, nullptr);
    glCompileShader(*shader);
    GLint ok = 0;
    glGetShaderiv(*shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        if (errors) {
            GLint length = 0;
            glGetShaderiv(*shader, GL_INFO_LOG_LENGTH, &length);
            // GL's length counts the terminating zero and is 0 when there is no log, so at least
            // one byte is kept. Appending through c_str() then stops at the terminator.
            std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
            glGetShaderInfoLog(*shader, length, nullptr, log.data());
            *errors += (type == GL_VERTEX_SHADER ? "vertex stage: " : "fragment stage: ");
            *errors += log.c_str();
        }
        glDeleteShader(*shader);
        *shader = 0;
        return false;
    }
    return true;
}
}  // namespace

bool BuildProgram(const char* vertexSource, const char* fragmentSource, GLuint* program,
                  std::string* errors) {
    *program = 0;
    GLuint vs = 0, fs = 0;
    if (!CompileShader(GL_VERTEX_SHADER, vertexSource, &vs, errors)) {
        return false;
    }
    if (!CompileShader(GL_FRAGMENT_SHADER, fragmentSource, &fs, errors)) {
        // The vertex shader has already compiled, so it must be deleted here or its name would
        // leak.
        glDeleteShader(vs);
        return false;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // The linked program keeps its own executable. Detaching first lets the deletes free the
    // shaders at once instead of when the program goes.
    glDetachShader(p, vs);
    glDetachShader(p, fs);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        if (errors) {
            GLint length = 0;
            glGetProgramiv(p, GL_INFO_LOG_LENGTH, &length);
            std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
            glGetProgramInfoLog(p, length, nullptr, log.data());
            *errors += "link: ";
            *errors += log.c_str();
        }
        glDeleteProgram(p);
        return false;
    }
    *program = p;
    return true;
}

}  // namespace device_internal
}  // namespace gfx
