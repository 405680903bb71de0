#pragma once

// Judges the adapter of the first display. True when the machine is suitable for the
// animation, false when the error screen should be shown instead. Reads the display devices
// (sysfs) and the machine registry; keeps no state.
bool CheckHardware();
