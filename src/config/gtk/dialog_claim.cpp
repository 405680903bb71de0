#include "config/gtk/dialog_claim.h"

#include <X11/Xatom.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace config {

std::string DialogClaimName(const std::string& settingsPath) {
    std::string path = settingsPath;
    // The folder resolved when the file does not exist yet: the file's name stays.
    std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), std::free);
    if (real == nullptr) {
        const size_t slash = path.rfind('/');
        const std::string folder =
            slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
        std::unique_ptr<char, decltype(&std::free)> realFolder(realpath(folder.c_str(), nullptr),
                                                               std::free);
        if (realFolder != nullptr) {
            path = std::string(realFolder.get()) + "/" +
                   (slash == std::string::npos ? path : path.substr(slash + 1));
        }
    } else {
        path = real.get();
    }
    // FNV-1a: a name of fixed length whatever the path holds.
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : path) {
        hash = (hash ^ c) * 1099511628211ull;
    }
    char name[64];
    std::snprintf(name, sizeof name, "_QORAVEX_BLOBS_SETTINGS_%016llx",
                  static_cast<unsigned long long>(hash));
    return name;
}

namespace {

void Raise(Display* display, Window window) {
    // A window manager activates (and restores) a window it is asked to by this message;
    // without one, the raise alone brings it up.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // from a pager: the user's own wish
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XMapRaised(display, window);
    // A round trip, not a flush: this process ends right after, and a busy server that finds
    // the connection closed may drop requests it has not read yet (the raise was lost so).
    XSync(display, False);
}

}  // namespace

bool ClaimOrRaise(Display* display, Window dialog, const std::string& settingsPath) {
    const Atom claim = XInternAtom(display, DialogClaimName(settingsPath).c_str(), False);
    // Looked at and taken in one step: of two dialogs started together, one gets the claim.
    XGrabServer(display);
    const Window owner = XGetSelectionOwner(display, claim);
    if (owner == None) {
        XSetSelectionOwner(display, claim, dialog, CurrentTime);
    }
    XUngrabServer(display);
    XFlush(display);
    if (owner == None) {
        return true;
    }
    Raise(display, owner);
    return false;
}

}  // namespace config
