#pragma once

#include <cstdint>

// Numbers of the dialog's texts in the text storage.
namespace config::texts {

inline constexpr uint32_t kOk = 0;
inline constexpr uint32_t kCancel = 1;
inline constexpr uint32_t kPreview = 2;
inline constexpr uint32_t kRemove = 3;
inline constexpr uint32_t kRemoveAll = 4;
inline constexpr uint32_t kShowImages = 5;
inline constexpr uint32_t kSelectScheme = 6;
inline constexpr uint32_t kFiles = 7;
inline constexpr uint32_t kOpen = 15;
inline constexpr uint32_t kAdd = 18;
inline constexpr uint32_t kTitle = 24;
inline constexpr uint32_t kSpeed = 35;
inline constexpr uint32_t kSize = 36;
inline constexpr uint32_t kFirstScheme = 37;  // schemes are 37 to 40, in order
inline constexpr uint32_t kHintFirst = 52;
inline constexpr uint32_t kHintSecond = 53;

}  // namespace config::texts
