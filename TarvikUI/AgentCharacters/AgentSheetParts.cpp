/*
 * Builds small shared pieces for sheets: a line of text, a button and a heading. The two views
 * take their colours through the context they are given, so they have to be built with the context
 * of the sheet that shows them.
 */
#include "TarvikUI/AgentCharacters/AgentSheetParts.hpp"

#include "TarvikPlatform/Text.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

namespace TarvikAgentSheetParts {

std::string byline(const std::string& name, const std::string& role)
{
    return "@" + name + " · " + role;
}

View primaryButton(const ViewContext& context, std::string title, std::function<void()> action)
{
    // Height, width and capsule content shape are set on the label inside the button, while the
    // filled capsule goes behind the finished button. Keep both capsules the same shape, so that
    // the touch area matches what is drawn.
    return Button(std::move(action), Text(std::move(title))
                                         .font(Typography::rowTitle())
                                         .foregroundColor(tarvik::themed(context, Colors::textInverse()))
                                         .frame({.height = 52, .maxWidth = infinity})
                                         .contentShape(Capsule()))
        .buttonStyle(PlainButtonStyle{})
        .background(Capsule().fill(tarvik::themed(context, Colors::inverse())));
}

View sectionTitle(const ViewContext& context, const std::string& title, double tracking)
{
    return Text(tarvik::text::uppercased(title))
        .font(Typography::sectionLabel())
        .tracking(tracking)
        .foregroundColor(tarvik::themed(context, Colors::textSecondary()));
}

} // namespace TarvikAgentSheetParts
