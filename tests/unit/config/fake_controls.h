/*
 * Keeps the dialog's state in plain public members, so a test can set a control directly, run a
 * command and compare the result. Setters overwrite that state, while messages and repaints are
 * only recorded, in call order, for later checks. File choices run the other way: a test queues
 * the answers before the command that asks for them.
 */
#pragma once

// A list box, check box, combo box and two sliders in memory, for the dialog's commands.

#include <algorithm>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "config/config_controls.h"

class FakeControls : public config::ConfigControls {
  public:
    int ListCount() const override { return static_cast<int>(items.size()); }
    void ListAppend(const std::string& path) override { items.push_back(path); }
    // The index must name an existing item, since erase does not check it. The selection follows
    // its item: with 2 selected, deleting 0 makes it 1, deleting 2 makes it -1, and deleting 3
    // leaves it at 2.
    void ListDelete(int index) override {
        items.erase(items.begin() + index);
        if (selection == index) {
            selection = -1;
        } else if (selection > index) {
            --selection;
        }
    }
    void ListClear() override {
        items.clear();
        selection = -1;
    }
    int ListSelection() const override { return selection; }
    void ListSelect(int index) override { selection = index; }
    // A bad index, including the -1 of no selection, throws std::out_of_range here.
    std::string ListItem(int index) const override { return items.at(index); }
    bool ShowImagesChecked() const override { return showImages; }
    void SetShowImagesChecked(bool checked) override { showImages = checked; }
    int SchemeSelection() const override { return scheme; }
    void SetSchemeSelection(int index) override { scheme = index; }
    int SpeedPosition() const override { return speed; }
    void SetSpeedPosition(int position) override { speed = Clamp(position); }
    int SizePosition() const override { return size; }
    void SetSizePosition(int position) override { size = Clamp(position); }
    // The folder is recorded even when the answer is Cancel. A queued nullopt also cancels, which
    // lets a test place a Cancel between two real choices.
    std::optional<config::FileChoice> ChooseFiles(const std::string& initialFolder) override {
        chooserFolders.push_back(initialFolder);
        if (choices.empty()) {
            return std::nullopt;
        }
        std::optional<config::FileChoice> choice = choices.front();
        choices.pop_front();
        return choice;
    }
    void Repaint() override { ++repaints; }
    void ShowSaveError(const std::string& path, const std::string& reason) override {
        errors.push_back(path + ": " + reason);
    }
    void ShowFileNotWhole(const std::string& path, const std::string& reason) override {
        notWhole.push_back(path + ": " + reason);
    }
    void ShowNotAdded(int count) override { notAdded.push_back(count); }
    void ShowAddedToXScreenSaver(const std::string& path) override { addedTo.push_back(path); }

    // Bounds what the slider setters store: 0 becomes 1 and 250 becomes 100. A test that assigns
    // speed or size directly bypasses this.
    static int Clamp(int v) { return std::clamp(v, 1, 100); }

    std::vector<std::string> items;
    int selection = -1;
    bool showImages = false;
    int scheme = -1;
    int speed = 1;
    int size = 1;
    // What the chooser answers, one per Add; nothing queued means Cancel.
    std::deque<std::optional<config::FileChoice>> choices;
    std::vector<std::string> chooserFolders;
    int repaints = 0;
    std::vector<std::string> errors;
    std::vector<std::string> notWhole;
    std::vector<int> notAdded;
    std::vector<std::string> addedTo;  // XScreenSaver files that OK added the saver to
};
