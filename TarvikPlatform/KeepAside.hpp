#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tarvik {

// Keeps a copy of a document that failed to read before anything is saved over it, so no data is
// lost silently: "<name>.unreadable-<UTC time as YYYYMMDDTHHMMSSZ>" in the same folder (with "-2",
// "-3", … added when that name is taken), readable by the person alone. Returns the copy's path,
// or nullopt when nothing is at `path`. Throws FileError (of the read or of the copy's write) when
// the copy cannot be made; the caller must then not save over the document.
std::optional<std::filesystem::path> keepAside(
    const std::filesystem::path& path, std::chrono::system_clock::time_point now = std::chrono::system_clock::now());
// The same, with `scrub` taking out of the copy what must never be written in the clear.
std::optional<std::filesystem::path> keepAside(
    const std::filesystem::path& path, const std::function<void(std::string&)>& scrub,
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

} // namespace tarvik
