#pragma once

// One configuration dialog per settings file: a second start for the same file brings the
// open dialog to the front instead of opening another over it, whose OK would silently undo
// the first one's. A named mutex, keyed by the settings file's full path, is the claim; the
// dialog that holds it carries a window property of the same name, by which a later start
// finds it.

#include <windows.h>

#include <string>

namespace config::win32 {

// The claim's name for `settingsPath`: the same for every spelling Windows takes for one
// file (case, a relative path, / for \).
std::wstring DialogClaimName(const std::string& settingsPath);

class DialogClaim {
  public:
    explicit DialogClaim(const std::string& settingsPath);
    ~DialogClaim();
    DialogClaim(const DialogClaim&) = delete;
    DialogClaim& operator=(const DialogClaim&) = delete;

    // True when this process holds the claim: its dialog is the file's only one.
    bool Owned() const { return owned_; }
    // Marks the dialog that holds the claim, for the later starts; Unmark before it goes.
    void Mark(HWND dialog) const;
    void Unmark(HWND dialog) const;
    // Brings the file's open dialog to the front (restored if minimised). It may still be
    // starting: it is looked for for a few seconds. False when none was found.
    bool BringOwnerToFront() const;

  private:
    std::wstring name_;
    HANDLE mutex_ = nullptr;
    bool owned_ = false;
};

}  // namespace config::win32
