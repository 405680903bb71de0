#pragma once

#include <string>
#include <vector>

namespace config {

// True when `path` names an existing regular file (after symbolic links): only such a file can
// be a picture. A folder, a device, a FIFO or a name that does not exist is none.
bool IsRegularFile(const std::string& path);

// What the file chooser's answer comes to.
struct ChosenPaths {
    std::vector<std::string> files;  // the regular files among the answer, in its order
    // When no file was among it: the folder the chooser should show instead, the answer's
    // first path when that is a folder, else its nearest existing parent folder (a typed name
    // that does not exist, or GTK's completion of a folder's name prefix). Empty otherwise.
    std::string folderToOpen;
};

ChosenPaths ExamineChosenPaths(const std::vector<std::string>& paths);

}  // namespace config
