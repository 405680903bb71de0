#include "platform/linux/saver_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <pthread.h>

#include <cerrno>
#include <cstdio>

namespace platform {
namespace {

int g_signalPipe[2] = {-1, -1};
// The signal that ended the saver, 0 while none has arrived.
volatile sig_atomic_t g_endingSignal = 0;
// Set once the message loop runs and reads the pipe. Before that (the window's whole set-up,
// which may load many large pictures), nothing would read it, so a signal ends the process at
// once, the way an unhandled one does; the display server frees what the process held.
volatile sig_atomic_t g_loopRunning = 0;

constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

void OnTerminate(int signal) {
    if (!g_loopRunning) {
        // Blocked while this handler runs: the default action ends the process on return.
        ::signal(signal, SIG_DFL);
        raise(signal);
        return;
    }
    const int saved = errno;
    if (g_endingSignal == 0) {
        g_endingSignal = signal;
    }
    const char byte = 1;
    [[maybe_unused]] ssize_t n = write(g_signalPipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

bool InstallTerminationHandler() {
    if (pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return false;
    }
    struct sigaction action {};
    action.sa_handler = OnTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kEndingSignals) {
        sigaction(signal, &action, nullptr);
    }
    return true;
}

int TerminationSignalFd() {
    return g_signalPipe[0];
}

void DrainTerminationSignals() {
    char buffer[16];
    [[maybe_unused]] ssize_t n = read(g_signalPipe[0], buffer, sizeof buffer);
}

void SetMessageLoopRunning() {
    g_loopRunning = 1;
}

// A saver ended by a signal ends by that same signal once everything is released, so its
// parent (XScreenSaver, an idle daemon, a shell) sees the signal it sent rather than a normal
// exit.
void EndBySignalIfOneArrived() {
    const int signal = g_endingSignal;
    if (signal == 0) {
        return;
    }
    std::fflush(nullptr);
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal);
}

}  // namespace platform
