// Diagnostic lines on standard output (and the one failure line on standard error).
// Each line is written whole and flushed at once: the output is usually redirected
// and the process may end right after a line.
#pragma once

#include <functional>
#include <string_view>

namespace pocorin::core {

// Writes `text` and a line feed to standard output, flushed, never interleaved
// with another thread's line.
void printLine(std::string_view text);

// The same on standard error.
void printErrorLine(std::string_view text);

// For a catch (...) where nothing may escape (a C callback, a hook, a task's
// body): the line "<what> failed". It names the place only, never what the
// failing code was handling (that may be a key the user typed).
void printFailed(std::string_view what);

// Test aid: while a sink is set, the lines of printLine() go to it instead of
// standard output, one call per line, without the line feed. An empty
// function restores standard output. The sink runs under the output lock.
void setLineSink(std::function<void(std::string_view)> sink);

}  // namespace pocorin::core
