#pragma once

#include <string>
#include <vector>

namespace config::win32 {

// The full paths of the files in a shell drop (an HDROP), in the shell's order, as UTF-8.
// Does not release the drop.
std::vector<std::string> DroppedPaths(void* drop);

}  // namespace config::win32
