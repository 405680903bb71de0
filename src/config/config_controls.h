#pragma once

#include <optional>
#include <string>
#include <vector>

namespace config {

// What the user picked in the file chooser: full paths in the chooser's order.
struct FileChoice {
    std::vector<std::string> paths;
};

// The controls of the configuration dialog, as the dialog's commands see them. A toolkit
// implements it; the commands never touch the toolkit themselves.
//
// Setters only change what a control shows: they never report back to the commands (the
// commands write the store themselves). Indexes count from 0; -1 means "none".
class ConfigControls {
  public:
    virtual ~ConfigControls() = default;

    // The picture list: single selection; items are paths, kept as the bytes given.
    virtual int ListCount() const = 0;
    virtual void ListAppend(const std::string& path) = 0;
    virtual void ListDelete(int index) = 0;
    virtual void ListClear() = 0;
    virtual int ListSelection() const = 0;
    virtual void ListSelect(int index) = 0;
    virtual std::string ListItem(int index) const = 0;

    virtual bool ShowImagesChecked() const = 0;
    virtual void SetShowImagesChecked(bool checked) = 0;

    // The scheme combo box: item i is scheme i.
    virtual int SchemeSelection() const = 0;
    virtual void SetSchemeSelection(int index) = 0;

    // The sliders, range 1 to 100; a position outside it shows at the nearer end.
    virtual int SpeedPosition() const = 0;
    virtual void SetSpeedPosition(int position) = 0;
    virtual int SizePosition() const = 0;
    virtual void SetSizePosition(int position) = 0;

    // The open-file dialog: several existing regular files, "Image Files" only, starting in
    // `initialFolder` (empty: the user's pictures folder). Nothing when the user cancels.
    virtual std::optional<FileChoice> ChooseFiles(const std::string& initialFolder) = 0;

    // Redraws the list and the dialog.
    virtual void Repaint() = 0;

    // Tells the user that the settings could not be saved to `path`, and why.
    virtual void ShowSaveError(const std::string& path, const std::string& reason) = 0;

    // Tells the user that the settings file at `path` could not be read whole (`reason`), so
    // that the dialog will not overwrite it.
    virtual void ShowFileNotWhole(const std::string& path, const std::string& reason) = 0;

    // Tells the user that `count` pictures were not added because the list was full.
    virtual void ShowNotAdded(int count) = 0;

    // Tells the user that OK added the saver to XScreenSaver's list of screen savers in the
    // file at `path`. Only a dialog that keeps XScreenSaver's file in step is ever asked (the
    // installed Linux saver); a platform without XScreenSaver has nothing to say.
    virtual void ShowAddedToXScreenSaver(const std::string& path) { (void)path; }
};

}  // namespace config
