/*
 * Builds the usage page as a list of blocks: a header, then either a sentence for an empty ledger
 * or the map card, followed by the calls of the tapped day. The map reports a tap through the
 * closure given to it, which stores the day in this screen's `picked` state; body reads that state
 * to decide on the detail card. Map, heading and rows share one `calendar`, so the calls listed
 * are cut by the same day limits as the cells.
 */
#include "TarvikUI/PhoneStart/UsageScreen.hpp"

#include "TarvikKit/Usage/TokenMeter.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/Card.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/PhoneStart/UsageDates.hpp"
#include "TarvikUI/PhoneStart/UsageMap.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <optional>

using namespace tarvik::views;
using tarvik::themed;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

namespace {

View usageScreenHeader(const ViewContext& context, const TarvikUsageLedger& ledger, std::int64_t balance)
{
    const Color tertiary = themed(context, Colors::textTertiary());
    std::vector<View> lines{Text(tarvik::text::uppercased(TarvikL10n::s("usage.eyebrow")))
                                .font(Typography::caption())
                                .tracking(2)
                                .foregroundColor(tertiary),
                            Text(TarvikL10n::s("usage.title"))
                                .font(Typography::title())
                                .foregroundColor(themed(context, Colors::textPrimary())),
                            Text(TarvikL10n::s("usage.total", {TarvikTokenFormat::shortText(ledger.total())}))
                                .font(Typography::rowSubtitle())
                                .foregroundColor(themed(context, Colors::textSecondary())),
                            Text(TarvikL10n::s("usage.left", {static_cast<long long>(balance)}))
                                .font(Typography::caption())
                                .foregroundColor(tertiary)};
    // The line appears only from a count of 1, so a ledger with nothing unreported has four header
    // lines instead of five.
    if (const std::int64_t unreported = ledger.unreported(); unreported >= 1)
        lines.push_back(Text(TarvikL10n::s("usage.unreported", {static_cast<long long>(unreported)}))
                            .font(Typography::caption())
                            .foregroundColor(tertiary));
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 4}, std::move(lines))
        .frame({.maxWidth = infinity, .alignment = Alignment::leading});
}

// The heading comes first and the spends follow in the order `spendsOn` returns them. Without
// spends the heading would stand alone, which is why body asks for at least one token first.
std::vector<View> usageScreenDetail(const ViewContext& context, const TarvikUsageLedger& ledger,
                                    const TarvikUsageDay& day, const TarvikCalendar& calendar)
{
    std::vector<View> rows{
        Text(TarvikL10n::s("usage.onday", {tarvik::usageDateText(day.day, "dMMMM", calendar.timeZone)}))
            .font(Typography::sectionLabel())
            .foregroundColor(themed(context, Colors::textSecondary()))};
    const Color primary = themed(context, Colors::textPrimary());
    const Color secondary = themed(context, Colors::textSecondary());
    // The minimum width and trailing alignment line up short counts on their right edge. The
    // spend's own id names the row, so its identity does not depend on its position.
    for (const TarvikSpend& spend : ledger.spendsOn(day.day, calendar))
        rows.push_back(
            HStack(
                {.alignment = VerticalAlignment::top, .spacing = 12},
                {Text(TarvikTokenFormat::shortText(spend.tokens.total()))
                     .font(Typography::rowSubtitle())
                     .monospacedDigit()
                     .foregroundColor(primary)
                     .frame({.minWidth = 34, .alignment = Alignment::trailing}),
                 Text(spend.reason).font(Typography::rowSubtitle()).foregroundColor(secondary).fixedSize(false, true),
                 Spacer(0)})
                .padding(Edge::vertical, 2)
                .id(spend.id.string()));
    return rows;
}

} // namespace

View TarvikUsageScreen::body(ViewContext& context) const
{
    // Holds a copy of the day as it was when tapped, and nothing before the first tap. Hovers stay
    // within the map and do not reach it.
    const Binding<std::optional<TarvikUsageDay>> picked = context.state<std::optional<TarvikUsageDay>>("picked");

    std::vector<View> blocks{usageScreenHeader(context, ledger, balance)};
    if (ledger.spends.empty()) {
        blocks.push_back(Text(TarvikL10n::s("usage.empty"))
                             .font(Typography::rowSubtitle())
                             .foregroundColor(themed(context, Colors::textSecondary()))
                             .fixedSize(false, true));
    } else {
        // The time is read anew whenever body runs, so the map's last day follows the clock.
        // `clock` is used without a null check and must outlive the screen.
        blocks.push_back(tarvikCard(
            context,
            {View(TarvikUsageMap(
                ledger, clock->now(), mapDays, [picked](const TarvikUsageDay& day) { picked.set(day); }, calendar))}));
        // Tapping a day without tokens replaces the earlier pick and so removes the detail card.
        if (const auto day = picked.get(); day && day->tokens >= 1)
            blocks.push_back(tarvikCard(context, usageScreenDetail(context, ledger, *day, calendar)));
    }

    return tarvikCardPage(context, onBack, std::move(blocks));
}
