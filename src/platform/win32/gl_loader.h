#pragma once

// OpenGL 3.3 core for the Windows build: the types and constants of <GL/glcorearb.h> and one
// function pointer for every GL function the graphics layer calls, under the function's own
// name (a pointer in platform::win32::gl, brought to the global scope, so glClear(...) reads as
// it does with a GL header). LoadGlFunctions fills them while a 3.3 context is
// current. Including this header does not include <windows.h>.

// glcorearb.h includes <windows.h> only to learn APIENTRY; on x86-64 the calling convention is
// the one Windows uses anyway.
#ifndef APIENTRY
#define APIENTRY __stdcall
#define BLOBS_GL_LOADER_APIENTRY
#endif
#include <GL/glcorearb.h>
#ifdef BLOBS_GL_LOADER_APIENTRY
#undef APIENTRY
#undef BLOBS_GL_LOADER_APIENTRY
#endif

// Every entry point, as X(pointer type, name).
#define BLOBS_GL_FUNCTIONS(X)                                        \
    X(PFNGLACTIVETEXTUREPROC, glActiveTexture)                       \
    X(PFNGLATTACHSHADERPROC, glAttachShader)                         \
    X(PFNGLBINDBUFFERPROC, glBindBuffer)                             \
    X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)                   \
    X(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer)                 \
    X(PFNGLBINDSAMPLERPROC, glBindSampler)                           \
    X(PFNGLBINDTEXTUREPROC, glBindTexture)                           \
    X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray)                   \
    X(PFNGLBLENDEQUATIONPROC, glBlendEquation)                       \
    X(PFNGLBLENDEQUATIONSEPARATEPROC, glBlendEquationSeparate)       \
    X(PFNGLBLENDFUNCPROC, glBlendFunc)                               \
    X(PFNGLBLENDFUNCSEPARATEPROC, glBlendFuncSeparate)               \
    X(PFNGLBLITFRAMEBUFFERPROC, glBlitFramebuffer)                   \
    X(PFNGLBUFFERDATAPROC, glBufferData)                             \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus)     \
    X(PFNGLCLEARPROC, glClear)                                       \
    X(PFNGLCLEARCOLORPROC, glClearColor)                             \
    X(PFNGLCLEARDEPTHPROC, glClearDepth)                             \
    X(PFNGLCLEARSTENCILPROC, glClearStencil)                         \
    X(PFNGLCLIENTWAITSYNCPROC, glClientWaitSync)                     \
    X(PFNGLCOLORMASKPROC, glColorMask)                               \
    X(PFNGLCOMPILESHADERPROC, glCompileShader)                       \
    X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                       \
    X(PFNGLCREATESHADERPROC, glCreateShader)                         \
    X(PFNGLCULLFACEPROC, glCullFace)                                 \
    X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)                       \
    X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)             \
    X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)                       \
    X(PFNGLDELETERENDERBUFFERSPROC, glDeleteRenderbuffers)           \
    X(PFNGLDELETESAMPLERSPROC, glDeleteSamplers)                     \
    X(PFNGLDELETESHADERPROC, glDeleteShader)                         \
    X(PFNGLDELETESYNCPROC, glDeleteSync)                             \
    X(PFNGLDELETETEXTURESPROC, glDeleteTextures)                     \
    X(PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays)             \
    X(PFNGLDEPTHFUNCPROC, glDepthFunc)                               \
    X(PFNGLDEPTHMASKPROC, glDepthMask)                               \
    X(PFNGLDETACHSHADERPROC, glDetachShader)                         \
    X(PFNGLDISABLEPROC, glDisable)                                   \
    X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, glDisableVertexAttribArray) \
    X(PFNGLDRAWARRAYSPROC, glDrawArrays)                             \
    X(PFNGLDRAWBUFFERPROC, glDrawBuffer)                             \
    X(PFNGLDRAWBUFFERSPROC, glDrawBuffers)                           \
    X(PFNGLENABLEPROC, glEnable)                                     \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray)   \
    X(PFNGLFENCESYNCPROC, glFenceSync)                               \
    X(PFNGLFINISHPROC, glFinish)                                     \
    X(PFNGLFLUSHPROC, glFlush)                                       \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, glFramebufferRenderbuffer)   \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D)         \
    X(PFNGLFRONTFACEPROC, glFrontFace)                               \
    X(PFNGLGENBUFFERSPROC, glGenBuffers)                             \
    X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)                   \
    X(PFNGLGENRENDERBUFFERSPROC, glGenRenderbuffers)                 \
    X(PFNGLGENSAMPLERSPROC, glGenSamplers)                           \
    X(PFNGLGENTEXTURESPROC, glGenTextures)                           \
    X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays)                   \
    X(PFNGLGETERRORPROC, glGetError)                                 \
    X(PFNGLGETFLOATVPROC, glGetFloatv)                               \
    X(PFNGLGETINTEGERVPROC, glGetIntegerv)                           \
    X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog)               \
    X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                         \
    X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog)                 \
    X(PFNGLGETSHADERIVPROC, glGetShaderiv)                           \
    X(PFNGLGETSTRINGPROC, glGetString)                               \
    X(PFNGLGETSTRINGIPROC, glGetStringi)                             \
    X(PFNGLGETTEXIMAGEPROC, glGetTexImage)                           \
    X(PFNGLGETTEXLEVELPARAMETERIVPROC, glGetTexLevelParameteriv)     \
    X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)             \
    X(PFNGLISENABLEDPROC, glIsEnabled)                               \
    X(PFNGLLINKPROGRAMPROC, glLinkProgram)                           \
    X(PFNGLMAPBUFFERRANGEPROC, glMapBufferRange)                     \
    X(PFNGLPIXELSTOREIPROC, glPixelStorei)                           \
    X(PFNGLPOLYGONOFFSETPROC, glPolygonOffset)                       \
    X(PFNGLREADBUFFERPROC, glReadBuffer)                             \
    X(PFNGLREADPIXELSPROC, glReadPixels)                             \
    X(PFNGLRENDERBUFFERSTORAGEPROC, glRenderbufferStorage)           \
    X(PFNGLSAMPLERPARAMETERIPROC, glSamplerParameteri)               \
    X(PFNGLSCISSORPROC, glScissor)                                   \
    X(PFNGLSHADERSOURCEPROC, glShaderSource)                         \
    X(PFNGLSTENCILFUNCPROC, glStencilFunc)                           \
    X(PFNGLSTENCILMASKPROC, glStencilMask)                           \
    X(PFNGLSTENCILOPPROC, glStencilOp)                               \
    X(PFNGLTEXIMAGE2DPROC, glTexImage2D)                             \
    X(PFNGLTEXPARAMETERFPROC, glTexParameterf)                       \
    X(PFNGLTEXPARAMETERIPROC, glTexParameteri)                       \
    X(PFNGLTEXSUBIMAGE2DPROC, glTexSubImage2D)                       \
    X(PFNGLUNIFORM1FPROC, glUniform1f)                               \
    X(PFNGLUNIFORM1IPROC, glUniform1i)                               \
    X(PFNGLUNIFORM4FPROC, glUniform4f)                               \
    X(PFNGLUNIFORM4FVPROC, glUniform4fv)                             \
    X(PFNGLUNIFORMMATRIX4FVPROC, glUniformMatrix4fv)                 \
    X(PFNGLUNMAPBUFFERPROC, glUnmapBuffer)                           \
    X(PFNGLUSEPROGRAMPROC, glUseProgram)                             \
    X(PFNGLVERTEXATTRIB4FPROC, glVertexAttrib4f)                     \
    X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)           \
    X(PFNGLVIEWPORTPROC, glViewport)

namespace platform::win32 {

namespace gl {
#define BLOBS_GL_DECLARE(type, name) extern type name;
BLOBS_GL_FUNCTIONS(BLOBS_GL_DECLARE)
#undef BLOBS_GL_DECLARE
}  // namespace gl

// Resolves every entry point for the context current on this thread: wglGetProcAddress first,
// then opengl32.dll's own exports (which is where GL 1.1 functions live). False, with nothing
// changed, when a context is not current or any function is missing. Call again for each new
// context; the pointers stay valid for contexts of the same driver.
bool LoadGlFunctions();

// The name of the first function that was missing in the last failed LoadGlFunctions, or empty.
const char* MissingGlFunction();

}  // namespace platform::win32

#define BLOBS_GL_ALIAS(type, name) using platform::win32::gl::name;
BLOBS_GL_FUNCTIONS(BLOBS_GL_ALIAS)
#undef BLOBS_GL_ALIAS
