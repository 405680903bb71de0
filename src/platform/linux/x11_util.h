#pragma once

// Small helpers for the graphics layer's own X connections.

#include <X11/Xlib.h>

namespace gfx {

// While alive, X errors raised on any connection are recorded here instead of ending the
// process (Xlib's default). The handler is process-wide, so keep the scope short.
class XErrorTrap {
  public:
    XErrorTrap();
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;
    // True when an error was raised since construction (syncs `display` first).
    bool Failed(Display* display);

  private:
    int (*previous_)(Display*, XErrorEvent*);
};

}  // namespace gfx
