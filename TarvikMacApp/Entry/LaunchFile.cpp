#include "TarvikMacApp/Entry/LaunchFile.hpp"

#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/DecodeError.hpp"

std::variant<tarvik::json::Value, std::string> TarvikLaunchFile::read(const std::filesystem::path& path,
                                                                      std::size_t limit)
{
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, error)))
        return path.string() + " does not exist.";
    if (std::filesystem::file_size(path, error) > limit && !error)
        return path.string() + " is larger than " + std::to_string(limit / 1024) + " KiB, more than it may hold.";
    const auto contents = tarvik::readRegularFile(path, limit);
    if (!contents)
        return path.string() + " cannot be read as a file of at most " + std::to_string(limit / 1024) + " KiB.";
    try {
        return tarvik::json::parse(*contents);
    } catch (const tarvik::json::DecodeError& failure) {
        return path.string() + " is not JSON: " + failure.detail;
    }
}

std::string TarvikLaunchFile::refusal(const std::filesystem::path& path, const tarvik::json::DecodeError& error)
{
    return "Cannot read " + path.string() + ": " + std::string(tarvik::json::kindName(error.kind)) + " at " +
           (error.path.empty() ? std::string("the top level") : "\"" + error.path + "\"") + ": " + error.detail;
}
