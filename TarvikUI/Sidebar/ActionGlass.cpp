/*
 * Puts a capsule in the action colour behind a view, solid or as tinted glass, where the free
 * function only wraps the content in a host node whose body makes the choice.
 */
#include "TarvikUI/Sidebar/ActionGlass.hpp"

#include "TarvikUI/DesignSystem/Glass.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Shape.hpp"

using namespace tarvik::views;
using Colors = TarvikTokens::Colors;

namespace {

// Applies the modifier inside its own node, where the environment's setting is read.
struct TarvikActionGlassHost {
    View content;
    View body(ViewContext& context) const { return TarvikActionGlass().body(content, context); }
};

} // namespace

View TarvikActionGlass::body(View content, ViewContext& context) const
{
    // Returning here keeps the glass from being built at all under the solid fill.
    if (context.env<ReduceTransparencyKey>())
        return content.background(Capsule().fill(tarvik::themed(context, Colors::action())));
    return tarvikGlass(std::move(content), TarvikGlassStyle::regularInteractive, Capsule(), Colors::action());
}

View tarvikActionGlass(View content)
{
    return TarvikActionGlassHost{std::move(content)};
}
