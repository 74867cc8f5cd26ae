#include "TarvikMacApp/Gallery/GallerySwitches.hpp"

#include <array>

namespace tarvik {

namespace {

constexpr std::array<GallerySwitch, 4> switches{{
    {"-demoCharacters", false, "Characters",
     "every agent look animated, the built-in roster, a made agent and this computer's chat peers"},
    {"-demoNewProject", false, "New project", "the projects of this run and the sheet that starts one"},
    {"-demoNewTeam", false, "New team", "the sheet that puts a team together from the roster, with its invite link"},
    {"-demoProfile", false, "Profile", "the public profile sheet over the desktop settings' name, handle and picture"},
}};

} // namespace

std::span<const GallerySwitch> gallerySwitches()
{
    return switches;
}

std::optional<GallerySwitch> gallerySwitch(std::string_view argument)
{
    for (const GallerySwitch& known : switches) {
        if (!known.takesValue && argument == known.flag)
            return known;
        if (known.takesValue && argument.starts_with(known.flag) && argument.size() > known.flag.size() &&
            argument[known.flag.size()] == '=')
            return known;
    }
    return std::nullopt;
}

} // namespace tarvik
