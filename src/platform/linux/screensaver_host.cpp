#include "platform/screensaver_host.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "build_config.h"
#include "platform/linux/saver_signals.h"
#include "platform/linux/wayland/wayland_host.h"
#include "platform/program_path.h"
#include "platform/saver_command_line.h"

namespace platform {
namespace {

// Pointer travel (dx + dy) that a full-screen window still tolerates.
constexpr int kMoveTolerance = 4;

// Errors of foreign windows (a preview parent destroyed under us) must not end the process,
// as Xlib's default handler would. Errors on the host's own connection are recorded so that
// a request can be checked.
Display* g_trappedDisplay = nullptr;
volatile int g_lastError = 0;

int RecordXError(Display* display, XErrorEvent* event) {
    if (display == g_trappedDisplay) {
        g_lastError = event->error_code;
    }
    return 0;
}

// The connection to the X server is gone (server ended, or our client was killed): Xlib
// cannot go on, so the process ends at once with a defined code. Exit handlers are skipped:
// the render thread may still run and must not meet destructors.
int OnDisplayLost(Display*) {
    std::fflush(nullptr);
    _exit(kExitDisplayLost);
}

struct Host {
    Display* display = nullptr;
    SaverMode mode = SaverMode::Invalid;
    ::Window window = 0;     // the window the procedure gets
    ::Window watched = 0;    // the window whose end ends the saver (preview: the parent)
    bool ownWindow = false;  // the host made `window` and destroys it
    bool grabbed = false;
    bool quit = false;
    bool destroyDelivered = false;
    int startX = 0;
    int startY = 0;
    Cursor blankCursor = 0;
    Atom selection = None;  // full screen: the selection that names the running saver
    const ScreenSaverEntry* entry = nullptr;
    NativeWindow configurationOwner = 0;
};

Host g_host;
SaverOverrides g_overrides;

long Send(SaverMessage message, unsigned long wParam = 0, long lParam = 0) {
    return g_host.entry->screenSaverProc(g_host.window, message, wParam, lParam);
}

// Runs `request` and reports whether the server answered it without an error.
template <typename Request>
bool Checked(Request request) {
    XSync(g_host.display, False);
    g_lastError = 0;
    request();
    XSync(g_host.display, False);
    return g_lastError == 0;
}

bool WindowExists(::Window window, XWindowAttributes* attributes) {
    return Checked([&] { XGetWindowAttributes(g_host.display, window, attributes); });
}

// The name the program was started as, for messages and the usage text.
std::string InvokedName() {
    const char* name = program_invocation_short_name;
    return name != nullptr && *name != '\0' ? name : "Blobs.scr";
}

// The window given on the command line, when it names no window: one line saying so.
int NoSuchWindow(::Window window) {
    std::fprintf(stderr, "%s: no window 0x%lx on the X display\n", InvokedName().c_str(),
                 static_cast<unsigned long>(window));
    return kExitBadCommand;
}

// The window goes away: the loop is told to end first, then the procedure gets Destroy while
// the window still exists, then the window is destroyed.
void CloseSaverWindow() {
    g_host.quit = true;
    if (g_host.grabbed) {
        XUngrabKeyboard(g_host.display, CurrentTime);
        XUngrabPointer(g_host.display, CurrentTime);
        g_host.grabbed = false;
    }
    if (!g_host.destroyDelivered) {
        g_host.destroyDelivered = true;
        Send(SaverMessage::Destroy);
    }
    if (g_host.ownWindow) {
        Checked([] { XDestroyWindow(g_host.display, g_host.window); });
        g_host.ownWindow = false;
    }
}

Cursor MakeBlankCursor(::Window window) {
    static const char kEmpty[1] = {0};
    Pixmap pixmap = XCreateBitmapFromData(g_host.display, window, kEmpty, 1, 1);
    XColor black{};
    Cursor cursor = XCreatePixmapCursor(g_host.display, pixmap, pixmap, &black, &black, 0, 0);
    XFreePixmap(g_host.display, pixmap);
    return cursor;
}

// One attempt at each grab not yet held, answered by the server.
void TryGrabs(bool* keyboard, bool* pointer) {
    if (!*keyboard) {
        *keyboard = XGrabKeyboard(g_host.display, g_host.window, False, GrabModeAsync,
                                  GrabModeAsync, CurrentTime) == GrabSuccess;
    }
    if (!*pointer) {
        *pointer = XGrabPointer(g_host.display, g_host.window, False,
                                ButtonPressMask | PointerMotionMask, GrabModeAsync, GrabModeAsync,
                                None, g_host.blankCursor, CurrentTime) == GrabSuccess;
    }
}

// Keyboard and pointer go to the full-screen window alone. The window is mapped and grabbed
// while the server is grabbed, so no key is delivered elsewhere between the window showing
// and the grab. Another client may hold a grab for a moment (a menu being closed), so each
// grab is tried again for up to a second, with the server free.
void MapAndGrabInput() {
    Display* d = g_host.display;
    bool keyboard = false;
    bool pointer = false;
    XGrabServer(d);
    XMapRaised(d, g_host.window);
    TryGrabs(&keyboard, &pointer);
    XUngrabServer(d);
    XSync(d, False);
    for (int attempt = 1; attempt < 20 && !(keyboard && pointer); ++attempt) {
        usleep(50 * 1000);
        TryGrabs(&keyboard, &pointer);
    }
    if (!keyboard) {
        XSetInputFocus(d, g_host.window, RevertToParent, CurrentTime);
    }
    g_host.grabbed = keyboard || pointer;
}

std::string SelectionName(int screen) {
    return "_QORAVEX_BLOBS_SAVER_S" + std::to_string(screen);
}

// The full-screen window, not yet mapped: override-redirect, as large as the root window.
void CreateFullScreenWindow(::Window root, int screen) {
    Display* d = g_host.display;
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    // Black from the moment it is mapped, whatever the set-up achieves: a saver whose
    // animation and error screen both fail still blanks the screen. The server paints the
    // background only when the window is mapped or exposed, never over the frames.
    attributes.background_pixel = BlackPixel(d, screen);
    attributes.event_mask = KeyPressMask | ButtonPressMask | PointerMotionMask | ExposureMask |
                            StructureNotifyMask | FocusChangeMask | LeaveWindowMask;
    g_host.window = XCreateWindow(d, root, 0, 0, DisplayWidth(d, screen), DisplayHeight(d, screen),
                                  0, CopyFromParent, InputOutput, CopyFromParent,
                                  CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
    g_host.ownWindow = true;
    g_host.watched = g_host.window;
    XStoreName(d, g_host.window, "Blobs.scr");
}

// Full screen: one override-redirect window over the whole root window. A second start while
// one runs raises the first and ends without a window; an X selection names the owner.
int StartFullScreen() {
    Display* d = g_host.display;
    const int screen = DefaultScreen(d);
    const ::Window root = RootWindow(d, screen);
    const Atom selection = XInternAtom(d, SelectionName(screen).c_str(), False);
    g_host.selection = selection;

    auto raiseOwner = [&](::Window owner) {
        Checked([&] { XRaiseWindow(d, owner); });
        return kExitOk;
    };

    // Starts at the same moment: looking for an owner and taking the selection happen while
    // the server is grabbed, so no other start comes in between and exactly one of them owns
    // it. The grab lasts a few requests of this connection.
    XGrabServer(d);
    const ::Window running = XGetSelectionOwner(d, selection);
    if (running == None) {
        CreateFullScreenWindow(root, screen);
        XSetSelectionOwner(d, selection, g_host.window, CurrentTime);
    }
    XUngrabServer(d);
    XSync(d, False);
    if (running != None) {
        return raiseOwner(running);
    }
    // A program that takes the selection without the grab may still have come in between: the
    // owner runs, this start ends. (Should one take it later, SelectionClear ends this one.)
    if (::Window owner = XGetSelectionOwner(d, selection); owner != g_host.window) {
        XDestroyWindow(d, g_host.window);
        g_host.ownWindow = false;
        g_host.window = 0;
        return owner != None ? raiseOwner(owner) : kExitOk;
    }

    g_host.blankCursor = MakeBlankCursor(g_host.window);
    XDefineCursor(d, g_host.window, g_host.blankCursor);

    // The screen goes black and the window takes keyboard and pointer before the set-up, which
    // takes a noticeable time on a busy machine: a key typed meanwhile must not reach the
    // user's previous window (their terminal or editor). What arrives during the set-up waits
    // in the queue and ends the saver as soon as the loop runs. Nothing of the set-up shows:
    // the background is black and the first frames are blanked in any case.
    ::Window rootReturn, child;
    int winX, winY;
    unsigned int mask;
    XQueryPointer(d, root, &rootReturn, &child, &g_host.startX, &g_host.startY, &winX, &winY,
                  &mask);
    MapAndGrabInput();

    Send(SaverMessage::Create);
    return kExitOk;
}

// Preview: a child window filling the given window; it ends when that window goes away.
int StartPreview(::Window parent) {
    Display* d = g_host.display;
    XWindowAttributes parentAttributes{};
    if (!WindowExists(parent, &parentAttributes)) {
        return NoSuchWindow(parent);
    }
    // Learn when the parent goes; the child's own destruction comes with it. From here on a
    // window that is gone was there at the start: its owner ended it, and so the preview ends.
    if (!Checked([&] { XSelectInput(d, parent, StructureNotifyMask); })) {
        return kExitOk;
    }

    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(d, DefaultScreen(d));  // as the full screen
    attributes.event_mask = ExposureMask | StructureNotifyMask;
    bool created = Checked([&] {
        g_host.window = XCreateWindow(
            d, parent, 0, 0, parentAttributes.width > 0 ? parentAttributes.width : 1,
            parentAttributes.height > 0 ? parentAttributes.height : 1, 0, CopyFromParent,
            InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
    });
    if (!created) {
        return kExitOk;  // the parent went away in between
    }
    g_host.ownWindow = true;
    g_host.watched = parent;

    Send(SaverMessage::Create);
    if (g_host.quit) {
        return kExitOk;
    }
    XMapWindow(d, g_host.window);
    XSync(d, False);
    return kExitOk;
}

// XScreenSaver modes: the procedure draws straight into an existing window; input does not
// close it; SIGTERM or the window's end does.
int StartDirect(::Window target) {
    Display* d = g_host.display;
    if (target == 0) {
        target = DefaultRootWindow(d);
    }
    XWindowAttributes attributes{};
    if (!WindowExists(target, &attributes)) {
        return NoSuchWindow(target);
    }
    if (!Checked([&] { XSelectInput(d, target, StructureNotifyMask | ExposureMask); })) {
        return kExitOk;  // gone since the check: its owner ended it
    }
    g_host.window = target;
    g_host.watched = target;
    // The window shows whatever was drawn in it last (another saver's frame, the desktop):
    // black from the start, so a set-up whose animation and error screen both fail (a damaged
    // archive) still blanks it, as the other modes' own windows are.
    DefScreenSaverProc(target, SaverMessage::EraseBackground, 0, 0);
    XSync(d, False);
    Send(SaverMessage::Create);
    return kExitOk;
}

void Dispatch(const XEvent& event) {
    switch (event.type) {
        case Expose:
            if (event.xexpose.window == g_host.window && event.xexpose.count == 0) {
                if (Send(SaverMessage::EraseBackground) == 0) {
                    DefScreenSaverProc(g_host.window, SaverMessage::EraseBackground, 0, 0);
                }
                Send(SaverMessage::Paint);
            }
            break;
        case DestroyNotify:
            if (event.xdestroywindow.window == g_host.watched ||
                event.xdestroywindow.window == g_host.window) {
                g_host.ownWindow = false;  // already gone
                CloseSaverWindow();
            }
            break;
        case KeyPress:
            Send(SaverMessage::KeyDown, event.xkey.keycode, 0);
            break;
        case ButtonPress:
            Send(SaverMessage::ButtonDown, event.xbutton.button, 0);
            break;
        case MotionNotify:
            Send(SaverMessage::MouseMove, static_cast<unsigned long>(event.xmotion.x_root),
                 event.xmotion.y_root);
            break;
        case SelectionClear:
            // Another full-screen start owns the selection now: exactly one saver runs.
            if (event.xselectionclear.window == g_host.window &&
                event.xselectionclear.selection == g_host.selection) {
                CloseSaverWindow();
            }
            break;
        case FocusOut:
            if (event.xfocus.window == g_host.window && event.xfocus.mode == NotifyUngrab) {
                Send(SaverMessage::FocusLost);
            }
            break;
        case LeaveNotify:
            if (event.xcrossing.window == g_host.window && event.xcrossing.mode == NotifyUngrab) {
                Send(SaverMessage::FocusLost);
            }
            break;
        default:
            break;
    }
}

void RunLoop() {
    Display* d = g_host.display;
    pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {TerminationSignalFd(), POLLIN, 0}};
    SetMessageLoopRunning();
    while (!g_host.quit) {
        while (!g_host.quit && XPending(d) > 0) {
            XEvent event;
            XNextEvent(d, &event);
            Dispatch(event);
        }
        if (g_host.quit) {
            break;
        }
        if (poll(fds, 2, -1) < 0 && errno != EINTR) {
            break;
        }
        if (fds[1].revents & POLLIN) {
            DrainTerminationSignals();
            CloseSaverWindow();
        }
    }
}

}  // namespace

long DefScreenSaverProc(NativeWindow window, SaverMessage message, unsigned long wParam,
                        long lParam) {
    if (wayland::HostRunning()) {
        return wayland::DefProc(window, message, wParam, lParam);
    }
    if (g_host.display == nullptr || window != g_host.window) {
        return 0;
    }
    const bool fullScreen = g_host.mode == SaverMode::FullScreen;
    switch (message) {
        case SaverMessage::KeyDown:
        case SaverMessage::ButtonDown:
        case SaverMessage::FocusLost:
            if (fullScreen) {
                CloseSaverWindow();
            }
            break;
        case SaverMessage::MouseMove: {
            const long dx = static_cast<long>(wParam) - g_host.startX;
            const long dy = lParam - g_host.startY;
            if (fullScreen && (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy) > kMoveTolerance) {
                CloseSaverWindow();
            }
            break;
        }
        case SaverMessage::EraseBackground: {
            GC gc = XCreateGC(g_host.display, window, 0, nullptr);
            XSetForeground(g_host.display, gc,
                           BlackPixel(g_host.display, DefaultScreen(g_host.display)));
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(g_host.display, window, &attributes)) {
                XFillRectangle(g_host.display, window, gc, 0, 0, attributes.width,
                               attributes.height);
            }
            XFreeGC(g_host.display, gc);
            return 1;
        }
        default:
            break;
    }
    return 0;
}

NativeWindow ConfigurationOwnerWindow() {
    return g_host.configurationOwner;
}

void PostQuitMessage() {
    g_host.quit = true;
    wayland::PostQuit();
}

int RunScreenSaver(const std::vector<std::string>& args, const ScreenSaverEntry& entry) {
    // Before any other Xlib call of the process: the render thread, the error screen and the
    // dialog talk to X on connections of their own.
    XInitThreads();

    const SaverCommand command = ParseSaverCommandLine(args, std::getenv("XSCREENSAVER_WINDOW"));
    g_host.mode = command.mode;
    g_host.entry = &entry;
    g_overrides = command.overrides;

    switch (command.mode) {
        case SaverMode::Help:
            std::fputs(SaverUsage(InvokedName()).c_str(), stdout);
            return kExitOk;
        case SaverMode::Version:
            std::printf("%s %s\n", InvokedName().c_str(), BLOBS_VERSION);
            return kExitOk;
        case SaverMode::Invalid:
            std::fprintf(stderr, "%s: %s\n%s", InvokedName().c_str(), command.error.c_str(),
                         SaverUsage(InvokedName()).c_str());
            return kExitBadCommand;
        case SaverMode::Configuration: {
            g_host.configurationOwner = command.window;
            static const std::string instance = ProgramFolder();
            entry.registerDialogClasses(instance.c_str());
            return kExitOk;
        }
        default:
            break;
    }

    // The full screen on a Wayland compositor with layer-shell, unless X11 is asked for;
    // without one (GNOME, no compositor) the X11 host runs, through XWayland under Wayland.
    const char* waylandDisplay = std::getenv("WAYLAND_DISPLAY");
    if (command.mode == SaverMode::FullScreen && command.host != DisplayHost::X11 &&
        (command.host == DisplayHost::Wayland ||
         (waylandDisplay != nullptr && *waylandDisplay != '\0'))) {
        int code = kExitOk;
        if (wayland::RunFullScreen(entry, &code)) {
            EndBySignalIfOneArrived();
            return code;
        }
        if (command.host == DisplayHost::Wayland) {
            std::fprintf(stderr, "%s: no Wayland compositor with the layer-shell protocol\n",
                         InvokedName().c_str());
            return kExitNoDisplay;
        }
    }

    g_host.display = XOpenDisplay(nullptr);
    if (g_host.display == nullptr) {
        std::fprintf(stderr, "%s: cannot open the X display\n", InvokedName().c_str());
        return kExitNoDisplay;
    }
    g_trappedDisplay = g_host.display;
    XSetErrorHandler(RecordXError);
    XSetIOErrorHandler(OnDisplayLost);
    InstallTerminationHandler();

    int result = kExitOk;
    switch (command.mode) {
        case SaverMode::FullScreen:
            result = StartFullScreen();
            break;
        case SaverMode::Preview:
            result = StartPreview(command.window);
            break;
        default:
            result = StartDirect(command.window);
            break;
    }
    if (result == kExitOk && g_host.window != 0 && !g_host.quit) {
        RunLoop();
    }
    if (g_host.blankCursor != 0) {
        XFreeCursor(g_host.display, g_host.blankCursor);
    }
    XCloseDisplay(g_host.display);
    g_host.display = nullptr;
    EndBySignalIfOneArrived();
    return result;
}

const SaverOverrides& CommandLineOverrides() {
    return g_overrides;
}

}  // namespace platform
