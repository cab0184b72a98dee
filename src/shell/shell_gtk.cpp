// Placeholder until the GTK shell lands.
#include "shell.hpp"
namespace shell {
Error run(const Options&) { return "no shell yet"; }
}  // namespace shell
