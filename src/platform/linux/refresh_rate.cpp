/*
 * Works out a window's refresh rate by placing the window in root coordinates and scoring it
 * against each active RandR CRTC. The winner's mode id leads to the mode timings in the screen
 * resources, and the rate is computed from those. The error trap spans the window and CRTC
 * requests and is asked last, so a failure it reports turns the result into 0.
 */
#include "platform/linux/refresh_rate.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>

#include "platform/linux/x11_util.h"

namespace gfx {

namespace {

double ModeRate(const XRRModeInfo& mode) {
    if (mode.dotClock == 0 || mode.hTotal == 0 || mode.vTotal == 0) {
        return 0.0;
    }
    // The rate is the pixel clock over the pixels of one scan: 148500000 / (2200 * 1125) gives 60.
    // With the interlace flag the same numbers give 120, as each field holds half the lines.
    double lines = static_cast<double>(mode.vTotal);
    if (mode.modeFlags & RR_DoubleScan) {
        lines *= 2.0;
    }
    if (mode.modeFlags & RR_Interlace) {
        lines /= 2.0;
    }
    return static_cast<double>(mode.dotClock) / (static_cast<double>(mode.hTotal) * lines);
}

}  // namespace

double MonitorRefreshRate(Display* display, platform::NativeWindow window) {
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // CRTCs and modes can be queried from RandR 1.2 on, so an older server gives 0.
    if (display == nullptr || window == 0 || !XRRQueryExtension(display, &eventBase, &errorBase) ||
        !XRRQueryVersion(display, &major, &minor) || (major == 1 && minor < 2)) {
        return 0.0;
    }
    XErrorTrap trap;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes)) {
        return 0.0;
    }
    const ::Window root = attributes.root;
    int x = 0, y = 0;
    ::Window child = 0;
    if (!XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child)) {
        return 0.0;
    }
    const long left = x, top = y, right = x + attributes.width, bottom = y + attributes.height;
    const long centreX = (left + right) / 2, centreY = (top + bottom) / 2;

    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
    if (resources == nullptr) {
        return 0.0;
    }
    double best = 0.0;
    // Below zero, so that a CRTC with no overlap can still be chosen: a window wholly off screen
    // gets the first usable rate.
    long bestOverlap = -1;
    for (int c = 0; c < resources->ncrtc; ++c) {
        XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, resources->crtcs[c]);
        if (crtc == nullptr) {
            continue;
        }
        if (crtc->mode != None && crtc->width > 0 && crtc->height > 0) {
            double rate = 0.0;
            for (int m = 0; m < resources->nmode; ++m) {
                if (resources->modes[m].id == crtc->mode) {
                    rate = ModeRate(resources->modes[m]);
                }
            }
            const long cl = crtc->x, ct = crtc->y;
            const long cr = cl + static_cast<long>(crtc->width);
            const long cb = ct + static_cast<long>(crtc->height);
            const bool holdsCentre = centreX >= cl && centreX < cr && centreY >= ct && centreY < cb;
            const long overlap = std::max(0L, std::min(right, cr) - std::max(left, cl)) *
                                 std::max(0L, std::min(bottom, cb) - std::max(top, ct));
            // The monitor holding the centre wins over any overlap.
            const long score = holdsCentre ? (1L << 62) : overlap;
            // A CRTC whose rate is unknown is passed over even if it holds the centre. The strict
            // comparison keeps the earlier CRTC on a tie, as with mirrored monitors.
            if (rate > 0.0 && score > bestOverlap) {
                bestOverlap = score;
                best = rate;
            }
        }
        XRRFreeCrtcInfo(crtc);
    }
    XRRFreeScreenResources(resources);
    return trap.Failed(display) ? 0.0 : best;
}

}  // namespace gfx
