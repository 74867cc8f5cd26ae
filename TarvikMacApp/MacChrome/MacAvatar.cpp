/*
 * Draws a round avatar from the settings, choosing the picture when one loads and the initials
 * otherwise.
 */
#include "TarvikMacApp/MacChrome/MacAvatar.hpp"

#include "TarvikMacApp/AgentArt/OrbInitials.hpp"
#include "TarvikMacApp/AgentArt/PictureFiles.hpp"
#include "TarvikMacApp/MacChrome/MacPalette.hpp"
#include "TarvikViews/LoadedImage.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;

std::string TarvikMacAvatar::initials() const
{
    return TarvikOrbInitials::initials(settings.displayName.empty() ? settings.handle : settings.displayName);
}

View TarvikMacAvatar::body() const
{
    std::optional<LoadedImage> picture;
    // A path whose picture does not load leaves `picture` empty, so the initials appear just as
    // they do with no path.
    if (settings.avatarPath)
        picture = tarvik::PictureFiles::shared().picture(*settings.avatarPath);
    // The font follows the size: at 28 the initials are 11.76 points. A filling picture may
    // overflow the square, which the circular clip below cuts off.
    View face = picture
                    ? picture->view(true).aspectRatio(std::nullopt, ContentMode::fill)
                    : ZStack({Circle().fill(TarvikMacPalette::action.opacity(0.22)),
                              Text(initials())
                                  .font(tarvik::views::Font::system(size * 0.42, tarvik::views::Font::Weight::semibold))
                                  .foregroundColor(Color::grey(settings.theme.isDark() ? 0.96 : 0.06))});
    return face.frame({.width = size, .height = size}).clipShape(Circle());
}
