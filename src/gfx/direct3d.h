#pragma once

// The entry object of the graphics layer: it opens the platform's display connection (for its
// windows, or headless), answers capability questions and makes devices.

#include "gfx/types.h"
#include "gfx/unknown.h"

namespace gfx {

class Device;

class Direct3D : public Unknown {
  public:
    // Capabilities of the device `CreateDevice` would make (after the limits of
    // SetCapLimits). False for an adapter other than ADAPTER_DEFAULT.
    bool GetDeviceCaps(unsigned adapter, DevType type, Caps* caps);

    // True when `checkFormat` can be used as `resourceType` with `usage` (USAGE_RENDERTARGET,
    // USAGE_DYNAMIC or 0).
    bool CheckDeviceFormat(unsigned adapter, DevType type, Format adapterFormat, Dword usage,
                           ResourceType resourceType, Format checkFormat);

    bool GetAdapterDisplayMode(unsigned adapter, DisplayMode* mode);

    // Makes a device drawing into `focusWindow` (a native window, or a headless window of
    // CreateHeadlessWindow on the headless backend). The device's context is left current on
    // the calling thread. On failure *device is null.
    bool CreateDevice(unsigned adapter, DevType type, platform::NativeWindow focusWindow,
                      Dword behaviorFlags, PresentParameters* params, Device** device);

    struct Platform;  // internal: the display connection

  private:
    friend Direct3D* Direct3DCreate9(unsigned sdkVersion);
    friend class Device;
    friend struct GlAccess;
    explicit Direct3D(Platform* platform);
    ~Direct3D() override;

    Platform* platform_;
};

// Opens the display for the backend chosen with SetBackend. Null when `sdkVersion` is not
// SDK_VERSION or the display cannot be opened.
Direct3D* Direct3DCreate9(unsigned sdkVersion);

}  // namespace gfx
