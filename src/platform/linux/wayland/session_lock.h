#pragma once

// One full-screen saver per Wayland session: a lock file in the user's runtime folder, named
// after the display, held with flock for as long as the saver runs. The kernel drops the lock
// when the process ends however it ends, so a file left by a killed saver stops nobody.
// The lock is only taken in a folder no other user can write to, on a regular file of the
// user's own: a file or link another user planted can neither keep the saver from starting
// nor lead the saver to open something else.

namespace platform::wayland {

class SessionLock {
  public:
    enum class Outcome {
        Taken,          // this saver holds the lock
        HeldByAnother,  // another saver of this session runs
        Unavailable,    // no safe place for a lock: the saver runs without one
    };

    // `runtimeFolder`: XDG_RUNTIME_DIR; `display`: WAYLAND_DISPLAY (null or empty: wayland-0).
    SessionLock(const char* runtimeFolder, const char* display);
    ~SessionLock();
    SessionLock(const SessionLock&) = delete;
    SessionLock& operator=(const SessionLock&) = delete;

    Outcome outcome() const { return outcome_; }

  private:
    int fd_ = -1;
    Outcome outcome_ = Outcome::Unavailable;
};

}  // namespace platform::wayland
