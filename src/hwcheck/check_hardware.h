#pragma once

#include <string>

// Judges the adapter of the first display. True when the machine is suitable for the
// animation, false when the error screen should be shown instead. Reads the display devices
// and the machine registry of the platform (linux/check_hardware.cpp, win32/check_hardware.cpp);
// keeps no state.
bool CheckHardware();
// The same; when the machine is judged unsuitable, `adapter` (if not null) receives the name
// of the first display's adapter.
bool CheckHardware(std::string* adapter);
