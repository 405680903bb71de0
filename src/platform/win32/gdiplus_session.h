#pragma once

namespace platform::win32 {

// GDI+ for the whole process: started once, on the first call, from whichever thread comes
// first; never shut down (the process ends by a direct exit). Every drawing and decoding
// entry point calls Start first.
class GdiplusSession {
  public:
    // True when GDI+ is running.
    static bool Start();
};

}  // namespace platform::win32
