#pragma once

// SIGTERM, SIGINT and SIGHUP for the full-screen and window hosts: before the message loop
// runs, a signal ends the process at once (its default action); once it runs, the signal is
// noted and the loop learns of it through a pipe, tears the window down, and the process
// then ends by that same signal.

namespace platform {

// Installs the handler; false when the pipe cannot be made (signals then keep their default).
bool InstallTerminationHandler();
// The end of the pipe the loop polls (readable once a signal arrived); -1 before Install.
int TerminationSignalFd();
// Empties the pipe after the loop saw it readable.
void DrainTerminationSignals();
// From now on a signal is handled by the loop instead of ending the process at once.
void SetMessageLoopRunning();
// Ends the process by the signal that ended the loop, if one did; returns otherwise.
void EndBySignalIfOneArrived();

}  // namespace platform
