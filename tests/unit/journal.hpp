// Test aid: one ordered record of what the code under test asked for, from
// any thread ("ctx.quit", "show", ...).
#pragma once

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace testaid {

class Journal {
 public:
  void add(std::string entry) {
    std::lock_guard guard(lock_);
    entries_.push_back(std::move(entry));
  }
  std::vector<std::string> get() const {
    std::lock_guard guard(lock_);
    return entries_;
  }
  int count(const std::string& entry) const {
    std::lock_guard guard(lock_);
    return static_cast<int>(std::count(entries_.begin(), entries_.end(), entry));
  }
  bool has(const std::string& entry) const { return count(entry) > 0; }

 private:
  mutable std::mutex lock_;
  std::vector<std::string> entries_;
};

}  // namespace testaid
