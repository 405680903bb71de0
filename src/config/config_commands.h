#pragma once

#include <optional>
#include <string>
#include <system_error>
#include <string_view>
#include <vector>

#include "config/config_controls.h"
#include "settings/runtime_values.h"
#include "settings/settings_store.h"

namespace config {

// The list shows at most this many pictures.
inline constexpr int kMaxListedPictures = 21;
// The scheme combo box lists this many schemes; item i is scheme i.
inline constexpr int kSchemeCount = 4;

// What the preview runs with: the values the controls show and the listed pictures.
struct PreviewSettings {
    RuntimeValues values;
    std::vector<std::string> pictures;
};

// The configuration dialog's state and commands, over its controls and the settings store.
// Runs on the dialog's thread. List item i and entry i of the store's pictures always stand
// for the same picture.
class ConfigCommands {
  public:
    ConfigCommands(ConfigControls& controls, SettingsStore& store)
        : controls_(controls), store_(store) {}

    // Keeps the saver's entry in XScreenSaver's file at `path` in step with the dialog:
    // Initialise then shows the values that entry makes the saver use, and OK writes the
    // dialog's values into it as well. Only for the installed saver, the one XScreenSaver runs.
    void UseXScreenSaverFile(std::string path) { xscreensaverPath_ = std::move(path); }

    // Fills the controls: reads the settings file at `settingsPath` when the store holds no
    // pictures, takes the values of XScreenSaver's entry over them (UseXScreenSaverFile),
    // lists the pictures, sets the sliders, Show images and the scheme. The sliders then
    // report their positions, so a value outside 1..100 becomes the shown one. A file
    // that exists but could not be read whole is never overwritten: the user is told now,
    // and OK refuses to save.
    void Initialise(const std::string& settingsPath);

    // Adds `path` as the last list item while the list holds fewer than 21 items, and puts it
    // into the store at the same position. False when the list is full.
    bool AppendToPictureList(const std::string& path);

    // Add: the file chooser; every chosen path is listed (up to the limit; the user is told
    // how many did not fit); Show images is checked when the list holds an item. After a
    // multiple selection the next Add starts in the folder of the chosen files.
    void AddPicturesCommand();
    // Remove: the selected item goes; the item before it (or the first) becomes selected;
    // an emptied list clears Show images.
    void RemovePictureCommand();
    // Remove All: list and pictures emptied, Show images cleared.
    void RemoveAllPicturesCommand();

    // Dropped files, in order: regular files with a picture extension are listed (the user is
    // told how many did not fit); Show images stays.
    void DropFiles(const std::vector<std::string>& paths);
    // The same for the text of a text/uri-list drop; URIs that are not local files are skipped.
    void DropUriList(std::string_view uriList);

    // The store follows the controls.
    void ShowImagesChanged();
    void SpeedChanged();
    void SizeChanged();

    // OK: stores the scheme and writes the settings file, then the values into XScreenSaver's
    // entry when there is one. True when written (the dialog may close); otherwise the user
    // was told and the dialog stays.
    bool OkCommand(const std::string& settingsPath);

    // Preview: the runtime values from the controls (the store's values are not used) and the
    // listed pictures. The store keeps its pictures, those beyond the list's 21 included.
    PreviewSettings ReadPreviewSettings();

    // The folder the next Add starts in (empty: the chooser's own choice).
    const std::string& AddFolder() const { return addFolder_; }

  private:
    void SetShowImages(bool checked);
    // Lists `paths` in order as far as the list takes them; tells the user of the rest. A name
    // holding a line feed is left out: the settings file could not hold it.
    void AppendAll(const std::vector<std::string>& paths);
    // XScreenSaver's file, when used and read whole (as a settings file is); none otherwise,
    // with the reason in `error` when given.
    std::optional<std::string> ReadXScreenSaverFile(std::error_code* error = nullptr) const;

    ConfigControls& controls_;
    SettingsStore& store_;
    std::string addFolder_;
    // Why the settings file could not be read whole; empty when it was, or was missing.
    std::string notWholeReason_;
    std::string xscreensaverPath_;
};

// The folder the next Add starts in after choosing `paths`: the folder of the first path
// (ending with its separator) after a multiple selection; `current` after a single one or none.
std::string NextAddFolder(const std::vector<std::string>& paths, const std::string& current);

}  // namespace config
