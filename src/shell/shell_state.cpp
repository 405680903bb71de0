/*
 * Process-wide state of the saver, starting with the error screen selected.
 */
#include "shell/shell_state.h"

platform::NativeWindow renderWindow = 0;
std::thread renderThread;
std::atomic<bool> stopRendering{false};
std::atomic<bool> useErrorScreen{true};
const char* moduleInstance = nullptr;
double lastFrameTime = 0.0;
