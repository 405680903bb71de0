#pragma once

// Configuration mode: records the module instance (the program folder), runs
// InitResources (archive and texts) and opens the configuration dialog; returns when it has
// closed. Always true. Without an X display the process ends with the host's no-display code.
bool RegisterDialogClasses(const char* instance);
