#include "edge.hpp"

#include <array>
#include <utility>

namespace pocorin::host {

namespace {

constexpr std::array<std::pair<Edge, std::string_view>, 8> kNames{{
    {Edge::North, "n"},
    {Edge::South, "s"},
    {Edge::East, "e"},
    {Edge::West, "w"},
    {Edge::NorthWest, "nw"},
    {Edge::NorthEast, "ne"},
    {Edge::SouthWest, "sw"},
    {Edge::SouthEast, "se"},
}};

}  // namespace

std::optional<Edge> edgeNamed(std::string_view name) {
  for (const auto& [edge, text] : kNames) {
    if (text == name) return edge;
  }
  return std::nullopt;
}

std::string_view edgeName(Edge edge) {
  for (const auto& [candidate, text] : kNames) {
    if (candidate == edge) return text;
  }
  return {};
}

}  // namespace pocorin::host
