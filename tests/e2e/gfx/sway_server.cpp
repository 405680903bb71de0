/*
 * Runs a private headless sway for the length of a test program and points the process's
 * environment at it, so that Wayland clients opened afterwards connect to that compositor. SetUp
 * writes a configuration into a fresh folder, forks sway, waits until it answers, adds the further
 * outputs and exports the variables last. Derived environments therefore call SetUp before they
 * open a display, and TearDown after closing it. TearDown works from the process id and the folder
 * name that SetUp stored.
 */
#include "sway_server.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace gfx_test {
namespace {

// Runs swaymsg with `arguments` on sway's socket; true when it succeeded. Its output goes to
// `output` (may be null).
bool SwayMessage(const std::string& socket, const std::string& arguments,
                 std::string* output = nullptr) {
    // The arguments stay unquoted so that the shell splits them into words; only the socket path
    // is quoted.
    const std::string command = "swaymsg -s '" + socket + "' " + arguments + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return false;
    }
    char buffer[4096];
    size_t n = 0;
    // Reads to the end even without an `output`, so swaymsg can finish writing before pclose waits
    // for it.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        if (output != nullptr) {
            output->append(buffer, n);
        }
    }
    return pclose(pipe) == 0;
}

}  // namespace

void SwayServer::SetUp() {
    char folder[] = "/tmp/blobs-sway-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    // mkdtemp makes the folder with mode 0700, which would shut out "nobody".
    chmod(folder, 0755);  // traversable by sway's user
    const std::string runtime = folder_ + "/runtime";
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    const bool root = geteuid() == 0;
    if (root) {
        const passwd* user = getpwnam("nobody");
        ASSERT_NE(user, nullptr);
        ASSERT_EQ(chown(runtime.c_str(), user->pw_uid, user->pw_gid), 0);
    }
    const std::string config = folder_ + "/config";
    {
        std::ofstream file(config);
        file << "xwayland disable\n";
        // Outputs stand side by side: widths 1920 and 640 give HEADLESS-1 position 0 0 and
        // HEADLESS-2 position 1920 0. The inner scope closes the file before sway reads it.
        int x = 0;
        for (size_t i = 0; i < outputs_.size(); ++i) {
            const Output& o = outputs_[i];
            file << "output HEADLESS-" << i + 1 << " mode " << o.width << "x" << o.height << "@"
                 << o.hertz << "Hz position " << x << " 0\n";
            x += o.width;
        }
    }
    chmod(config.c_str(), 0644);
    const std::string swaySocket = runtime + "/sway.sock";

    pid_ = fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);  // gone with the test program, even if it crashes
        const int log = open((folder_ + "/sway.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(log, 1);
        dup2(log, 2);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        setenv("SWAYSOCK", swaySocket.c_str(), 1);
        setenv("WLR_BACKENDS", "headless", 1);
        setenv("WLR_LIBINPUT_NO_DEVICES", "1", 1);
        setenv("WLR_RENDERER", "pixman", 1);
        if (root) {
            // A change of user clears the parent-death signal: setpriv sets it again after it.
            execlp("setpriv", "setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                   "--pdeathsig", "TERM", "sway", "-c", config.c_str(),
                   static_cast<char*>(nullptr));
        } else {
            execlp("sway", "sway", "-c", config.c_str(), static_cast<char*>(nullptr));
        }
        // Reached only when exec failed; _exit skips the exit handlers and buffered output
        // inherited from the test program.
        _exit(127);
    }
    // Ready once its Wayland socket and its command socket both answer.
    const std::string wayland = runtime + "/wayland-1";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool ready = false;
    while (!ready && std::chrono::steady_clock::now() < deadline) {
        // The cheap file checks come first, so swaymsg is not started before both sockets exist.
        ready = std::filesystem::exists(wayland) && std::filesystem::exists(swaySocket) &&
                SwayMessage(swaySocket, "-t get_version");
        if (!ready) {
            // Zero means the child still runs. The id holds for setpriv too, as exec keeps the
            // process.
            ASSERT_EQ(waitpid(pid_, nullptr, WNOHANG), 0) << "sway ended at its start";
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ASSERT_TRUE(ready) << "sway did not start";
    // The headless backend starts with one output; the others are added and take their modes
    // and positions from the configuration.
    for (size_t i = 1; i < outputs_.size(); ++i) {
        ASSERT_TRUE(SwayMessage(swaySocket, "create_output"));
    }
    // With its quotes the name matches whole: "HEADLESS-1" is not found in "HEADLESS-10".
    const std::string last = '"' + ("HEADLESS-" + std::to_string(outputs_.size())) + '"';
    std::string listed;
    while (listed.find(last) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        // SwayMessage appends, so the previous answer must go first.
        listed.clear();
        SwayMessage(swaySocket, "-t get_outputs --raw", &listed);
    }
    ASSERT_NE(listed.find(last), std::string::npos) << "sway made no output " << last;
    unsetenv("DISPLAY");
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("WAYLAND_DISPLAY", "wayland-1", 1);
    setenv("SWAYSOCK", swaySocket.c_str(), 1);
}

void SwayServer::TearDown() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        // Waits for the exit, so sway no longer uses the folder when it is removed.
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    if (!folder_.empty()) {
        std::error_code error;
        std::filesystem::remove_all(folder_, error);
    }
}

}  // namespace gfx_test
