#pragma once

#include "platform/screensaver_host.h"

// The procedure of the screen-saver window. Create builds everything the animation needs
// before the window is shown and starts the render thread; Destroy stops and joins that
// thread and releases the graphics; EraseBackground paints nothing over the frames. Every
// other message goes to the host's default handling.
long ScreenSaverProc(platform::NativeWindow window, platform::SaverMessage message,
                     unsigned long wParam, long lParam);
