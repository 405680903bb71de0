#pragma once

#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// A platform service (implemented in platform_os; POSIX calls on Linux).
//
// Replaces the content of the file at `path` with `bytes`, so that a reader sees either the
// old or the new content and never a mix.
//
// A regular file (or a path that does not exist yet) is replaced atomically: the bytes go to
// a temporary file beside it, which is flushed to disk, given the old file's permissions and
// renamed over it. A symbolic link is followed, so the link stays and its target is replaced.
// A read-only file is refused (EACCES): one the caller may not write, and one with no write
// permission bit at all, for the superuser too. Other kinds of file (devices, pipes) are
// written in place.
//
// False on failure, with `error` set; the old file is then unchanged and no temporary file is
// left behind.
bool ReplaceFileContent(const std::string& path, std::string_view bytes, std::error_code& error);

// The temporary files that replaces of `path` left behind when they were cut short (killed,
// power lost), newest first; each may be complete or not. While the file itself is missing,
// the newest complete one is the last content a save wrote. Empty where a cut-short replace
// always leaves the old file in place (Linux).
std::vector<std::string> InterruptedReplacements(const std::string& path);
