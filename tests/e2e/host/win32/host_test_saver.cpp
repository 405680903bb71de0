// A screen saver for the host's end-to-end tests: it draws one colour (0x20, 0xC0, 0x60) with
// the WGL surface on a render thread, as Blobs.scr does. Environment:
//   BLOBS_HOST_LOG       a file that gets one line per event: "create W H", "destroy",
//                        "frames N" (frames shown), "configure", "exit N"
//   BLOBS_READBACK_FILE  after some frames the centre pixel of the frame is read back and
//                        written there as "W H R G B" (a GL child window's frames do not reach
//                        the X screen under Wine, so the tests read them this way)
//   BLOBS_HOST_SETUP_MS  Create takes this long before it makes the surface, as a set-up on a
//                        busy machine does
//   BLOBS_HOST_TEARDOWN_GATE  Destroy waits, after the render thread has ended, until this
//                        file exists
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/screensaver_host.h"
#include "platform/win32/gl_loader.h"
#include "platform/win32/wgl_surface.h"

namespace {

using platform::SaverMessage;

std::unique_ptr<platform::win32::WglSurface> surface;
std::thread renderThread;
std::atomic<bool> stopRendering{false};
int framesShown = 0;
int width = 0;
int height = 0;

void Log(const std::string& line) {
    if (const char* path = std::getenv("BLOBS_HOST_LOG")) {
        if (FILE* f = std::fopen(path, "ab")) {
            std::fprintf(f, "%s\n", line.c_str());
            std::fclose(f);
        }
    }
}

void WriteReadBack(const unsigned char* rgba) {
    const char* path = std::getenv("BLOBS_READBACK_FILE");
    if (path == nullptr) {
        return;
    }
    const std::string temp = std::string(path) + ".part";
    if (FILE* f = std::fopen(temp.c_str(), "wb")) {
        std::fprintf(f, "%d %d %d %d %d\n", width, height, rgba[0], rgba[1], rgba[2]);
        std::fclose(f);
        MoveFileExA(temp.c_str(), path, MOVEFILE_REPLACE_EXISTING);
    }
}

// Sleeps for the milliseconds the environment variable `name` gives (none when unset).
void Pause(const char* name) {
    if (const char* value = std::getenv(name)) {
        Sleep(static_cast<DWORD>(std::strtoul(value, nullptr, 10)));
    }
}

void Render() {
    if (!surface->MakeCurrent()) {
        return;
    }
    for (int frame = 0; !stopRendering; ++frame) {
        glViewport(0, 0, width, height);
        glClearColor(0x20 / 255.0f, 0xC0 / 255.0f, 0x60 / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        if (frame == 10) {
            unsigned char pixel[4] = {};
            glReadBuffer(GL_BACK);
            glReadPixels(width / 2, height / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
            WriteReadBack(pixel);
        }
        surface->Present();
        ++framesShown;
    }
    surface->ReleaseCurrent();
}

long Proc(platform::NativeWindow window, SaverMessage message, unsigned long wParam, long lParam) {
    switch (message) {
        case SaverMessage::Create: {
            RECT area{};
            GetClientRect(reinterpret_cast<HWND>(window), &area);
            width = area.right;
            height = area.bottom;
            Log("create " + std::to_string(width) + " " + std::to_string(height));
            Pause("BLOBS_HOST_SETUP_MS");
            surface = platform::win32::WglSurface::Create(window, 0, 0);
            if (surface) {
                surface->ReleaseCurrent();
                renderThread = std::thread(Render);
            }
            return 0;
        }
        case SaverMessage::Destroy:
            stopRendering = true;
            if (renderThread.joinable()) {
                renderThread.join();
            }
            if (const char* gate = std::getenv("BLOBS_HOST_TEARDOWN_GATE")) {
                while (GetFileAttributesA(gate) == INVALID_FILE_ATTRIBUTES) {
                    Sleep(20);
                }
            }
            if (surface) {
                surface->MakeCurrent();
                surface.reset();
            }
            Log("destroy");
            Log("frames " + std::to_string(framesShown));
            return 0;
        case SaverMessage::EraseBackground:
            return 1;
        default:
            return platform::DefScreenSaverProc(window, message, wParam, lParam);
    }
}

bool Configure(const char*) {
    Log("configure");
    return true;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
    const std::wstring wide(commandLine);
    std::vector<std::string> args;
    if (!wide.empty()) {
        args.emplace_back(wide.begin(), wide.end());  // the tests pass ASCII only
    }
    platform::ScreenSaverEntry entry;
    entry.screenSaverProc = Proc;
    entry.registerDialogClasses = Configure;
    const int code = platform::RunScreenSaver(args, entry);
    Log("exit " + std::to_string(code));
    return code;
}
