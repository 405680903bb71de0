#pragma once

// Points the process-wide log at a file of the test's own and reads its entries back without
// their time stamps; outside a LogFile, the log of the whole run is a scratch file (never the
// log_output.txt beside the test program).

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/logger.h"
#include "support/scratch_log.h"

namespace window_test {

class LogFile {
  public:
    explicit LogFile(const std::string& name)
        : path_(::testing::TempDir() + name + "_" + std::to_string(getpid()) + ".txt") {
        WorkSpace::Logger::RedirectInstance(path_);
    }
    // Back to the run's scratch log: later entries land nowhere near the build folder.
    ~LogFile() {
        WorkSpace::Logger::RedirectInstance(test_support::ScratchLog::Path());
        std::remove(path_.c_str());
    }

    // Every entry after "[HH:MM:SS] ", without the line end.
    std::vector<std::string> Messages() const {
        std::vector<std::string> messages;
        std::ifstream in(path_);
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            const size_t close = line.find("] ");
            messages.push_back(close == std::string::npos ? line : line.substr(close + 2));
        }
        return messages;
    }

  private:
    std::string path_;
};

inline const std::string kSeparator(84, '=');

// The entries of a successful Window::Create on a client area of `w` x `h`, whose device
// shows its frames as `presentation` says ("off screen, not paced", ...) with `renderer`.
inline std::vector<std::string> CreateEntries(int w, int h, const std::string& presentation,
                                              const std::string& renderer) {
    return {kSeparator,
            "Window rect: [0,0-" + std::to_string(w) + "," + std::to_string(h) + "]",
            "Window::Create() - Direct3DCreate9() create successfully",
            "Window::Create() - D3DCREATE_HARDWARE_VERTEXPROCESSING",
            "Window::Create() - CreateDevice successfully",
            "Window::Create() - Presentation: " + presentation + "; " + renderer,
            "Window::Create() - D3DXCreateFont() successfully",
            kSeparator};
}

}  // namespace window_test
