#include "settings/settings_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>

#include "platform/file_replace.h"
#include "platform/legacy_text.h"
#include "platform/logger.h"
#include "platform/program_path.h"
#include "platform/regular_file.h"
#include "platform/user_files.h"
#include "platform/utf8.h"

namespace {

bool IsCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads the values phase line "Key value". Only U+0020 separates the key.
void ApplyValueLine(SettingsStore& store, std::string_view line) {
    std::size_t start = 0;
    while (start < line.size() && line[start] == ' ') {
        ++start;
    }
    if (start == line.size()) {
        return;  // empty or blank line
    }
    std::size_t end = line.find(' ', start);
    if (end == std::string_view::npos || end + 1 == line.size()) {
        return;  // the key ends the line: no value text
    }
    std::string_view key = line.substr(start, end - start);
    store.Values.Set(key, ParseSettingsInteger(line.substr(end + 1)));
}

class SettingsTextReader {
  public:
    explicit SettingsTextReader(SettingsStore& store) : store_(store) {
        store_.Pictures.RemoveAll();
        store_.Values.ResetToDefaults();
    }

    // One line without its line end.
    void Line(std::string_view line) {
        if (inValues_) {
            ApplyValueLine(store_, line);
        } else if (line == kPictureInfoEnd) {
            inValues_ = true;
        } else if (line != kPictureInfoBegin) {
            store_.Pictures.Add(std::string(line));
        }
    }

  private:
    SettingsStore& store_;
    bool inValues_ = false;
};

// Drops one LF and the CR before it, if any. A NUL ends the line's text: what follows it
// up to the line end is not part of the line.
std::string_view StripLineEnd(std::string_view line) {
    if (!line.empty() && line.back() == '\n') {
        line.remove_suffix(1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
    }
    if (const std::size_t nul = line.find('\0'); nul != std::string_view::npos) {
        line = line.substr(0, nul);
    }
    return line;
}

}  // namespace

std::int32_t ParseSettingsInteger(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsCSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulate the magnitude; stop growing once it is past every 32-bit limit.
    constexpr std::int64_t kCap =
        static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1;
    std::int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > kCap) {
            magnitude = kCap;
        }
    }
    std::int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<std::int32_t>::max()) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (value < std::numeric_limits<std::int32_t>::min()) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);
}

void ReadSettingsText(SettingsStore& store, std::string_view text) {
    SettingsTextReader reader(store);
    while (!text.empty()) {
        std::size_t lf = text.find('\n');
        std::size_t length = lf == std::string_view::npos ? text.size() : lf + 1;
        reader.Line(StripLineEnd(text.substr(0, length)));
        text.remove_prefix(length);
    }
}

std::string SettingsTextAsUtf8(std::string_view bytes) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        bytes.remove_prefix(kByteOrderMark.size());
    return platform::IsUtf8Text(bytes) ? std::string(bytes) : platform::LegacyTextToUtf8(bytes);
}

namespace {

// True for the whole text of a save: every save ends with the last value's line, so a save
// cut short lacks it or its line end.
bool IsWholeSave(std::string_view text) {
    constexpr std::string_view kLast = "\nSelectCubeMap ";
    if (text.substr(0, kPictureInfoBegin.size()) != kPictureInfoBegin ||
        text.size() < kLast.size() + 3 || text.substr(text.size() - 2) != "\r\n") {
        return false;
    }
    const size_t last = text.rfind(kLast, text.size() - 3);
    if (last == std::string_view::npos) {
        return false;
    }
    std::string_view value = text.substr(last + kLast.size());
    value.remove_suffix(2);
    if (!value.empty() && value.front() == '-') {
        value.remove_prefix(1);
    }
    return !value.empty() && value.find_first_not_of("0123456789") == std::string_view::npos;
}

// With the settings file missing, the newest whole temporary file of a save that was cut
// short just before it took the file's place holds what the user saved last: that is read.
bool ReadInterruptedSave(SettingsStore& store, const std::string& path) {
    for (const std::string& candidate : InterruptedReplacements(path)) {
        std::string text;
        if (platform::ReadRegularFile(candidate, kMaxSettingsFileBytes, &text) ==
                platform::FileReadResult::Ok &&
            IsWholeSave(text)) {
            try {
                ReadSettingsText(store, SettingsTextAsUtf8(text));
                return true;
            } catch (const std::bad_alloc&) {
                ReadSettingsText(store, {});
                return false;
            }
        }
    }
    return false;
}

}  // namespace

bool ReadSettingsFile(SettingsStore& store, const std::string& path) {
    std::error_code error;
    return ReadSettingsFile(store, path, error) == SettingsFileRead::Read;
}

