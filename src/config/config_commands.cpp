#include "config/config_commands.h"

#include <cstring>

#include "config/picture_drops.h"
#include "config/picture_files.h"
#include "platform/file_replace.h"
#include "platform/path_separators.h"
#include "platform/regular_file.h"
#include "settings/settings_file.h"
#include "settings/xscreensaver_file.h"

namespace config {

// A choice of one file leaves the folder as it was. Several give the first one's folder with its
// separator: /pics/a.png and /pics/b.png give /pics/.
std::string NextAddFolder(const std::vector<std::string>& paths, const std::string& current) {
    if (paths.size() < 2) {
        return current;
    }
    const size_t slash = paths.front().find_last_of(platform::kPathSeparators);
    if (slash == std::string::npos) {
        return current;
    }
    return paths.front().substr(0, slash + 1);
}

void ConfigCommands::Initialise(const std::string& settingsPath) {
    // A store that already holds pictures is taken as loaded, and the file is not read over it.
    if (store_.Pictures.GetCount() == 0) {
        std::error_code error;
        if (ReadSettingsFile(store_, settingsPath, error) == SettingsFileRead::NotRead) {
            // Kept beyond this message: while it is set, OkCommand refuses to write, so a file
            // that could not be read is not replaced by what the dialog shows.
            notWholeReason_ = error.message();
            controls_.ShowFileNotWhole(settingsPath, notWholeReason_);
        }
    }
    if (store_.Values.All().empty()) {
        store_.Values.ResetToDefaults();
    }
    // What XScreenSaver runs the saver with is what the dialog shows.
    if (const std::optional<std::string> text = ReadXScreenSaverFile()) {
        if (auto arguments = FindSaverEntryArguments(*text, kXScreenSaverProgram)) {
            ApplySaverEntryArguments(*arguments, store_);
        }
    }
    controls_.ListClear();
    for (const std::string& path : store_.Pictures.All()) {
        if (controls_.ListCount() >= kMaxListedPictures) {
            break;  // the rest stay in the store, after every listed picture
        }
        controls_.ListAppend(path);
    }
    controls_.SetSpeedPosition(store_.Values.Get(kBlobsSpeed));
    controls_.SetSizePosition(store_.Values.Get(kBlobsSize));
    controls_.SetShowImagesChecked(store_.Values.Get(kShowImages) != 0);
    const int scheme = store_.Values.Get(kSelectCubeMap);
    // A stored scheme outside the known range selects nothing instead of passing a bad index to
    // the control.
    controls_.SetSchemeSelection(scheme >= 0 && scheme < kSchemeCount ? scheme : -1);
    // The sliders report what they show.
    SpeedChanged();
    SizeChanged();
}

bool ConfigCommands::AppendToPictureList(const std::string& path) {
    const int count = controls_.ListCount();
    if (count >= kMaxListedPictures) {
        return false;
    }
    controls_.ListAppend(path);
    // Pictures of the file beyond what the list shows stay behind the listed ones.
    store_.Pictures.Insert(static_cast<size_t>(count), path);
    return true;
}

void ConfigCommands::AddPicturesCommand() {
    if (std::optional<FileChoice> choice = controls_.ChooseFiles(addFolder_)) {
        addFolder_ = NextAddFolder(choice->paths, addFolder_);
        AppendAll(choice->paths);
        // Looks at the whole list, so the check is also set when this choice added nothing to a
        // list that has pictures.
        if (controls_.ListCount() > 0) {
            SetShowImages(true);
        }
    }
    controls_.Repaint();
}

void ConfigCommands::RemovePictureCommand() {
    const int selected = controls_.ListSelection();
    if (selected >= 0) {
        controls_.ListDelete(selected);
        store_.Pictures.Remove(static_cast<size_t>(selected));
    }
    // Selects the row above the removed one: after row 3, row 2. Row 0 and no selection (-1) both
    // lead to 0, which the test below rejects for an empty list.
    const int next = selected - 1 > 0 ? selected - 1 : 0;
    if (next < controls_.ListCount()) {
        controls_.ListSelect(next);
    }
    if (controls_.ListCount() == 0) {
        SetShowImages(false);
    }
    controls_.Repaint();
}

void ConfigCommands::RemoveAllPicturesCommand() {
    controls_.ListClear();
    // Also drops the pictures that the list had no room for.
    store_.Pictures.RemoveAll();
    SetShowImages(false);
    controls_.Repaint();
}

void ConfigCommands::DropFiles(const std::vector<std::string>& paths) {
    std::vector<std::string> pictures;
    for (const std::string& path : paths) {
        if (IsDroppablePicture(path) && IsRegularFile(path)) {
            pictures.push_back(path);
        }
    }
    AppendAll(pictures);
    controls_.Repaint();
}

void ConfigCommands::AppendAll(const std::vector<std::string>& paths) {
    int notAdded = 0;
    for (const std::string& path : paths) {
        // The settings file holds one picture a line: a name with a line feed would come back
        // as other names or as value lines, so it is no picture the list can keep.
        if (path.find('\n') != std::string::npos) {
            continue;
        }
        if (!AppendToPictureList(path)) {
            ++notAdded;
        }
    }
    if (notAdded > 0) {
        controls_.ShowNotAdded(notAdded);
    }
}

void ConfigCommands::DropUriList(std::string_view uriList) {
    DropFiles(FilePathsFromUriList(uriList));
}

void ConfigCommands::ShowImagesChanged() {
    store_.Values.Set(kShowImages, controls_.ShowImagesChecked() ? 1 : 0);
}

void ConfigCommands::SpeedChanged() {
    store_.Values.Set(kBlobsSpeed, controls_.SpeedPosition());
}

void ConfigCommands::SizeChanged() {
    store_.Values.Set(kBlobsSize, controls_.SizePosition());
}

bool ConfigCommands::OkCommand(const std::string& settingsPath) {
    store_.Values.Set(kSelectCubeMap, controls_.SchemeSelection());
    if (!notWholeReason_.empty()) {
        controls_.ShowFileNotWhole(settingsPath, notWholeReason_);
        return false;
    }
    std::error_code error;
    if (!WriteSettingsFile(store_, settingsPath, error)) {
        controls_.ShowSaveError(settingsPath, error.message());
        return false;
    }
    if (xscreensaverPath_.empty()) {
        return true;  // not the installed saver: XScreenSaver does not run this copy
    }
    // Read afresh: XScreenSaver's settings tool may have saved its file meanwhile. A user
    // without a file of their own has XScreenSaver's defaults. A file that is there but cannot
    // be read whole is never replaced, and the user hears that XScreenSaver keeps its values.
    std::error_code unread;
    std::optional<std::string> text = ReadXScreenSaverFile(&unread);
    if (!text) {
        if (unread != std::errc::no_such_file_or_directory) {
            controls_.ShowSaveError(xscreensaverPath_, unread.message());
            return false;
        }
        text.emplace();
    }
    const auto arguments = FindSaverEntryArguments(*text, kXScreenSaverProgram);
    const bool adding = !arguments;
    std::string updated;
    if (arguments) {
        updated = *ReplaceSaverEntryArguments(*text, kXScreenSaverProgram,
                                              SaverEntryArgumentsFor(*arguments, store_));
    } else {
        // An installed saver that XScreenSaver does not list yet: OK adds it to the list, so
        // that its settings tool shows it and random mode may pick it.
        std::string defaults;
        platform::ReadRegularFile(kXScreenSaverSystemDefaults, kMaxSettingsFileBytes, &defaults);
        updated = AddSaverEntry(*text, defaults, kXScreenSaverProgram,
                                SaverEntryArgumentsFor({"--root"}, store_));
    }
    if (updated == *text) {
        return true;
    }
    if (ReplaceFileContent(xscreensaverPath_, updated, error)) {
        if (adding) {
            // The list changed under the user's hands: say so, and where to find the saver.
            controls_.ShowAddedToXScreenSaver(xscreensaverPath_);
        }
        return true;
    }
    controls_.ShowSaveError(xscreensaverPath_, error.message());
    return false;
}

std::optional<std::string> ConfigCommands::ReadXScreenSaverFile(std::error_code* error) const {
    if (xscreensaverPath_.empty()) {
        return std::nullopt;  // not used (OK never asks then)
    }
    std::string bytes;
    const std::error_code failed = ReadWholeUserFile(xscreensaverPath_, bytes);
    if (error != nullptr) {
        *error = failed;
    }
    if (failed) {
        return std::nullopt;
    }
    return bytes;
}

// Reads the controls and not the store, so the preview follows what the dialog shows before OK
// saves it.
PreviewSettings ConfigCommands::ReadPreviewSettings() {
    PreviewSettings settings;
    settings.values =
        ComputeRuntimeValues(controls_.SpeedPosition(), controls_.SizePosition(),
                             controls_.SchemeSelection(), controls_.ShowImagesChecked() ? 1 : 0);
    // List item i is picture i of the store; the pictures beyond the list stay in the store
    // for OK to keep, and are not shown.
    const int count = controls_.ListCount();
    for (int i = 0; i < count; ++i) {
        settings.pictures.push_back(controls_.ListItem(i));
    }
    return settings;
}

// Writes the store directly, so it does not depend on the control reporting a change made by code.
void ConfigCommands::SetShowImages(bool checked) {
    controls_.SetShowImagesChecked(checked);
    store_.Values.Set(kShowImages, checked ? 1 : 0);
}

}  // namespace config
