// Failures are values: an empty Error means success, otherwise it holds the
// failure's fixed text ("failed to set keyboard hook"). Nothing is thrown.
#pragma once

#include <optional>
#include <string>

namespace pocorin::core {

using Error = std::optional<std::string>;

// The text of an error as a diagnostic line shows it; "<nil>" for none.
inline std::string errorText(const Error& error) { return error ? *error : "<nil>"; }

}  // namespace pocorin::core
