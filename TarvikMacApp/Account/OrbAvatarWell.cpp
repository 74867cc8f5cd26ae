#include "TarvikMacApp/Account/OrbAvatarWell.hpp"

#include "TarvikMacApp/OrbSidebar/OrbInitials.hpp"
#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikViews/Shape.hpp"

using namespace tarvik::views;

View TarvikOrbAvatarWell::body() const
{
    return View(TarvikOrbInitials{name, size})
        .frame({.width = size, .height = size})
        .clipShape(Circle())
        .overlay(Circle().strokeBorder(Dad::hairline, 1));
}