namespace {

// The reason given for a settings file name that leads to a device, FIFO, socket or folder.
class SettingsFileCategory : public std::error_category {
  public:
    const char* name() const noexcept override { return "settings file"; }
    std::string message(int) const override { return "Not a regular file"; }
};

std::error_code NotARegularFile() {
    static const SettingsFileCategory category;
    return std::error_code(1, category);
}

}  // namespace

std::error_code ReadWholeUserFile(const std::string& path, std::string& bytes) {
    errno = 0;
    switch (platform::ReadRegularFile(path, kMaxSettingsFileBytes, &bytes)) {
        case platform::FileReadResult::Ok:
            return {};
        case platform::FileReadResult::NotRegular:
            return NotARegularFile();
        case platform::FileReadResult::TooLarge:
            return std::make_error_code(std::errc::file_too_large);
        case platform::FileReadResult::Unreadable:
            break;
    }
    const int reason = errno != 0 ? errno : EIO;
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 && errno == ENOENT) {
        return std::make_error_code(std::errc::no_such_file_or_directory);
    }
    return std::error_code(reason, std::generic_category());
}

namespace {

SettingsFileRead ReadWholeSettingsFile(SettingsStore& store, const std::string& path,
                                       std::error_code& error) {
    SettingsTextReader reset(store);  // whatever happens, the store starts from the defaults
    // The whole file is read first, through a non-blocking open: a FIFO, device or folder
    // under the settings file's name is never read, and never replaced either (OK would write
    // into the device the name leads to).
    std::string text;
    if (const std::error_code failed = ReadWholeUserFile(path, text)) {
        if (failed == std::errc::no_such_file_or_directory) {
            return ReadInterruptedSave(store, path) ? SettingsFileRead::Read
                                                    : SettingsFileRead::Missing;
        }
        error = failed;
        return SettingsFileRead::NotRead;
    }
    try {
        ReadSettingsText(store, SettingsTextAsUtf8(text));
    } catch (const std::bad_alloc&) {
        // No memory for a picture path: the store keeps what was read before it.
        error = std::make_error_code(std::errc::not_enough_memory);
        return SettingsFileRead::NotRead;
    }
    return SettingsFileRead::Read;
}

}  // namespace

SettingsFileRead ReadSettingsFile(SettingsStore& store, const std::string& path,
                                  std::error_code& error) {
    error.clear();
    const SettingsFileRead read = ReadWholeSettingsFile(store, path, error);
    if (read == SettingsFileRead::NotRead) {
        // The user's settings are not in effect: the log says which file and why.
        const std::string message = "ReadSettingsFile() - " + path + " was not read (" +
                                    error.message() + "); the defaults are used";
        WorkSpace::Logger::Instance().WriteError(message.c_str());
    }
    return read;
}

std::string FormatSettingsText(const SettingsStore& store) {
    std::string text;
    text.append(kPictureInfoBegin).append("\r\n");
    for (const std::string& path : store.Pictures.All()) {
        text.append(path).append("\r\n");
    }
    text.append(kPictureInfoEnd).append("\r\n");
    for (std::string_view key : {kBlobsSpeed, kBlobsSize, kShowImages, kSelectCubeMap}) {
        text.append(key).append(" ").append(std::to_string(store.Values.Get(key))).append("\r\n");
    }
    return text;
}

bool WriteSettingsFile(const SettingsStore& store, const std::string& path) {
    std::error_code error;
    return WriteSettingsFile(store, path, error);
}

bool WriteSettingsFile(const SettingsStore& store, const std::string& path,
                       std::error_code& error) {
    error.clear();
    // The text is made before the file is touched, so a failure leaves the old file.
    std::string text;
    try {
        text = FormatSettingsText(store);
    } catch (const std::bad_alloc&) {
        error = std::make_error_code(std::errc::not_enough_memory);
        return false;
    }
    // Never a file that the reader would refuse: what OK writes is read back whole.
    if (text.size() > kMaxSettingsFileBytes) {
        error = std::make_error_code(std::errc::file_too_large);
        return false;
    }
    // The user's own settings folder (an installed program's) is made on the first write;
    // no other folder is ever made.
    const std::string folder = platform::FolderOf(path);
    // When that fails, its reason is the one to tell (the write would only find the folder
    // missing).
    if (!folder.empty() && folder == platform::UserFileFoldersOfThisProgram().settings &&
        !platform::MakeUserFolder(folder, &error)) {
        return false;
    }
    return ReplaceFileContent(path, text, error);
}
