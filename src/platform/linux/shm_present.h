#pragma once

// Showing an off-screen back buffer in an X window through a shared-memory image (MIT-SHM):
// one request per frame, whatever the size, and the server copies straight from the shared
// pages. Software GL's own window presentation sends the frame through the socket in
// hundreds of kilobyte pieces, each waiting for the server, which costs far more time than the
// copy when the machine is busy.

#include <cstddef>

#include "gfx/types.h"
#include "platform/native_window.h"

typedef struct xcb_connection_t xcb_connection_t;

namespace gfx {

class ShmPresenter {
  public:
    // Null when the server has no MIT-SHM (a remote display), the window is gone, or its
    // visual is not 32-bit true colour with blue in the low byte. `windowGone` (may be null)
    // tells the second case apart: the window no longer exists, so no other way of presenting
    // into it may be tried either.
    static ShmPresenter* Create(platform::NativeWindow window, unsigned width, unsigned height,
                                bool* windowGone = nullptr);
    ~ShmPresenter();
    ShmPresenter(const ShmPresenter&) = delete;
    ShmPresenter& operator=(const ShmPresenter&) = delete;

    // width x height pixels, 4 bytes each (blue, green, red, unused), row 0 at the top.
    void* Pixels() const { return pixels_; }

    // Puts the pixels of `rects` (frame pixels, cut to the frame) into the window and waits
    // until the server has taken them, so the next frame may write the pixels again. Where the
    // window lost what it showed (an expose: another window was over it, it was cleared or
    // resized), the whole image is put instead. False when the window is gone.
    bool Show(const Rect* rects, uint32_t count);

  private:
    ShmPresenter() = default;
    // Puts the rectangles and waits for the server to have taken them. False when the
    // window is gone.
    bool Put(const Rect* rects, uint32_t count);
    // Takes the events that have come; true when one of them was an expose.
    bool TakeExposes();

    xcb_connection_t* connection_ = nullptr;
    platform::NativeWindow window_ = 0;
    unsigned width_ = 0, height_ = 0;
    unsigned char depth_ = 0;
    unsigned segment_ = 0;  // xcb_shm_seg_t, 0 when not attached
    unsigned gc_ = 0;       // xcb_gcontext_t, 0 when not made
    void* pixels_ = nullptr;
    bool exposed_ = true;  // the window does not show the image yet
};

}  // namespace gfx
