#include "load_order.hpp"

#include <link.h>

namespace pocorin::linux::gtk {

std::vector<std::string> loadedObjects() {
  std::vector<std::string> paths;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) -> int {
        if (info->dlpi_name && *info->dlpi_name) static_cast<std::vector<std::string>*>(out)->emplace_back(info->dlpi_name);
        return 0;
      },
      &paths);
  return paths;
}

std::optional<std::string> preloadFirst(const std::vector<std::string>& loaded, std::string_view fileName,
                                        const char* current) {
  if (current && *current) return std::nullopt;
  if (fileName.empty()) return std::nullopt;
  for (const std::string& path : loaded) {
    const std::string_view base = std::string_view(path).substr(path.rfind('/') + 1);
    if (base.substr(0, fileName.size()) != fileName) continue;
    if (path.front() != '/' || path.find_first_of(": \t\n") != std::string::npos) return std::nullopt;
    return path;
  }
  return std::nullopt;
}

}  // namespace pocorin::linux::gtk
