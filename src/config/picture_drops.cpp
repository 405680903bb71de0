/*
 * Turns the text of a dropped URI list into local paths and tests path names for a picture
 * extension. FilePathsFromUriList cuts the text into lines and gives the remaining ones to
 * FileUriPath, which checks scheme and host, removes a query or fragment and lets PercentDecode
 * produce the bytes. An empty optional from either drops only that line. Everything works on text
 * alone: a returned path may not exist or may be no picture, and IsDroppablePicture is a separate
 * test.
 */
#include "config/picture_drops.h"

#include <array>
#include <optional>

namespace config {
namespace {

constexpr std::array<std::string_view, 5> kDropExtensions = {".jpg", ".png", ".tiff", ".bmp",
                                                             ".tif"};

// Changes only A to Z, whatever the locale, so bytes of UTF-8 letters pass through as they are.
char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    c = AsciiLower(c);
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

std::optional<std::string> PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must lie inside the text: "%4" has size 2, so 0 + 2 >= 2 rejects it, while
        // "%41" passes.
        if (i + 2 >= text.size()) {
            return std::nullopt;
        }
        const int high = HexValue(text[i + 1]);
        const int low = HexValue(text[i + 2]);
        if (high < 0 || low < 0 || (high == 0 && low == 0)) {
            return std::nullopt;
        }
        // "%20" gives 2 * 16 + 0 = 32, a space.
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

// The path of one "file:" URI, or nothing.
std::optional<std::string> FileUriPath(std::string_view uri) {
    constexpr std::string_view kScheme = "file:";
    if (uri.size() < kScheme.size() || !EqualsIgnoringCase(uri.substr(0, 5), kScheme)) {
        return std::nullopt;
    }
    std::string_view rest = uri.substr(kScheme.size());
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        const size_t slash = rest.find('/');
        if (slash == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view host = rest.substr(0, slash);
        if (!host.empty() && !EqualsIgnoringCase(host, "localhost")) {
            return std::nullopt;  // a file on another machine
        }
        rest.remove_prefix(slash);
    }
    if (rest.empty() || rest[0] != '/') {
        return std::nullopt;
    }
    // A query or fragment is not part of the path.
    rest = rest.substr(0, rest.find_first_of("?#"));
    // Decoding comes after the cut, so an escaped "%23" stays in the name as "#".
    return PercentDecode(rest);
}

}  // namespace

bool IsDroppablePicture(std::string_view path) {
    // The dot is looked for in the last component only, so "/a.png/b" has no extension.
    const size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) {
        return false;
    }
    const std::string_view extension = name.substr(dot);
    for (std::string_view accepted : kDropExtensions) {
        if (EqualsIgnoringCase(extension, accepted)) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> FilePathsFromUriList(std::string_view uriList) {
    std::vector<std::string> paths;
    while (!uriList.empty()) {
        const size_t end = uriList.find('\n');
        std::string_view line = uriList.substr(0, end);
        // Without the test for npos, end + 1 would wrap to 0 and the loop would never end.
        uriList = end == std::string_view::npos ? std::string_view() : uriList.substr(end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (std::optional<std::string> path = FileUriPath(line)) {
            paths.push_back(std::move(*path));
        }
    }
    return paths;
}

}  // namespace config
