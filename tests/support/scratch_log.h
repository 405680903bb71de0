#pragma once

// The process-wide log of a test program, pointed at a scratch folder of its own for the whole
// run (never beside the test program, in the build folder) and removed at the end. Including
// this header registers it; ScratchLog::Text() gives what was logged so far.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/logger.h"
#include "support/portable_test.h"

namespace test_support {

class ScratchLog : public testing::Environment {
  public:
    void SetUp() override { WorkSpace::Logger::RedirectInstance(Path()); }
    void TearDown() override {
        std::error_code error;
        std::filesystem::remove_all(Folder(), error);
    }
    static std::string Path() { return (Folder() / "log_output.txt").string(); }
    static std::string Text() {
        std::ifstream in(Path(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

  private:
    static const std::filesystem::path& Folder() {
        static const std::filesystem::path folder = MakeTempFolder("blobs-log-");
        return folder;
    }
};

inline testing::Environment* const scratchLog = testing::AddGlobalTestEnvironment(new ScratchLog);

}  // namespace test_support
