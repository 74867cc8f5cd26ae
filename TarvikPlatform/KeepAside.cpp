/*
 * Reads the whole document, lets the caller's function edit the text in memory, and writes the
 * result under a free name beside the original, which stays as it is.
 */
#include "TarvikPlatform/KeepAside.hpp"

#include "TarvikPlatform/AtomicFile.hpp"

#include <ctime>
#include <string>

namespace tarvik {
namespace {

std::string timestamp(std::chrono::system_clock::time_point now)
{
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm parts{};
    ::gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    return text;
}

} // namespace

std::optional<std::filesystem::path> keepAside(const std::filesystem::path& path,
                                               std::chrono::system_clock::time_point now)
{
    return keepAside(path, {}, now);
}

std::optional<std::filesystem::path> keepAside(const std::filesystem::path& path,
                                               const std::function<void(std::string&)>& scrub,
                                               std::chrono::system_clock::time_point now)
{
    std::optional<std::string> contents = readFileIfPresent(path);
    if (!contents)
        return std::nullopt;
    // The overload without a scrub passes an empty function, and calling that would throw.
    if (scrub)
        scrub(*contents);

    std::error_code failure;
    std::string base = path.filename().string() + ".unreadable-" + timestamp(now);
    // The stamp counts whole seconds, so a second copy within the same second gets "-2", the next
    // one "-3".
    for (int attempt = 1;; ++attempt) {
        std::filesystem::path copy = path.parent_path() / (attempt == 1 ? base : base + "-" + std::to_string(attempt));
        // symlink_status does not follow links, so a dangling link also counts as a taken name.
        if (std::filesystem::exists(std::filesystem::symlink_status(copy, failure)))
            continue;
        writeAtomically(copy, *contents);
        return copy;
    }
}

} // namespace tarvik
