#include "TarvikUI/AgentCharacters/AgentPlanet.hpp"

#include "TarvikViews/Shape.hpp"

using namespace tarvik::views;

View TarvikAgentPlanet::body() const
{
    return Circle()
        .fill(look.colors.fill)
        .overlay(Circle().stroke(look.colors.stroke, 2))
        .frame({.width = size, .height = size})
        .accessibilityLabel(title.value_or(look.name));
}

View TarvikAgentPlanet::decorative() const
{
    return View(*this).accessibilityHidden(true);
}
