// Configuration mode on Windows, until the dialog of templates 101 and 102 exists: a message
// box that says where the settings are edited, then the process ends with exit code 0.
#include <windows.h>

#include <string>

#include "config/config_mode.h"
#include "settings/settings_path.h"

namespace {

std::wstring Widen(const std::string& utf8) {
    if (utf8.empty()) {
        return {};
    }
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0) {
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                            size);
    }
    return wide;
}

}  // namespace

bool RegisterDialogClasses(const char*) {
    std::wstring text =
        L"Qoravex Blobs has no settings dialog on Windows yet.\n\n"
        L"Its settings are edited in the text file Blobs.scr.settings";
    const std::wstring path = Widen(SettingsFilePath());
    if (!path.empty()) {
        text += L":\n" + path;
    }
    text +=
        L"\n\nThe pictures go one path a line between \"#Picture Info _ begin\" and "
        L"\"#Picture Info _ end\", then one line each: BlobsSpeed and BlobsSize (1 to 100), "
        L"ShowImages (0 or 1), SelectCubeMap (0 to 3).";
    MessageBoxW(nullptr, text.c_str(), L"Qoravex Blobs Screen Saver",
                MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
    return true;
}
