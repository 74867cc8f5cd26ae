#include "TarvikEngine/FileError.hpp"

const char* TarvikFileError::what() const noexcept
{
    // The names are string literals, so the view's data is terminated.
    const std::string_view name = tarvik::rawName(kind);
    return name.empty() ? "TarvikFileError" : name.data();
}
