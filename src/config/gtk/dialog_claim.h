#pragma once

// One configuration dialog per settings file on an X display: a second start for the same
// file brings the open dialog to the front instead of opening another over it, whose OK
// would silently undo the first one's. The claim is an X selection named after the settings
// file's real path, owned by the dialog's window for as long as it exists; the X server drops
// it when the window or its process goes.

#include <X11/Xlib.h>

#include <string>

namespace config {

// The selection's name for `settingsPath`: the same for every path that names one file
// (links, "..", relative), by its resolved path when it exists.
std::string DialogClaimName(const std::string& settingsPath);

// Takes the claim for `dialog` and returns true, or, when another window holds it, brings
// that window to the front (restored if minimised) with the keyboard focus, through the
// window manager when one runs, and returns false once the holder has answered that it stays.
// A holder that lets the claim go instead (its dialog closing meanwhile) leaves the claim to
// `dialog`: true. Events for `dialog` other than the answer stay queued for the caller.
bool ClaimOrRaise(Display* display, Window dialog, const std::string& settingsPath);

// The holder's side: true when `event` asks whether the claim's holder stays, which is then
// answered (the holder's event loop runs, so it does).
bool AnswerClaimQuery(Display* display, const XEvent& event);

// Lets the claim go, if `dialog` holds it, before its dialog closes: a start from then on
// opens its own dialog instead of raising one that is about to go.
void ReleaseClaim(Display* display, Window dialog, const std::string& settingsPath);

}  // namespace config
