/*
 * Answers a query for one registry key from a text file and the process environment.
 * ReadMachineKey loads the file into memory, ParseRegistryKey scans it line by line and gathers
 * the values under the wanted key, and the locale then supplies the language value if the file
 * left it out. Key paths and value names are folded before they are compared or stored. Nothing is
 * cached here: ReadMachineKey consults the file and the environment again on each call.
 */
#include "platform/linux/machine_registry.h"

#include <cstdlib>
#include <cstring>
#include <istream>
#include <sstream>

#include "platform/regular_file.h"
#include "platform/utf8.h"

namespace platform {

namespace {

constexpr const char* kDefaultRegistryFile = "/etc/qoravex-blobs/registry";
// Compared directly with NormalizeKey's result, so it must stay folded and without outer
// backslashes, or the locale fallback would not match.
constexpr std::string_view kLanguageKey = "software\\qoravex\\screensaver\\vuvuvoz";
constexpr std::string_view kLanguageValue = "curlang";

// Key paths compare folded and without the backslashes at either end.
std::string NormalizeKey(std::string_view path) {
    while (!path.empty() && path.front() == '\\')
        path.remove_prefix(1);
    while (!path.empty() && path.back() == '\\')
        path.remove_suffix(1);
    return FoldRegistryName(path);
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    // A carriage return counts as trailing space, because getline removes only the line feed of a
    // CRLF line end.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads a quoted string with \" and \\ escapes from the start of `s`; advances `s` past it.
bool ReadQuoted(std::string_view& s, std::string& out) {
    if (s.empty() || s.front() != '"')
        return false;
    out.clear();
    for (size_t i = 1; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"') {
            s.remove_prefix(i + 1);
            return true;
        }
        if (c == '\\') {
            // A backslash must be followed by a quote or another backslash; any other escape
            // rejects the whole string.
            if (i + 1 >= s.size() || (s[i + 1] != '"' && s[i + 1] != '\\'))
                return false;
            out.push_back(s[++i]);
        } else {
            out.push_back(c);
        }
    }
    return false;
}

bool ParseData(std::string_view s, RegistryValue& value) {
    s = Trim(s);
    if (s.substr(0, 6) == "dword:") {
        std::string_view digits = s.substr(6);
        if (digits.empty() || digits.size() > 8)
            return false;
        uint32_t v = 0;
        for (char c : digits) {
            const int d = HexDigit(c);
            if (d < 0)
                return false;
            v = (v << 4) | static_cast<uint32_t>(d);
        }
        // Low byte first: dword:1ff gives v = 0x1FF and the bytes FF 01 00 00.
        value.type = RegistryType::Dword;
        value.data = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                      static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
        return true;
    }
    if (s.substr(0, 4) == "hex:") {
        std::string_view rest = Trim(s.substr(4));
        value.type = RegistryType::Binary;
        value.data.clear();
        while (!rest.empty()) {
            if (rest.size() < 2 || HexDigit(rest[0]) < 0 || HexDigit(rest[1]) < 0)
                return false;
            value.data.push_back(static_cast<uint8_t>(HexDigit(rest[0]) * 16 + HexDigit(rest[1])));
            rest = Trim(rest.substr(2));
            if (rest.empty())
                break;
            if (rest.front() != ',')
                return false;
            rest = Trim(rest.substr(1));
            // A comma promises another byte, so "hex:01," is rejected although "hex:" alone is an
            // empty value.
            if (rest.empty())
                return false;
        }
        return true;
    }
    std::string text;
    if (!ReadQuoted(s, text) || !Trim(s).empty())
        return false;
    const std::u16string wide = Utf8ToUtf16(text);
    value.type = RegistryType::String;
    value.data.clear();
    for (char16_t c : wide) {
        value.data.push_back(static_cast<uint8_t>(c));
        value.data.push_back(static_cast<uint8_t>(c >> 8));
    }
    value.data.push_back(0);
    value.data.push_back(0);
    return true;
}

// "CurLang" from the locale, for when the file does not set it.
void LocaleLanguageProvider(std::string_view path, RegistryValues& values) {
    if (NormalizeKey(path) != kLanguageKey)
        return;
    const char* locale = nullptr;
    // The first variable that is set and not empty decides alone: with LC_ALL=C and LANG=de_DE
    // nothing is supplied, since "c" has no index.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        if (v != nullptr && v[0] != '\0') {
            locale = v;
            break;
        }
    }
    if (locale == nullptr)
        return;
    const int index = LanguageIndexOfLocale(locale);
    if (index < 0)
        return;
    RegistryValue value;
    value.type = RegistryType::Dword;
    value.data = {static_cast<uint8_t>(index), 0, 0, 0};
    // emplace does not overwrite, so a value from the file wins over the locale.
    values.emplace(std::string(kLanguageValue), std::move(value));
}

}  // namespace

bool ParseRegistryKey(std::istream& text, std::string_view path, RegistryValues& values) {
    const std::string wanted = NormalizeKey(path);
    bool in_key = false;
    bool found = false;
    std::string line;
    while (std::getline(text, line)) {
        std::string_view s = Trim(line);
        if (s.empty() || s.front() == '#' || s.front() == ';')
            continue;
        if (s.front() == '[') {
            // The test for ']' comes first because it also guarantees two characters, so size() -
            // 2 cannot wrap on a lone '['. A header without its ']' still ends the current key.
            in_key = s.back() == ']' && NormalizeKey(s.substr(1, s.size() - 2)) == wanted;
            // Stays true once set: a key that occurs in several places has its values merged, and
            // one without values still counts as found.
            found = found || in_key;
            continue;
        }
        if (!in_key)
            continue;
        std::string name;
        if (!ReadQuoted(s, name))
            continue;
        s = Trim(s);
        if (s.empty() || s.front() != '=')
            continue;
        RegistryValue value;
        // ParseData may fail with `value` half filled; it is dropped here, and an earlier value of
        // that name stays.
        if (!ParseData(s.substr(1), value))
            continue;
        values[FoldRegistryName(name)] = std::move(value);
    }
    return found;
}

std::string RegistryFilePath() {
    const char* env = std::getenv("BLOBS_REGISTRY_FILE");
    return env != nullptr && env[0] != '\0' ? env : kDefaultRegistryFile;
}

int LanguageIndexOfLocale(std::string_view locale) {
    const size_t end = locale.find_first_of("_.@");
    // Without a separator `end` is npos and the whole name is taken; "de_DE.UTF-8" is cut to "de",
    // index 2.
    const std::string language = FoldRegistryName(locale.substr(0, end));
    static constexpr std::string_view kLanguages[] = {"en", "ru", "de", "fr", "es", "it", "ja"};
    for (int i = 0; i < 7; ++i) {
        if (language == kLanguages[i])
            return i;
    }
    return -1;
}

bool ReadMachineKey(std::string_view path, RegistryValues& values) {
    bool found = false;
    // Opened without blocking: a FIFO or device under the file's name, or a file far larger
    // than any registry, counts as no file.
    std::string bytes;
    if (ReadRegularFile(RegistryFilePath(), kMaxRegistryFileBytes, &bytes) == FileReadResult::Ok) {
        std::istringstream file(std::move(bytes));
        found = ParseRegistryKey(file, path, values);
    }
    // Counted after the file is parsed, so the result is also true when only the locale added a
    // value.
    const size_t fromFile = values.size();
    LocaleLanguageProvider(path, values);
    return found || values.size() > fromFile;
}

}  // namespace platform
