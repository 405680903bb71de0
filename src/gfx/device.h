#pragma once

// The graphics device: one OpenGL 3.3 core context with a back buffer (8-bit RGBA) and an
// automatic 16-bit depth buffer of the window's size.
//
// Drawing conventions:
// - Vertices are pre-transformed (FVF_XYZRHW): x and y in pixels of the current render target
//   0, y downwards, with OpenGL's pixel centres: pixel i covers i..i + 1, its centre at
//   i + 0.5, so a quad from 0 to W covers exactly the W pixel columns and samples a texture
//   of W texels at their centres (Direct3D 9 puts centres on whole coordinates; the spots
//   that were written for that are translated where the quads are built); z in 0..1 is the
//   depth; rhw is 1 / w.
// - Setting render target 0 resets the viewport to the whole of that target.
// - Without an effect pass, stage 0 of the texture-stage states shades: colour = texture x
//   diffuse (diffuse is opaque white when the vertex has none, texture is white when none is
//   bound), alpha as ALPHAARG1/ALPHAOP say.
// - Inside an effect pass the pass's program shades (see docs/effect-format.md).
//
// Threads: the context is current on one thread at a time. Any call makes it current on the
// calling thread if it is not already; ReleaseCurrent gives it up so another thread can take
// it, and a thread that ends gives it up by itself. So: build on the window thread, call
// ReleaseCurrent there, draw on the render thread, join, release on the window thread.
//
// Render states are kept as values and reach GL only at a draw or clear, and only those that
// differ from what GL already has. Per-frame calls do not allocate.

#include <cstdint>
#include <string>
#include <vector>

#include "gfx/maths.h"
#include "gfx/presentation_path.h"
#include "gfx/texture.h"
#include "gfx/types.h"
#include "gfx/unknown.h"
#include "gfx/vertex_buffer.h"

namespace gfx {

class Direct3D;
class Effect;

class Device : public Unknown {
  public:
    bool GetDeviceCaps(Caps* caps);
    // New reference to the Direct3D object that made this device.
    bool GetDirect3D(Direct3D** direct3d);
    bool GetDisplayMode(unsigned swapChain, DisplayMode* mode);

    // Size of the back buffer.
    unsigned GetBackBufferWidth() const;
    unsigned GetBackBufferHeight() const;

    // Textures: width and height 1..MaxTextureWidth, `levels` 1..the full chain (0: full
    // chain). Formats FMT_A8R8G8B8, FMT_X8R8G8B8, FMT_A8B8G8R8, FMT_R16F, FMT_R32F,
    // FMT_A16B16G16R16F, FMT_A32B32G32R32F. `sharedHandle` must be null.
    bool CreateTexture(unsigned width, unsigned height, unsigned levels, Dword usage, Format format,
                       Pool pool, Texture** texture, void* sharedHandle);
    bool CreateCubeTexture(unsigned edgeLength, unsigned levels, Dword usage, Format format,
                           Pool pool, CubeTexture** texture, void* sharedHandle);
    bool CreateVertexBuffer(unsigned length, Dword usage, Dword fvf, Pool pool,
                            VertexBuffer** buffer, void* sharedHandle);
    // A depth buffer of its own (FMT_D16), for render targets of another size than the
    // back buffer.
    bool CreateDepthStencilSurface(unsigned width, unsigned height, Format format,
                                   Dword multiSample, Dword multisampleQuality, bool discard,
                                   Surface** surface, void* sharedHandle);

    // Render targets 0..3. Index 0 also accepts the back buffer and may not be null; the
    // others may be null. Setting target 0 resets the viewport to its size.
    bool GetRenderTarget(unsigned index, Surface** surface);
    bool SetRenderTarget(unsigned index, Surface* surface);
    bool GetBackBuffer(unsigned swapChain, unsigned index, Dword type, Surface** surface);
    bool GetDepthStencilSurface(Surface** surface);
    bool SetDepthStencilSurface(Surface* surface);

