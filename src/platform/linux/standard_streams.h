#pragma once

namespace platform {

// Opens /dev/null on each of standard input, output and error that the starting program left
// closed. A closed one would be the number the next open file or connection gets, and what
// is written to standard error (the informational log entries) would then go into that file
// or into the X connection, corrupting it.
void OpenMissingStandardStreams();

}  // namespace platform
