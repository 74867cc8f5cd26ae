#include "TarvikEngine/FileError.hpp"

const char* TarvikFileError::what() const noexcept
{
    switch (kind) {
    case Case::outsideProject: return "outsideProject";
    case Case::notFound: return "notFound";
    case Case::notAFile: return "notAFile";
    case Case::tooLarge: return "tooLarge";
    case Case::notText: return "notText";
    case Case::exists: return "exists";
    case Case::noMatch: return "noMatch";
    case Case::ambiguous: return "ambiguous";
    }
    return "TarvikFileError";
}