    // Clears the bound render targets and/or depth buffer (count 0: the whole viewport).
    // `color` is ARGB.
    bool Clear(Dword count, const Rect* rects, Dword flags, Color color, float z, Dword stencil);
    // Copies the `sourceRect` of one colour surface onto the `destRect` of another (null: the
    // whole surface), scaled with `filter` (TEXF_NONE or TEXF_POINT: nearest, TEXF_LINEAR).
    // A copy between surfaces of one size and format costs about a memory copy.
    bool StretchRect(Surface* source, const Rect* sourceRect, Surface* dest, const Rect* destRect,
                     Dword filter);
    bool BeginScene();
    bool EndScene();
    // Shows the back buffer in the window, one frame per refresh of the monitor. With a
    // hardware renderer it is the window's own surface, swapped with swap interval 1 (the
    // driver waits for the vertical retrace). With a software renderer the frame is drawn off
    // screen and copied into the window (on Linux X11 a shared-memory image, MIT-SHM, returning
    // once the server has taken it; without MIT-SHM, a remote display, the EGL window surface).
    // A software renderer has no retrace to wait for, so Present sleeps until the next tick
    // of the monitor's refresh clock (60 Hz where none is known) before it shows the frame.
    // The platform's surface does the work (window_surface.h). Headless: finishes the frame at
    // once. False when the window is gone. `dirtyRegion` (null: the whole frame) lets a surface
    // that copies the frame out read back and put only what changed; a window framebuffer is
    // swapped whole.
    bool Present(const Rect* sourceRect, const Rect* destRect,
                 platform::NativeWindow overrideWindow, const DirtyRegion* dirtyRegion);
    // True when the back buffer keeps its pixels across Present (it is the device's own
    // off-screen buffer, not a swapped window framebuffer), so a frame may redraw only the
    // part that changes.
    bool KeepsBackBuffer() const;

    // How Present shows the frames.
    struct PresentationInfo {
        bool offScreen = true;  // headless: nothing is shown
        PresentationPath path = PresentationPath::OffScreenCopy;
        bool paced = false;        // Present sleeps until the next tick of `refreshRate`
        double refreshRate = 0.0;  // Hz: the pace, or the monitor's rate (0: unknown)
        std::string renderer;      // the OpenGL renderer's name
    };
    PresentationInfo GetPresentationInfo() const;

    bool SetRenderState(RenderState state, Dword value);
    // The rectangle (pixels of the current render target, row 0 at the top) that draws and
    // whole clears are cut to while RS_SCISSORTESTENABLE is on.
    bool SetScissorRect(const Rect* rect);
    bool GetRenderState(RenderState state, Dword* value);
    bool SetSamplerState(unsigned sampler, SamplerState type, Dword value);
    bool GetSamplerState(unsigned sampler, SamplerState type, Dword* value);
    bool SetTextureStageState(unsigned stage, TextureStageState type, Dword value);
    bool GetTextureStageState(unsigned stage, TextureStageState type, Dword* value);
    // Binds a texture to sampler/stage `stage` (0..15); null unbinds. The device does not
    // keep the texture alive: releasing a bound texture unbinds it.
    bool SetTexture(unsigned stage, BaseTexture* texture);
    bool SetTransform(TransformState state, const Matrix* matrix);
    bool GetTransform(TransformState state, Matrix* matrix);

    bool SetStreamSource(unsigned stream, VertexBuffer* buffer, unsigned offsetInBytes,
                         unsigned stride);
    bool SetFVF(Dword fvf);
    bool DrawPrimitive(PrimitiveType type, unsigned startVertex, unsigned primitiveCount);
    bool DrawPrimitiveUP(PrimitiveType type, unsigned primitiveCount, const void* vertexData,
                         unsigned stride);

    // Context handover between threads (see above).
    bool MakeCurrent();
    void ReleaseCurrent();

    // Pixels of the back buffer, 8-bit RGBA, row 0 at the top, `width` x `height`.
    bool ReadBackBuffer(std::vector<uint8_t>* rgba, unsigned* width, unsigned* height);
    // Pixels of any colour surface as floats R, G, B, A, row 0 at the top.
    bool ReadSurface(Surface* surface, std::vector<float>* rgba);
    // Pixels of an FMT_A8R8G8B8 colour surface (a render target or a texture level) as bytes
    // R, G, B, A (as ReadBackBuffer), row 0 at the top, rows `pitch` bytes apart (at least 4 x
    // width).
    bool ReadSurfaceBytes(Surface* surface, void* rgba, unsigned pitch);
    // Rows `top` to `top + rows - 1` of the same from an FMT_A8R8G8B8 texture level (a render
    // target's too): a large target read a band at a time.
    bool ReadSurfaceRows(Surface* surface, unsigned top, unsigned rows, void* rgba, unsigned pitch);
    // Replaces rows `top` to `top + rows - 1` of an FMT_A8R8G8B8 texture level (a render
    // target's too) with bytes R, G, B, A, rows `pitch` bytes apart. For pixels made on the
    // processor. Both move the bytes in the order in which Mesa keeps 8-bit targets, so
    // with a software renderer each costs about a memory copy; render targets of a device
    // that keeps them with red and blue swapped (SurfaceInfo::redBlueSwapped) are converted.
    bool WriteSurfaceRows(Surface* surface, unsigned top, unsigned rows, const void* rgba,
                          unsigned pitch);

    struct State;
    State* InternalState() const { return state_; }

  private:
    friend class Direct3D;
    friend Device* MakeDevice(Direct3D* direct3d, State* state);
    Device(Direct3D* direct3d, State* state);
    ~Device() override;

    Direct3D* direct3d_;  // holds a reference
    State* state_;
};

}  // namespace gfx
