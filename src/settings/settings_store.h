#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Names of the four integer settings, in the order the file holds them.
inline constexpr std::string_view kBlobsSpeed = "BlobsSpeed";
inline constexpr std::string_view kBlobsSize = "BlobsSize";
inline constexpr std::string_view kShowImages = "ShowImages";
inline constexpr std::string_view kSelectCubeMap = "SelectCubeMap";

inline constexpr std::int32_t kDefaultBlobsSpeed = 60;
inline constexpr std::int32_t kDefaultBlobsSize = 90;
inline constexpr std::int32_t kDefaultShowImages = 0;
inline constexpr std::int32_t kDefaultSelectCubeMap = 0;

// Ordered list of picture paths (byte strings, kept exactly as given).
// Duplicates and empty entries are allowed; neither count nor length is limited.
class PictureList {
  public:
    std::size_t GetCount() const { return paths_.size(); }
    // The path at index, or an empty string when index is outside the list.
    std::string Get(std::size_t index) const;
    void Add(std::string path) { paths_.push_back(std::move(path)); }
    // Puts `path` before the entry at index; at the end when index is not below the count.
    void Insert(std::size_t index, std::string path);
    // Nothing happens when index is not below the count.
    void Remove(std::size_t index);
    void RemoveAll() { paths_.clear(); }
    const std::vector<std::string>& All() const { return paths_; }

  private:
    std::vector<std::string> paths_;
};

// Small ordered map of the integer settings. Keys compare exactly (case-sensitive,
// whole string); the first match wins. Setting a key that is absent does nothing
// and reports false: that is how the file reader drops unknown keys.
class ValueTable {
  public:
    using Entry = std::pair<std::string, std::int32_t>;

    // Empties the table and inserts the four keys with their defaults, in file order.
    void ResetToDefaults();
    void Clear() { entries_.clear(); }
    bool Has(std::string_view key) const;
    // The value under key; 0 when the key is absent (never the case after a reset).
    std::int32_t Get(std::string_view key) const;
    bool Set(std::string_view key, std::int32_t value);
    const std::vector<Entry>& All() const { return entries_; }

  private:
    std::vector<Entry> entries_;
};

// What the user chose in the configuration dialog: the pictures and the four
// integer settings. Empty at construction; a read of the settings file fills it.
class SettingsStore {
  public:
    PictureList Pictures;
    ValueTable Values;
};
