/*
 * Counts the users of each EGL display under one mutex, so that initializing, terminating and
 * counting cannot interleave; each successful InitializeEgl needs one TerminateEgl.
 */
#include "platform/linux/egl_display_users.h"

#include <map>
#include <mutex>

namespace gfx {
namespace {

std::mutex eglUsersMutex;
std::map<EGLDisplay, int> eglUsers;

}  // namespace

bool InitializeEgl(EGLDisplay display) {
    std::lock_guard<std::mutex> lock(eglUsersMutex);
    int& users = eglUsers[display];
    if (users == 0 && !eglInitialize(display, nullptr, nullptr)) {
        // The lookup above inserted a zero count, which must not stay behind for a display that
        // failed.
        eglUsers.erase(display);
        return false;
    }
    ++users;
    return true;
}

void TerminateEgl(EGLDisplay display) {
    std::lock_guard<std::mutex> lock(eglUsersMutex);
    auto found = eglUsers.find(display);
    if (found == eglUsers.end()) {
        return;
    }
    if (--found->second == 0) {
        eglTerminate(display);
        eglUsers.erase(found);
    }
}

}  // namespace gfx
