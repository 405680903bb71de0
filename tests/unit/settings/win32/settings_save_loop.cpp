// Saves the settings file at argv[1] again and again, the two stores of SaveStore in turn,
// for a test that kills it at many moments. The named event argv[2] is set once the saves
// begin.

#include <windows.h>

#include "save_stores.h"
#include "settings/settings_file.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 3)
        return 2;
    const std::string path = platform::win32::Narrow(argv[1]);
    const SettingsStore stores[2] = {win32test::SaveStore(0), win32test::SaveStore(1)};
    HANDLE started = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[2]);
    if (started == nullptr)
        return 3;
    SetEvent(started);
    for (unsigned i = 1;; ++i) {
        if (!WriteSettingsFile(stores[i % 2], path))
            return 1;
    }
}
