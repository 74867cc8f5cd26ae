#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace tarvik {

// A file operation of the platform layer that failed: what was being done, to which path, and why.
class FileError : public std::runtime_error {
public:
    FileError(std::string operation, std::filesystem::path path, std::error_code code);
    FileError(std::string operation, std::filesystem::path path, std::string reason);

    std::string operation; // "write", "read", "move to the Trash", "keep aside"
    std::filesystem::path path;
    std::error_code code; // empty when the failure has no system error of its own
    std::string reason;
};

} // namespace tarvik
