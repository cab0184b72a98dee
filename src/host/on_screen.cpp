#include "on_screen.hpp"

#include <algorithm>

#include "page_backend.hpp"

namespace shell {

bool mostlyOnScreen(const Area& given, const std::vector<Area>& workAreas) {
  Area window = given;
  window.width = std::max<std::int64_t>(window.width, 1);
  window.height = std::max<std::int64_t>(window.height, 1);
  const std::int64_t right = window.x + window.width;
  const std::int64_t bottom = window.y + window.height;
  // The parts of the work areas inside the window, and a grid of their edges:
  // each cell of the grid lies wholly inside or outside each part.
  std::vector<Area> parts;
  std::vector<std::int64_t> xs{window.x, right};
  std::vector<std::int64_t> ys{window.y, bottom};
  for (const Area& area : workAreas) {
    const std::int64_t left = std::max(area.x, window.x);
    const std::int64_t top = std::max(area.y, window.y);
    const std::int64_t partRight = std::min(area.x + area.width, right);
    const std::int64_t partBottom = std::min(area.y + area.height, bottom);
    if (left >= partRight || top >= partBottom) continue;
    parts.push_back({left, top, partRight - left, partBottom - top});
    xs.insert(xs.end(), {left, partRight});
    ys.insert(ys.end(), {top, partBottom});
  }
  for (auto* edges : {&xs, &ys}) {
    std::sort(edges->begin(), edges->end());
    edges->erase(std::unique(edges->begin(), edges->end()), edges->end());
  }
  std::int64_t covered = 0;
  for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
    for (std::size_t j = 0; j + 1 < ys.size(); ++j) {
      const bool inside = std::any_of(parts.begin(), parts.end(), [&](const Area& part) {
        return part.x <= xs[i] && xs[i + 1] <= part.x + part.width && part.y <= ys[j] &&
               ys[j + 1] <= part.y + part.height;
      });
      if (inside) covered += (xs[i + 1] - xs[i]) * (ys[j + 1] - ys[j]);
    }
  }
  return covered * 2 >= window.width * window.height;
}

bool keepOnScreen(PageBackend& backend, const StartSpot& startSpot) {
  const Desktop desktop = backend.desktop();
  if (desktop.workAreas.empty() || mostlyOnScreen(desktop.window, desktop.workAreas)) return false;
  const ScreenList list = backend.listScreens();
  if (list.error || list.screens.empty()) return false;
  auto primary = std::find_if(list.screens.begin(), list.screens.end(), [](const Screen& s) { return s.isPrimary; });
  const Screen& screen = primary != list.screens.end() ? *primary : list.screens.front();
  const Spot spot = startSpot ? startSpot(screen) : Spot{};
  backend.placeOnPrimary(spot.x, spot.y);
  return true;
}

}  // namespace shell
