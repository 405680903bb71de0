#include "config/win32/single_dialog.h"

#include <cstdint>
#include <cwchar>

#include "platform/win32/wide_string.h"

namespace config::win32 {

std::wstring DialogClaimName(const std::string& settingsPath) {
    std::wstring path = platform::win32::Widen(settingsPath);
    std::wstring full(MAX_PATH, L'\0');
    DWORD length =
        GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length >= full.size()) {
        full.resize(length);
        length =
            GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    }
    if (length > 0 && length < full.size()) {
        path.assign(full.data(), length);
    }
    for (wchar_t& c : path) {
        if (c == L'/') {
            c = L'\\';
        }
    }
    if (!path.empty()) {
        CharUpperBuffW(path.data(), static_cast<DWORD>(path.size()));
    }
    // FNV-1a over the UTF-16 units: a name of fixed length, free of the backslashes that a
    // kernel object's name cannot hold.
    uint64_t hash = 14695981039346656037ull;
    for (wchar_t c : path) {
        hash = (hash ^ static_cast<uint16_t>(c)) * 1099511628211ull;
    }
    wchar_t name[64];
    std::swprintf(name, sizeof name / sizeof name[0], L"QoravexBlobs.Settings.%016llx",
                  static_cast<unsigned long long>(hash));
    return name;
}

DialogClaim::DialogClaim(const std::string& settingsPath) : name_(DialogClaimName(settingsPath)) {
    // Per session, as the dialog's windows are.
    mutex_ = CreateMutexW(nullptr, FALSE, (L"Local\\" + name_).c_str());
    // A claim that cannot be made at all (no rights, no memory) does not keep the user from
    // their settings: the dialog opens.
    owned_ = mutex_ == nullptr || GetLastError() != ERROR_ALREADY_EXISTS;
}

DialogClaim::~DialogClaim() {
    if (mutex_ != nullptr) {
        CloseHandle(mutex_);
    }
}

void DialogClaim::Mark(HWND dialog) const {
    SetPropW(dialog, name_.c_str(), reinterpret_cast<HANDLE>(1));
}

void DialogClaim::Unmark(HWND dialog) const {
    RemovePropW(dialog, name_.c_str());
}

namespace {

struct Search {
    const wchar_t* name;
    HWND found;
};

BOOL CALLBACK FindMarked(HWND window, LPARAM search) {
    auto& s = *reinterpret_cast<Search*>(search);
    if (GetPropW(window, s.name) != nullptr) {
        s.found = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

bool DialogClaim::BringOwnerToFront() const {
    constexpr int kAttempts = 100;  // 5 s: the first start may still be making its dialog
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        Search search{name_.c_str(), nullptr};
        EnumWindows(FindMarked, reinterpret_cast<LPARAM>(&search));
        if (search.found != nullptr) {
            // What is on top of the dialog: the message box or open-file dialog it shows.
            HWND front = GetLastActivePopup(search.found);
            if (IsIconic(search.found)) {
                ShowWindow(search.found, SW_RESTORE);
            }
            SetWindowPos(front, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
            SetForegroundWindow(front);
            return true;
        }
        Sleep(50);
    }
    return false;
}

}  // namespace config::win32
