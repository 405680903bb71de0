/*
 * Opens the connection to the display, answers questions about what the adapter can do, and
 * creates devices on windows. Direct3DCreate9 builds the platform record that the other methods
 * use, and CreateDevice turns a window into a surface, fills a device state from it and hands that
 * to MakeDevice. The capability queries need no device, so they answer from fixed values, the
 * format table and the limits from GetCapLimits. Only the default adapter and the hardware device
 * type are accepted.
 */
#include "gfx/direct3d.h"

#include <algorithm>

#include "gfx/gl_internal.h"
#include "gfx/window_surface.h"

namespace gfx {

// device.cpp: wraps a context that is current on this thread into a device.
Device* MakeDevice(Direct3D* direct3d, Device::State* state);

Direct3D::Direct3D(Platform* platform) : platform_(platform) {}

// The platform record is owned here, but CreateDevice gives the same pointer to each device state,
// so a device must not use it after this.
Direct3D::~Direct3D() {
    delete platform_;
}

// Returns null when the caller was built for another SDK version or no display can be opened. In
// the second case the platform record is freed here, as no Direct3D exists yet to own it.
Direct3D* Direct3DCreate9(unsigned sdkVersion) {
    if (sdkVersion != SDK_VERSION) {
        return nullptr;
    }
    auto* platform = new Direct3D::Platform;
    platform->backend = GetBackend();
    platform->display = OpenDisplayConnection(platform->backend);
    if (platform->display == nullptr) {
        delete platform;
        return nullptr;
    }
    return new Direct3D(platform);
}

bool Direct3D::GetDeviceCaps(unsigned adapter, DevType type, Caps* caps) {
    if (adapter != ADAPTER_DEFAULT || type != DEVTYPE_HAL || caps == nullptr) {
        return false;
    }
    const CapLimits limits = GetCapLimits();
    *caps = Caps{};
    caps->deviceType = type;
    caps->adapterOrdinal = adapter;
    // GL 3.3 core guarantees at least 8 draw buffers; the callers use up to 4.
    caps->NumSimultaneousRTs = kMaxRenderTargets;
    // A negative limit means none. Otherwise the limit can only lower the count: 1 gives 1, while
    // a number above kMaxRenderTargets changes nothing.
    if (limits.maxSimultaneousRTs >= 0) {
        caps->NumSimultaneousRTs = std::min<Dword>(caps->NumSimultaneousRTs,
                                                   static_cast<Dword>(limits.maxSimultaneousRTs));
    }
    // Vertex processing is what GL's vertex stage does; a test can take it away.
    caps->VertexProcessingCaps = limits.noVertexProcessing ? 0 : 0x1FF;
    // The largest texture is known once a device exists (Device::GetDeviceCaps).
    caps->MaxTextureWidth = caps->MaxTextureHeight = 0;
    return true;
}

bool Direct3D::CheckDeviceFormat(unsigned adapter, DevType type, Format, Dword usage,
                                 ResourceType resourceType, Format checkFormat) {
    if (adapter != ADAPTER_DEFAULT || type != DEVTYPE_HAL) {
        return false;
    }
    if (resourceType != RTYPE_TEXTURE && resourceType != RTYPE_CUBETEXTURE &&
        resourceType != RTYPE_SURFACE) {
        return false;
    }
    // The depth format is settled before the table lookup: it is accepted only as a surface with
    // depth-stencil usage, and the test below refuses that usage for other formats.
    if (checkFormat == FMT_D16) {
        return resourceType == RTYPE_SURFACE && (usage & USAGE_DEPTHSTENCIL) != 0;
    }
    if (FindGlFormat(checkFormat) == nullptr || (usage & USAGE_DEPTHSTENCIL) != 0) {
        return false;
    }
    if ((usage & USAGE_RENDERTARGET) && checkFormat == FMT_R16F &&
        GetCapLimits().noR16FRenderTarget) {
        return false;
    }
    return true;
}

bool Direct3D::GetAdapterDisplayMode(unsigned adapter, DisplayMode* mode) {
    if (adapter != ADAPTER_DEFAULT || mode == nullptr) {
        return false;
    }
    *mode = DisplayMode{};
    mode->format = FMT_X8R8G8B8;
    mode->refreshRate = 60;
    // If the screen size cannot be read, the call still succeeds with 1920 by 1080. The format and
    // the refresh rate are fixed answers, not measured ones.
    if (!platform_->display->ScreenSize(&mode->width, &mode->height)) {
        mode->width = 1920;
        mode->height = 1080;
    }
    return true;
}

bool Direct3D::CreateDevice(unsigned adapter, DevType type, platform::NativeWindow focusWindow,
                            Dword behaviorFlags, PresentParameters* params, Device** device) {
    if (device == nullptr) {
        return false;
    }
    *device = nullptr;
    if (adapter != ADAPTER_DEFAULT || type != DEVTYPE_HAL || params == nullptr) {
        return false;
    }
    // At least one kind of vertex processing must be asked for; the hardware kind is refused below
    // when the limits take it away.
    if ((behaviorFlags & (CREATE_HARDWARE_VERTEXPROCESSING | CREATE_SOFTWARE_VERTEXPROCESSING)) ==
        0) {
        return false;
    }
    if ((behaviorFlags & CREATE_HARDWARE_VERTEXPROCESSING) && GetCapLimits().noVertexProcessing) {
        return false;
    }
    // The window in the parameters wins over the focus window, which is only the fallback.
    const platform::NativeWindow window =
        params->hDeviceWindow ? params->hDeviceWindow : focusWindow;
    if (window == 0) {
        return false;
    }

    SurfaceRequest request;
    request.window = window;
    request.backBufferWidth = params->BackBufferWidth;
    request.backBufferHeight = params->BackBufferHeight;
    request.waitForRetrace = params->PresentationInterval != PRESENT_INTERVAL_IMMEDIATE;
    unsigned width = 0, height = 0;
    // Also reports the size the surface really got, which the device uses in place of the
    // requested one. The surface's context has to be current on this thread from here on, since
    // glGetString and MakeDevice rely on it.
    std::unique_ptr<WindowSurface> surface =
        platform_->display->CreateSurface(request, &width, &height);
    if (surface == nullptr) {
        return false;
    }

    auto* state = new Device::State;
    state->platform = platform_;
    state->window = window;
    state->width = width;
    state->height = height;
    state->windowFramebuffer = surface->Info().windowFramebuffer;
    // A device that draws to the window's own framebuffer never swaps. Both lines that read Info()
    // must stay ahead of the move below, which empties the local pointer.
    state->swapRedBlue = !state->windowFramebuffer && surface->Info().redBlueSwapped;
    state->surface = std::move(surface);
    if (const GLubyte* name = glGetString(GL_RENDERER)) {
        state->renderer = reinterpret_cast<const char*>(name);
    }

    Device* made = MakeDevice(this, state);  // takes over the state, cleans up on failure
    // The state must not be deleted here or touched after a failure. After success the device
    // holds it, so reading its size below is still valid.
    if (made == nullptr) {
        return false;
    }
    // Tells the caller the size in use, which may differ from the request. The format is filled in
    // only if it was left unknown.
    params->BackBufferWidth = state->width;
    params->BackBufferHeight = state->height;
    if (params->BackBufferFormat == FMT_UNKNOWN) {
        params->BackBufferFormat = FMT_A8R8G8B8;
    }
    *device = made;
    return true;
}

}  // namespace gfx
