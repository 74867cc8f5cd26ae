/*
 * Lays the plan out as one conversation card: title, numbered items, then a footer. The footer is
 * the one part that depends on `confirmed`: a build button before, a short caption after. A tap
 * calls the owner's callback and nothing else, so the button stays until the card is built again
 * with `confirmed` set. A plan without items still gets its title and footer.
 */
#include "TarvikUI/Dialog/AgentWorkPlanCard.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/ConversationCard.hpp"
#include "TarvikUI/DesignSystem/Haptics.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

// Position 0 gives "1" and position 9 gives "10"; the cast to long long matches the %lld of the
// format.
std::string TarvikAgentWorkPlanCard::number(std::size_t position)
{
    return TarvikL10n::format("%lld", {static_cast<long long>(position) + 1}, TarvikL10n::currentLocale());
}

View TarvikAgentWorkPlanCard::body(ViewContext& context) const
{
    // Holds the context by reference, so it is for use while the body runs; the row builder below
    // is given finished colours instead.
    auto color = [&context](const tarvik::NamedColor& token) { return tarvik::themed(context, token); };
    const Color secondary = color(Colors::textSecondary());
    const Color primary = color(Colors::textPrimary());
    // A shared copy for the row builder, which may run after the body has returned.
    const auto items = std::make_shared<const std::vector<std::string>>(todos);
    // Rows by position: two equal items are two rows.
    View rows = VStack(
        {.alignment = HorizontalAlignment::leading, .spacing = 8},
        {ForEachIndexed(
            items->size(), [](std::size_t position) { return std::to_string(position); },
            [items, secondary, primary](std::size_t position) -> View {
                // Top alignment keeps the number beside the first line of an item that wraps, and
                // the fixed width with trailing alignment makes "9" and "10" end at the same edge.
                return HStack(
                    {.alignment = VerticalAlignment::top, .spacing = 12},
                    {Text(number(position))
                         .font(Typography::caption())
                         .foregroundColor(secondary)
                         .frame({.width = 18, .alignment = Alignment::trailing}),
                     Text((*items)[position]).font(Typography::body()).foregroundColor(primary).fixedSize(false, true),
                     Spacer(0)});
            })});
    View footer = confirmed ? Text(TarvikL10n::s("agent.workplan.confirmed"))
                                  .font(Typography::caption())
                                  .foregroundColor(color(Colors::textSecondary()))
                            : Button(
                                  [confirm = onConfirm] {
                                      // Without a callback the button is still drawn, but a tap
                                      // does nothing.
                                      if (confirm)
                                          confirm();
                                  },
                                  Text(TarvikL10n::s("agent.workplan.build"))
                                      .font(Typography::rowTitle())
                                      .foregroundColor(color(Colors::textInverse()))
                                      .frame({.maxWidth = infinity})
                                      .frame({.height = 44})
                                      .background(Capsule().fill(color(Colors::inverse()))))
                                  .buttonStyle(TarvikPlainButtonStyle(TarvikFeedback::press))
                                  .accessibilityHint(TarvikL10n::s("agent.workplan.hint"));
    return tarvikConversationCard(context, VStack({.alignment = HorizontalAlignment::leading, .spacing = 12},
                                                  {Text(TarvikL10n::s("agent.workplan.title"))
                                                       .font(Typography::sectionLabel())
                                                       .foregroundColor(color(Colors::textSecondary())),
                                                   rows, footer}));
}
