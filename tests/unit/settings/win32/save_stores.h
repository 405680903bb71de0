#pragma once

// Two settings stores of different sizes and values, for tests that tell which save a file
// holds: the larger takes long enough to write that a kill often lands inside it.

#include <string>

#include "platform/win32/wide_string.h"
#include "settings/settings_store.h"

namespace win32test {

inline SettingsStore SaveStore(int which) {
    SettingsStore store;
    store.Values.ResetToDefaults();
    const int pictures = which == 0 ? 3000 : 7;
    for (int i = 0; i < pictures; ++i)
        store.Pictures.Add("C:\\Bilder-Привет-写真\\" + std::to_string(which) + "\\" +
                           std::to_string(i) + ".jpg");
    store.Values.Set(kBlobsSpeed, which == 0 ? 11 : 99);
    store.Values.Set(kSelectCubeMap, which == 0 ? 3 : 2);
    return store;
}

inline bool SameStore(const SettingsStore& a, const SettingsStore& b) {
    return a.Pictures.All() == b.Pictures.All() && a.Values.All() == b.Values.All();
}

}  // namespace win32test
