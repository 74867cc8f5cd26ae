/*
 * Composes the sentence a failed file operation shows, such as: Could not write “/a/b”: Permission
 * denied.
 */
#include "TarvikPlatform/FileError.hpp"

namespace tarvik {
namespace {

std::string describe(const std::string& operation, const std::filesystem::path& path, const std::string& reason)
{
    return "Could not " + operation + " “" + path.string() + "”: " + reason + ".";
}

} // namespace

// Delegates with the system's message as the reason, then records the code, which the other
// constructor leaves empty.
FileError::FileError(std::string operation, std::filesystem::path path, std::error_code code)
    : FileError(std::move(operation), std::move(path), code.message())
{
    this->code = code;
}

// The base class is initialised before the members, so describe reads the parameters while they
// are still whole; the moves come after.
FileError::FileError(std::string operation, std::filesystem::path path, std::string reason)
    : std::runtime_error(describe(operation, path, reason)),
      operation(std::move(operation)),
      path(std::move(path)),
      reason(std::move(reason))
{}

} // namespace tarvik
