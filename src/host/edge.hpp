// The edges and corners a frameless window is resized from. The page runtime
// names them as CSS names its resize cursors ("n", "se", ...); every backend
// maps the typed edge to its system's own.
#pragma once

#include <optional>
#include <string_view>

namespace pocorin::host {

enum class Edge { North, South, East, West, NorthWest, NorthEast, SouthWest, SouthEast };

// "n", "s", "e", "w", "nw", "ne", "sw", "se"; nullopt for anything else.
std::optional<Edge> edgeNamed(std::string_view name);
std::string_view edgeName(Edge edge);

}  // namespace pocorin::host
