/*
 * Shows the picture at the given path, or initials when there is none, cropped to a circle with a
 * hairline edge.
 */
#include "TarvikMacApp/Account/OrbAvatarWell.hpp"

#include "TarvikMacApp/AgentArt/OrbInitials.hpp"
#include "TarvikMacApp/AgentArt/PictureFiles.hpp"
#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikViews/LoadedImage.hpp"
#include "TarvikViews/Shape.hpp"

using namespace tarvik::views;

View TarvikOrbAvatarWell::body() const
{
    std::optional<LoadedImage> picture;
    // A missing path and an empty one are treated alike, so the picture store is not asked for
    // either.
    if (path && !path->empty())
        picture = tarvik::PictureFiles::shared().picture(*path);
    // Fill mode covers the whole square and lets the circle cut the excess, so a picture that is
    // not square leaves no gaps.
    View content = picture ? picture->view(true).aspectRatio(std::nullopt, ContentMode::fill)
                           : View(TarvikOrbInitials{name, size});
    return content.frame({.width = size, .height = size})
        .clipShape(Circle())
        .overlay(Circle().stroke(Dad::hairline, 1));
}
