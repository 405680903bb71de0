#include "config/gtk/dialog_claim.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>

#include <chrono>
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

// True when a window manager that activates windows on request runs on the display: the
// root names a check window that names itself (so the manager is alive), and the manager
// lists _NET_ACTIVE_WINDOW among what it supports.
bool ManagerActivatesWindows(Display* display) {
    const Window root = DefaultRootWindow(display);
    const auto windowProperty = [display](Window window, Atom name) -> Window {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        Window value = None;
        if (XGetWindowProperty(display, window, name, 0, 1, False, XA_WINDOW, &type, &format,
                               &count, &after, &data) == Success &&
            type == XA_WINDOW && format == 32 && count == 1) {
            value = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
        }
        if (data != nullptr) {
            XFree(data);
        }
        return value;
    };
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    const Window manager = windowProperty(root, check);
    if (manager == None || windowProperty(manager, check) != manager) {
        return false;  // none, or one that ended and left its root property behind
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool activates = false;
    if (XGetWindowProperty(display, root, XInternAtom(display, "_NET_SUPPORTED", False), 0, 4096,
                           False, XA_ATOM, &type, &format, &count, &after, &data) == Success &&
        type == XA_ATOM && format == 32) {
        const Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
        const auto* atoms = reinterpret_cast<unsigned long*>(data);
        for (unsigned long i = 0; i < count && !activates; ++i) {
            activates = atoms[i] == active;
        }
    }
    if (data != nullptr) {
        XFree(data);
    }
    return activates;
}

// The window that should get the keys when `dialog` comes back without a window manager: its
// topmost shown transient (a message or the file chooser it waits on), else the dialog. Those
// are raised above the dialog in their stacking order, as a manager would keep them.
Window RaiseTransientsOf(Display* display, Window dialog) {
    Window root = None, parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    Window top = dialog;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) {
        return top;
    }
    for (unsigned int i = 0; i < count; ++i) {  // bottom to top
        Window owner = None;
        XWindowAttributes attributes;
        if (XGetTransientForHint(display, children[i], &owner) != 0 && owner == dialog &&
            XGetWindowAttributes(display, children[i], &attributes) != 0 &&
            attributes.map_state == IsViewable) {
            XRaiseWindow(display, children[i]);
            top = children[i];
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return top;
}

// The window may go at any moment (its dialog closing): a request on it then fails, which
// must not end this process the way Xlib's (or GDK's) own handler would.
int IgnoreError(Display*, XErrorEvent*) {
    return 0;
}

void Raise(Display* display, Window window) {
    XSync(display, False);  // earlier errors still go to the program's own handler
    int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler(IgnoreError);
    if (ManagerActivatesWindows(display)) {
        // The manager activates (restores, raises and focuses) a window it is asked to by this
        // message; from a pager: the user's own wish, which focus-stealing guards let through.
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2;
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, DefaultRootWindow(display), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XMapRaised(display, window);
    } else {
        // Nobody else gives the raised dialog the keys: it takes them itself, or the window it
        // waits on does.
        XMapRaised(display, window);
        XSetInputFocus(display, RaiseTransientsOf(display, window), RevertToParent, CurrentTime);
    }
    // A round trip, not a flush: this process may end right after, and a busy server that finds
    // the connection closed may drop requests it has not read yet (the raise was lost so).
    XSync(display, False);
    XSetErrorHandler(previous);
}

}  // namespace

namespace {

// The target of the question "do you stay?" sent to the holder as a selection request.
Atom QueryTarget(Display* display) {
    return XInternAtom(display, "_QORAVEX_BLOBS_DIALOG_STAYS", False);
}

struct AwaitedAnswer {
    Window dialog;
    Atom claim;
    int fixesEvent;  // the XFixes selection event's type, or -1
};

// The holder's answer to `dialog`, or a change of the claim's owner.
Bool IsAnswerOrOwnerChange(Display*, XEvent* event, XPointer awaited) {
    const auto* a = reinterpret_cast<const AwaitedAnswer*>(awaited);
    if (event->type == SelectionNotify) {
        return event->xselection.requestor == a->dialog && event->xselection.selection == a->claim;
    }
    if (a->fixesEvent >= 0 && event->type == a->fixesEvent) {
        const auto* change = reinterpret_cast<const XFixesSelectionNotifyEvent*>(event);
        return change->window == a->dialog && change->selection == a->claim;
    }
    return False;
}

}  // namespace

bool ClaimOrRaise(Display* display, Window dialog, const std::string& settingsPath) {
    const Atom claim = XInternAtom(display, DialogClaimName(settingsPath).c_str(), False);
    int fixesEvent = -1, fixesError = 0;
    if (XFixesQueryExtension(display, &fixesEvent, &fixesError)) {
        fixesEvent += XFixesSelectionNotify;
    } else {
        fixesEvent = -1;
    }
    // A holder that never answers (a hung process) is waited for this long, then left raised.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        // Looked at and taken in one step: of two dialogs started together, one gets the claim.
        // A holder found is asked, in the same step, whether it stays, and its letting go is
        // watched from then on, so neither its answer nor its going can be missed.
        XGrabServer(display);
        const Window owner = XGetSelectionOwner(display, claim);
        if (owner == None) {
            XSetSelectionOwner(display, claim, dialog, CurrentTime);
        } else {
            if (fixesEvent >= 0) {
                XFixesSelectSelectionInput(display, dialog, claim,
                                           XFixesSetSelectionOwnerNotifyMask |
                                               XFixesSelectionWindowDestroyNotifyMask |
                                               XFixesSelectionClientCloseNotifyMask);
            }
            XConvertSelection(display, claim, QueryTarget(display), None, dialog, CurrentTime);
            // Still in the step: a holder that lets go hides its window only after this, so
            // a closing dialog is never shown again.
            Raise(display, owner);
        }
        XUngrabServer(display);
        XFlush(display);
        if (owner == None) {
            if (fixesEvent >= 0) {
                XFixesSelectSelectionInput(display, dialog, claim, 0);
            }
            return true;
        }
        AwaitedAnswer awaited{dialog, claim, fixesEvent};
        XEvent event;
        bool answered = false;
        while (!answered) {
            if (XCheckIfEvent(display, &event, IsAnswerOrOwnerChange,
                              reinterpret_cast<XPointer>(&awaited))) {
                answered = true;
                break;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                giveUp - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                break;
            }
            pollfd connection{ConnectionNumber(display), POLLIN, 0};
            poll(&connection, 1, static_cast<int>(left.count()));
        }
        if (!answered || event.type == SelectionNotify) {
            if (fixesEvent >= 0) {
                XFixesSelectSelectionInput(display, dialog, claim, 0);
            }
            return false;  // the holder stays (or does not answer): it is in front now
        }
        // The claim changed hands: taken now, unless yet another start got it first.
    }
}

bool AnswerClaimQuery(Display* display, const XEvent& event) {
    if (event.type != SelectionRequest || event.xselectionrequest.target != QueryTarget(display)) {
        return false;
    }
    const XSelectionRequestEvent& request = event.xselectionrequest;
    XEvent answer{};
    answer.xselection.type = SelectionNotify;
    answer.xselection.requestor = request.requestor;
    answer.xselection.selection = request.selection;
    answer.xselection.target = request.target;
    answer.xselection.property = None;  // nothing to hand over: the answer itself says it
    answer.xselection.time = request.time;
    // The asking process may have ended already: its window gone is no error of this one.
    XSync(display, False);
    int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler(IgnoreError);
    XSendEvent(display, request.requestor, False, NoEventMask, &answer);
    XSync(display, False);
    XSetErrorHandler(previous);
    return true;
}

void ReleaseClaim(Display* display, Window dialog, const std::string& settingsPath) {
    const Atom claim = XInternAtom(display, DialogClaimName(settingsPath).c_str(), False);
    XGrabServer(display);
    if (XGetSelectionOwner(display, claim) == dialog) {
        XSetSelectionOwner(display, claim, None, CurrentTime);
    }
    XUngrabServer(display);
    XFlush(display);
}

}  // namespace config
