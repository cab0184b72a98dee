#include "diag.hpp"

#include <cstdio>
#include <mutex>
#include <string>

namespace diag {
namespace {

std::mutex& outputLock() {
  static std::mutex lock;
  return lock;
}

void write(std::FILE* stream, std::string_view text) {
  std::string whole(text);
  whole += '\n';
  std::lock_guard guard(outputLock());
  std::fwrite(whole.data(), 1, whole.size(), stream);
  std::fflush(stream);
}

}  // namespace

void line(std::string_view text) { write(stdout, text); }
void errorLine(std::string_view text) { write(stderr, text); }

}  // namespace diag
