#pragma once

#include <string>

// Judges the adapter of the first display. True when the machine is suitable for the
// animation, false when the error screen should be shown instead. Reads the display devices
// (sysfs) and the machine registry; keeps no state.
bool CheckHardware();
// The same; when the machine is judged unsuitable, `adapter` (if not null) receives the name
// of the first display's adapter.
bool CheckHardware(std::string* adapter);
