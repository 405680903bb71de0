#include "platform/linux/shm_present.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace gfx {
namespace {

// The visual `id` as the screens describe it, with its depth.
const xcb_visualtype_t* FindVisual(xcb_connection_t* c, xcb_visualid_t id, uint8_t* depth) {
    for (auto screen = xcb_setup_roots_iterator(xcb_get_setup(c)); screen.rem;
         xcb_screen_next(&screen)) {
        for (auto d = xcb_screen_allowed_depths_iterator(screen.data); d.rem; xcb_depth_next(&d)) {
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
                if (v.data->visual_id == id) {
                    *depth = d.data->depth;
                    return v.data;
                }
            }
        }
    }
    return nullptr;
}

// Depth and storage size are separate: a server may store depth 24 in 32 or in 24 bits per pixel,
// and only the former matches four bytes per pixel.
bool ThirtyTwoBitsPerPixel(xcb_connection_t* c, uint8_t depth) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f)) {
        if (f.data->depth == depth) {
            return f.data->bits_per_pixel == 32;
        }
    }
    return false;
}

}  // namespace

ShmPresenter* ShmPresenter::Create(platform::NativeWindow window, unsigned width, unsigned height,
                                   bool* windowGone) {
    bool gone = false;
    if (windowGone == nullptr) {
        windowGone = &gone;
    }
    *windowGone = false;
    if (window == 0 || width == 0 || height == 0) {
        return nullptr;
    }
    std::unique_ptr<ShmPresenter> p(new ShmPresenter);
    p->connection_ = xcb_connect(nullptr, nullptr);
    xcb_connection_t* c = p->connection_;
    if (xcb_connection_has_error(c)) {
        return nullptr;
    }
    std::unique_ptr<xcb_shm_query_version_reply_t, decltype(&std::free)> shm(
        xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr), &std::free);
    if (!shm) {
        return nullptr;
    }
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr),
        &std::free);
    if (!attributes) {
        *windowGone = true;  // the only error the request can meet: no such window
        return nullptr;
    }
    uint8_t depth = 0;
    const xcb_visualtype_t* visual = FindVisual(c, attributes->visual, &depth);
    if (visual == nullptr || visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR ||
        visual->red_mask != 0xFF0000 || visual->green_mask != 0xFF00 || visual->blue_mask != 0xFF ||
        (depth != 24 && depth != 32) || !ThirtyTwoBitsPerPixel(c, depth) ||
        xcb_get_setup(c)->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) {
        return nullptr;
    }
    p->window_ = window;
    p->width_ = width;
    p->height_ = height;
    p->depth_ = depth;

    const size_t bytes = static_cast<size_t>(width) * height * 4;
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) {
        return nullptr;
    }
    void* pixels = shmat(id, nullptr, 0);
    if (pixels == reinterpret_cast<void*>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        return nullptr;
    }
    p->pixels_ = pixels;
    const xcb_shm_seg_t segment = xcb_generate_id(c);
    xcb_generic_error_t* error =
        xcb_request_check(c, xcb_shm_attach_checked(c, segment, static_cast<uint32_t>(id), 0));
    // Marked for removal now: the segment goes once both sides have let go of it.
    shmctl(id, IPC_RMID, nullptr);
    if (error) {
        std::free(error);
        return nullptr;
    }
    p->segment_ = segment;
    const xcb_gcontext_t gc = xcb_generate_id(c);
    error = xcb_request_check(c, xcb_create_gc_checked(c, gc, window, 0, nullptr));
    if (error) {
        *windowGone = error->error_code == XCB_DRAWABLE || error->error_code == XCB_WINDOW;
        std::free(error);
        return nullptr;
    }
    p->gc_ = gc;
    // Exposes tell when the window lost what it showed; every client has a mask of its own.
    const uint32_t events = XCB_EVENT_MASK_EXPOSURE;
    xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &events);
    return p.release();
}

ShmPresenter::~ShmPresenter() {
    if (connection_) {
        if (gc_) {
            xcb_free_gc(connection_, gc_);
        }
        if (segment_) {
            xcb_shm_detach(connection_, segment_);
        }
        // The requests above may still sit in the output buffer, and disconnecting does not send
        // them.
        xcb_flush(connection_);
        xcb_disconnect(connection_);
    }
    if (pixels_) {
        // The segment is already marked for removal, so it is freed once the server has let go as
        // well.
        shmdt(pixels_);
    }
}

bool ShmPresenter::TakeExposes() {
    bool exposed = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        exposed = exposed || (event->response_type & 0x7F) == XCB_EXPOSE;
        std::free(event);
    }
    return exposed;
}

bool ShmPresenter::Put(const Rect* rects, uint32_t count) {
    const int32_t w = static_cast<int32_t>(width_), h = static_cast<int32_t>(height_);
    uint32_t last = count;  // the last rectangle with pixels is put checked
    for (uint32_t i = count; i-- > 0;) {
        const Rect r = ClipRect(rects[i], w, h);
        if (r.right > r.left && r.bottom > r.top) {
            last = i;
            break;
        }
    }
    if (last == count) {
        // Nothing to put; a round trip still brings in the exposes made so far.
        std::free(
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        return true;
    }
    const auto u16 = [](int32_t v) { return static_cast<uint16_t>(v); };
    const auto i16 = [](int32_t v) { return static_cast<int16_t>(v); };
    xcb_void_cookie_t cookie{};
    for (uint32_t i = 0; i <= last; ++i) {
        const Rect r = ClipRect(rects[i], w, h);
        if (r.right <= r.left || r.bottom <= r.top) {
            continue;
        }
        const auto put = i == last ? xcb_shm_put_image_checked : xcb_shm_put_image;
        cookie = put(connection_, window_, gc_, u16(w), u16(h), u16(r.left), u16(r.top),
                     u16(r.right - r.left), u16(r.bottom - r.top), i16(r.left), i16(r.top), depth_,
                     XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment_, 0);
    }
    // The check is a round trip: when it returns the server has copied the pixels.
    xcb_generic_error_t* error = xcb_request_check(connection_, cookie);
    if (error) {
        std::free(error);
        return false;
    }
    return true;
}

bool ShmPresenter::Show(const Rect* rects, uint32_t count) {
    const Rect whole{0, 0, static_cast<int32_t>(width_), static_cast<int32_t>(height_)};
    // Exposed since the last frame: the window shows only part of the image.
    if (TakeExposes() || exposed_) {
        rects = &whole;
        count = 1;
    }
    if (!Put(rects, count)) {
        return false;
    }
    exposed_ = false;
    // The server sends an expose it made before the puts ahead of their reply: one that has
    // come now may have lost part of what was just put, so the whole image goes again.
    if (TakeExposes()) {
        return Put(&whole, 1);
    }
    return true;
}

}  // namespace gfx
