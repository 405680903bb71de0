#include "platform/win32/gl_loader.h"

#include <windows.h>

#include <cstdint>

namespace platform::win32 {

namespace gl {
#define BLOBS_GL_DEFINE(type, name) type name = nullptr;
BLOBS_GL_FUNCTIONS(BLOBS_GL_DEFINE)
#undef BLOBS_GL_DEFINE
}  // namespace gl

namespace {

const char* missing = "";

// wglGetProcAddress answers only for functions beyond GL 1.1; some drivers return small
// integers or -1 instead of null for a name they do not know.
PROC Resolve(HMODULE opengl32, const char* name) {
    PROC proc = wglGetProcAddress(name);
    const auto value = reinterpret_cast<std::intptr_t>(proc);
    if (value == 0 || value == 1 || value == 2 || value == 3 || value == -1) {
        proc = GetProcAddress(opengl32, name);
    }
    return proc;
}

}  // namespace

bool LoadGlFunctions() {
    missing = "";
    if (wglGetCurrentContext() == nullptr) {
        missing = "(no current context)";
        return false;
    }
    HMODULE opengl32 = GetModuleHandleW(L"opengl32.dll");
    if (opengl32 == nullptr) {
        missing = "opengl32.dll";
        return false;
    }
    // Resolve all first, so that a failure leaves the earlier pointers untouched.
    struct Resolved {
#define BLOBS_GL_FIELD(type, name) type name;
        BLOBS_GL_FUNCTIONS(BLOBS_GL_FIELD)
#undef BLOBS_GL_FIELD
    } r{};
#define BLOBS_GL_RESOLVE(type, name)                                                         \
    r.name = reinterpret_cast<type>(reinterpret_cast<void (*)()>(Resolve(opengl32, #name))); \
    if (r.name == nullptr) {                                                                 \
        missing = #name;                                                                     \
        return false;                                                                        \
    }
    BLOBS_GL_FUNCTIONS(BLOBS_GL_RESOLVE)
#undef BLOBS_GL_RESOLVE
#define BLOBS_GL_STORE(type, name) gl::name = r.name;
    BLOBS_GL_FUNCTIONS(BLOBS_GL_STORE)
#undef BLOBS_GL_STORE
    return true;
}

const char* MissingGlFunction() {
    return missing;
}

}  // namespace platform::win32
