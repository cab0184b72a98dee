#include "diag.hpp"

#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

namespace pocorin::core {

namespace {

std::mutex& outputLock() {
  static std::mutex lock;
  return lock;
}

std::function<void(std::string_view)>& lineSink() {
  static std::function<void(std::string_view)> sink;
  return sink;
}

void write(std::FILE* stream, std::string_view text) {
  std::string whole(text);
  whole += '\n';
  std::lock_guard guard(outputLock());
  if (stream == stdout && lineSink()) {
    lineSink()(text);
    return;
  }
  std::fwrite(whole.data(), 1, whole.size(), stream);
  std::fflush(stream);
}

}  // namespace

void printLine(std::string_view text) { write(stdout, text); }
void printErrorLine(std::string_view text) { write(stderr, text); }
void printFailed(std::string_view what) { write(stdout, std::string(what) + " failed"); }

void setLineSink(std::function<void(std::string_view)> sink) {
  std::lock_guard guard(outputLock());
  lineSink() = std::move(sink);
}

}  // namespace pocorin::core
