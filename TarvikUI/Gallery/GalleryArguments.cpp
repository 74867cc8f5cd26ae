/*
 * Matches launch flags by whole string, so "-autoModelMenu" does not count as "-autoModel".
 */
#include "TarvikUI/Gallery/GalleryArguments.hpp"

#include <algorithm>

bool tarvikGalleryHas(const std::vector<std::string>& arguments, std::string_view flag)
{
    return std::ranges::find(arguments, flag) != arguments.end();
}
