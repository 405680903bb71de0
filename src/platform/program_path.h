#pragma once

#include <string>

namespace platform {

// Full path of the running executable, as the kernel reports it (/proc/self/exe).
// Empty when it cannot be read.
std::string ProgramPath();

// Directory of ProgramPath(), ending with '/'. Empty when the path cannot be read.
std::string ProgramFolder();

// Directory part of a path, ending with '/'; "" when the path has no '/'.
std::string FolderOf(const std::string& path);

}  // namespace platform
