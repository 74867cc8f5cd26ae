/*
 * Draws an agent as a glass card that is one large button, with the planet, name, role, status
 * pill and motion line stacked in its label. The working flag drives the outline, the planet, the
 * pill and the last line together, so they agree within a drawing. Assistive technology is given a
 * simpler button in place of the drawn card, with the same action.
 */
#include "TarvikUI/Team/AgentCard.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/AgentCharacters/AgentPlanet.hpp"
#include "TarvikUI/DesignSystem/Glass.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/Team/AgentStatusPill.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Environment.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

View TarvikAgentCard::body(ViewContext& context) const
{
    const Shape shape = RoundedRectangle(26);
    // A working agent's outline is its own accent, thinned to 0.22 so that it stays a tint; an
    // idle one has the ordinary separator colour.
    const Color outline = working ? TarvikAgentStatusPill::accent(look, context.env<ColorSchemeKey>()).opacity(0.22)
                                  : tarvik::themed(context, Colors::separator());
    // The content shape is set after the padding, so the empty margin around the texts takes taps
    // too, up to the rounded corners.
    const View label =
        VStack({.alignment = HorizontalAlignment::center, .spacing = 12},
               {TarvikAgentPlanet{.look = look, .size = 140, .working = working, .bobbing = true}.decorative().frame(
                    {.height = 168}),
                VStack({.alignment = HorizontalAlignment::center, .spacing = 4},
                       {Text(look.name)
                            .font(Typography::rowTitle())
                            .foregroundColor(tarvik::themed(context, Colors::textPrimary())),
                        Text(look.localizedRole())
                            .font(Typography::rowSubtitle())
                            .foregroundColor(tarvik::themed(context, Colors::textSecondary()))}),
                View(TarvikAgentStatusPill{look, working}),
                Text(working ? look.localizedMotion() : TarvikL10n::s("agent.motion.paused"))
                    .font(Typography::caption())
                    .foregroundColor(tarvik::themed(context, Colors::textTertiary()))})
            .frame({.maxWidth = infinity})
            .padding(24)
            .contentShape(shape);
    // The same shape cuts the glass, the outline and the tap area, so their edges meet. The
    // outline lies on top and must not take hits, or it could catch taps meant for the button.
    return tarvikGlass(Button(onTap, label).buttonStyle(PlainButtonStyle{}), TarvikGlassStyle::regularInteractive,
                       shape)
        .overlay(shape.stroke(outline, 1).allowsHitTesting(false))
        .accessibilityRepresentation(
            Button(onTap, Text(look.name))
                .accessibilityLabel(look.name + ", " + look.localizedRole())
                .accessibilityValue(TarvikL10n::s(working ? "agent.status.working" : "agent.status.idle"))
                .accessibilityAddTraits(AccessibilityTrait::isButton));
}
