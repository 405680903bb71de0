// x_test_client: what the configuration dialog's end-to-end tests need from X beyond xdotool.
//
//   x_test_client close <window>
//       asks a top-level window to close, as a window manager's close box does
//       (WM_PROTOCOLS / WM_DELETE_WINDOW).
//   x_test_client drop <window> <x> <y> <uri-list>
//       drops a text/uri-list on <window> at root position x, y, as a file manager does
//       (XDND version 5 source). Exit code 0 when the target accepted and finished the drop.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

// Base 0 takes hexadecimal with a 0x prefix as well as decimal, so 0x10 and 16 name the same
// window; text without a number gives 0.
unsigned long ParseId(const char* text) {
    return std::strtoul(text, nullptr, 0);
}

// The five values travel as format 32 items, which Xlib holds in longs whatever their width. With
// an empty event mask the server delivers the event to the client that created the target, so that
// client need not have selected for it.
void SendClientMessage(Display* d, Window target, Atom type, const long (&data)[5]) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    for (int i = 0; i < 5; ++i) {
        event.xclient.data.l[i] = data[i];
    }
    XSendEvent(d, target, False, NoEventMask, &event);
    XFlush(d);
}

// Only asks: the result is 0 whether or not the window goes away. The sync has the server process
// the message before main closes the connection.
int Close(Display* d, Window target) {
    const long data[5] = {static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False)), CurrentTime,
                          0, 0, 0};
    SendClientMessage(d, target, XInternAtom(d, "WM_PROTOCOLS", False), data);
    XSync(d, False);
    return 0;
}

// Waits up to `seconds` for an event that `accept` takes; handles selection requests for the
// drop's data meanwhile.
template <typename Accept>
bool Wait(Display* d, double seconds, const std::string& uris, Atom uriList, Accept accept) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(int(seconds * 1000));
    while (std::chrono::steady_clock::now() < deadline) {
        // XNextEvent blocks on an empty queue, so it is called only while events are pending;
        // otherwise the deadline could pass unnoticed.
        while (XPending(d) > 0) {
            XEvent event;
            XNextEvent(d, &event);
            // The target fetches the dropped data by a selection request to this connection. It
            // has to be answered inside the wait, since a target still waiting for data would not
            // report the drop finished.
            if (event.type == SelectionRequest) {
                const XSelectionRequestEvent& request = event.xselectionrequest;
                XEvent reply{};
                reply.xselection.type = SelectionNotify;
                reply.xselection.requestor = request.requestor;
                reply.xselection.selection = request.selection;
                reply.xselection.target = request.target;
                reply.xselection.time = request.time;
                // A property of None tells the requestor that the conversion was refused; this
                // stands for any target but text/uri-list.
                reply.xselection.property = None;
                if (request.target == uriList) {
                    // The data is stored on the requestor's window before the notification goes
                    // out, because the requestor reads it on receiving that. Format 8 makes the
                    // length a byte count, without a terminating zero.
                    XChangeProperty(d, request.requestor, request.property, uriList, 8,
                                    PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(uris.data()),
                                    static_cast<int>(uris.size()));
                    reply.xselection.property = request.property;
                }
                XSendEvent(d, request.requestor, False, NoEventMask, &reply);
                XFlush(d);
            } else if (accept(event)) {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Plays the source's side in order: enter, position, wait for status, drop, wait for finished.
// Returns 2 when the target is not drop-aware, 3 when it refuses or stays silent, 4 when it never
// finishes, and 0 otherwise.
int Drop(Display* d, Window target, int x, int y, const std::string& uris) {
    const Atom aware = XInternAtom(d, "XdndAware", False);
    const Atom enter = XInternAtom(d, "XdndEnter", False);
    const Atom position = XInternAtom(d, "XdndPosition", False);
    const Atom status = XInternAtom(d, "XdndStatus", False);
    const Atom drop = XInternAtom(d, "XdndDrop", False);
    const Atom finished = XInternAtom(d, "XdndFinished", False);
    const Atom leave = XInternAtom(d, "XdndLeave", False);
    const Atom selection = XInternAtom(d, "XdndSelection", False);
    const Atom copy = XInternAtom(d, "XdndActionCopy", False);
    const Atom uriList = XInternAtom(d, "text/uri-list", False);

    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* value = nullptr;
    // A missing property still returns Success, with a count of 0, so both are checked. One item
    // is enough, as only its presence matters here.
    if (XGetWindowProperty(d, target, aware, 0, 1, False, XA_ATOM, &type, &format, &count, &after,
                           &value) != Success ||
        count == 0) {
        std::fprintf(stderr, "x_test_client: window 0x%lx takes no drops\n", target);
        return 2;
    }
    XFree(value);

    // Never mapped: it exists to own the selection and to be the address for the target's replies.
    const Window source = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    // Ownership comes before the first message, as the target may ask for the data once it knows
    // of the drag.
    XSetSelectionOwner(d, selection, source, CurrentTime);
    const long version = 5;
    const long src = static_cast<long>(source);
    // The protocol version sits in the top byte, 5 << 24 being 0x05000000. The low bit stays
    // clear, meaning that the types offered are all in this message.
    SendClientMessage(d, target, enter, {src, version << 24, static_cast<long>(uriList), 0, 0});
    // The root position is packed into one value, x in the high 16 bits and y in the low: 100, 50
    // gives 6553650.
    SendClientMessage(d, target, position,
                      {src, 0, (long(x) << 16) | y, CurrentTime, static_cast<long>(copy)});
    bool accepted = false;
    const bool answered = Wait(d, 5.0, uris, uriList, [&](const XEvent& event) {
        if (event.type == ClientMessage && event.xclient.message_type == status) {
            // Bit 0 of the status says whether the target would take a drop at this position.
            accepted = (event.xclient.data.l[1] & 1) != 0;
            return true;
        }
        return false;
    });
    // A target that has seen enter must be told that the drag is over, even if it never answered,
    // or it could go on expecting a drop.
    if (!answered || !accepted) {
        SendClientMessage(d, target, leave, {src, 0, 0, 0, 0});
        std::fprintf(stderr, "x_test_client: the drop was %s\n",
                     answered ? "refused" : "not answered");
        return 3;
    }
    SendClientMessage(d, target, drop, {src, 0, CurrentTime, 0, 0});
    const bool done = Wait(d, 5.0, uris, uriList, [&](const XEvent& event) {
        return event.type == ClientMessage && event.xclient.message_type == finished;
    });
    // Kept until the second wait ends, because data requests and the finished message both depend
    // on it.
    XDestroyWindow(d, source);
    XSync(d, False);
    if (!done) {
        std::fprintf(stderr, "x_test_client: the drop did not finish\n");
        return 4;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) {
        std::fprintf(stderr, "x_test_client: no display\n");
        return 1;
    }
    // Stays 1 for a wrong command line, the same code as for no display.
    int code = 1;
    if (argc == 3 && std::strcmp(argv[1], "close") == 0) {
        code = Close(d, ParseId(argv[2]));
    } else if (argc == 6 && std::strcmp(argv[1], "drop") == 0) {
        code = Drop(d, ParseId(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), argv[5]);
    } else {
        std::fprintf(stderr,
                     "usage: x_test_client close <window> | drop <window> <x> <y> <uris>\n");
    }
    XCloseDisplay(d);
    return code;
}
