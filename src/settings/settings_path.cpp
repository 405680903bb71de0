/*
 * Chooses the settings file's path from the running program's own path: an installed program uses
 * the user's settings folder, any other a file beside the program. An empty result means no path
 * could be determined.
 */
#include "settings/settings_path.h"

#include "platform/program_path.h"
#include "platform/user_files.h"

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

std::string SettingsFilePathFor(std::string_view path) {
    while (!path.empty() && IsSpace(path.back())) {
        path.remove_suffix(1);
    }
    while (!path.empty() && IsSpace(path.front())) {
        path.remove_prefix(1);
    }
    if (!path.empty() && path.front() == '"') {
        // Drops the last character along with the opening quote, without checking that it is a
        // quote.
        path = path.size() >= 2 ? path.substr(1, path.size() - 2) : std::string_view();
    }
    // The last three characters are replaced, whatever they are: "blob.scr" becomes "blob." and
    // then "blob.scr.settings".
    path.remove_suffix(path.size() < 3 ? path.size() : 3);
    std::string result(path);
    result += "scr.settings";
    return result;
}

bool RunsInstalled() {
    const std::string program = platform::ProgramPath();
    return !program.empty() && platform::IsInstalledProgramFolder(platform::FolderOf(program));
}

std::string SettingsFilePath() {
    const std::string program = platform::ProgramPath();
    if (program.empty()) {
        return {};
    }
    if (RunsInstalled()) {
        const std::string folder = platform::UserFileFoldersOfThisProgram().settings;
        return folder.empty() ? folder : folder + kInstalledSettingsFileName;
    }
    return SettingsFilePathFor(program);
}
