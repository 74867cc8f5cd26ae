#pragma once

#include <filesystem>
#include <optional>

namespace tarvik {

// The folder holding the running executable; nothing when the system cannot tell.
std::optional<std::filesystem::path> executableDirectory();

} // namespace tarvik
