/*
 * Draws a clear square with sides of the given size.
 */
#include "TarvikMacApp/Teams/TeamFace.hpp"

using namespace tarvik::views;

View TarvikTeamFace::body() const
{
    return View(Color::clear).frame({.width = size, .height = size});
}
