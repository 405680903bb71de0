#include "platform/win32/gdiplus_session.h"

#include <windows.h>
// windows.h first: GDI+ needs its types.
#include <gdiplus.h>

#include <mutex>

namespace platform::win32 {

bool GdiplusSession::Start() {
    static std::once_flag once;
    static bool started = false;
    std::call_once(once, [] {
        Gdiplus::GdiplusStartupInput input;  // version 1, no debug callback
        ULONG_PTR token = 0;
        started = Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
    });
    return started;
}

}  // namespace platform::win32
