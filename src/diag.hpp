// Diagnostic lines on standard output (and the one failure line on standard error).
// Each line is written whole and flushed at once: the output is usually redirected
// and the process may end right after a line.
#pragma once

#include <string_view>

namespace diag {

// Writes `text` and a line feed to standard output, flushed, never interleaved
// with another thread's line.
void line(std::string_view text);

// The same on standard error.
void errorLine(std::string_view text);

}  // namespace diag
