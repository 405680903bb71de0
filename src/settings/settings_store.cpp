/*
 * Linear storage for the picture paths and the integer settings, in which a bad index or an
 * unknown key is absorbed instead of raising an error. Key lookups scan from the front, which a
 * table of four entries keeps cheap. ResetToDefaults has to run before Set can store a value,
 * because Set changes existing entries and adds none.
 */
#include "settings/settings_store.h"

std::string PictureList::Get(std::size_t index) const {
    if (index >= paths_.size()) {
        return {};
    }
    return paths_[index];
}

void PictureList::Remove(std::size_t index) {
    if (index < paths_.size()) {
        paths_.erase(paths_.begin() + static_cast<std::ptrdiff_t>(index));
    }
}

void PictureList::Insert(std::size_t index, std::string path) {
    // An index equal to the count lands here too: inserting at 3 in a list of three appends.
    if (index >= paths_.size()) {
        paths_.push_back(std::move(path));
        return;
    }
    paths_.insert(paths_.begin() + static_cast<std::ptrdiff_t>(index), std::move(path));
}

void ValueTable::ResetToDefaults() {
    entries_.clear();
    entries_.emplace_back(std::string(kBlobsSpeed), kDefaultBlobsSpeed);
    entries_.emplace_back(std::string(kBlobsSize), kDefaultBlobsSize);
    entries_.emplace_back(std::string(kShowImages), kDefaultShowImages);
    entries_.emplace_back(std::string(kSelectCubeMap), kDefaultSelectCubeMap);
}

bool ValueTable::Has(std::string_view key) const {
    for (const Entry& e : entries_) {
        if (e.first == key) {
            return true;
        }
    }
    return false;
}

std::int32_t ValueTable::Get(std::string_view key) const {
    for (const Entry& e : entries_) {
        if (e.first == key) {
            return e.second;
        }
    }
    return 0;
}

bool ValueTable::Set(std::string_view key, std::int32_t value) {
    for (Entry& e : entries_) {
        if (e.first == key) {
            e.second = value;
            return true;
        }
    }
    return false;
}
