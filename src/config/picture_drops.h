#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace config {

// True when `path` ends in one of the picture extensions a drop accepts: .jpg, .png, .tiff,
// .bmp, .tif, in any letter case. The extension is the last dot of the file name and what
// follows it (".jpeg" is not among them).
bool IsDroppablePicture(std::string_view path);

// The local file paths of a text/uri-list drop, in order: comment lines (#) and empty lines
// are skipped, lines end in CR LF or LF; "file:" URIs with no host or "localhost" become
// paths with their %XX escapes decoded to bytes. Other URIs (other schemes, other hosts, an
// escape that decodes to a NUL byte or a broken escape) are skipped.
std::vector<std::string> FilePathsFromUriList(std::string_view uriList);

}  // namespace config
