/*
 * Draws a ledger's days as columns of square cells and lets a pointer or a finger choose one. The
 * constructor cuts the period into weeks once and body only lays them out, so changing `ledger`
 * afterwards leaves the cells as they were. Hover and tap both write the `picked` state, which
 * body reads for the readout and for the outline of the chosen cell; a tap then also calls
 * `onPick`.
 */
#include "TarvikUI/PhoneStart/UsageMap.hpp"

#include "TarvikKit/Usage/TokenMeter.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/PhoneStart/UsageDates.hpp"
#include "TarvikViews/Animation.hpp"
#include "TarvikViews/GeometryReader.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

using namespace tarvik::views;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

namespace {

constexpr double usageMapGap = 2;
// Room for seven cells of side 12 and the six gaps between them: 7 * 12 + 6 * 2 = 96.
constexpr double usageMapHeight = 96;
constexpr double usageMapMinimumSide = 4;
constexpr double usageMapSwatch = 10;
// Indexed by level. Entry 0 only keeps index and level equal, since level 0 takes a plain fill
// instead.
constexpr double usageMapLevelOpacity[] = {0, 0.28, 0.5, 0.74, 1.0};
// Dark cells are a shade lighter so the busiest days do not glare.
constexpr double usageMapDarkFactor = 0.9;

std::string usageMapDayId(const TarvikUsageDay& day)
{
    return std::to_string(day.id.sinceReferenceDate);
}

std::string usageMapLabel(const TarvikUsageDay& day, const std::string& timeZone)
{
    const std::string date = tarvik::usageDateText(day.day, "dMMM", timeZone);
    if (day.tokens < 1)
        return TarvikL10n::s("usage.day.none", {date});
    return TarvikL10n::s("usage.day", {TarvikTokenFormat::shortText(day.tokens), date});
}

// Levels above 4 take the last entry, which keeps the index inside the table. Level 2 in a dark
// cell gives an opacity of 0.5 * 0.9 = 0.45.
Color usageMapLevelColor(int level, ColorScheme scheme, double factor)
{
    if (level < 1)
        return Colors::fillOnSheet().resolved(scheme);
    return Colors::action().resolved(scheme).opacity(usageMapLevelOpacity[std::min(level, 4)] * factor);
}

} // namespace

// Members are initialised in the order the class declares them, so `weeks` is cut from the ledger
// and calendar arguments before those are moved from. Declaring `weeks` after either member would
// build the grid from emptied values.
TarvikUsageMap::TarvikUsageMap(TarvikUsageLedger ledger, tarvik::Date ending, int days,
                               std::function<void(const TarvikUsageDay&)> onPick, TarvikCalendar calendar)
    : weeks(TarvikUsageGrid::weeks(ending, days, ledger, calendar)),
      ledger(std::move(ledger)),
      onPick(std::move(onPick)),
      calendar(std::move(calendar))
{}

Color TarvikUsageMap::fill(const TarvikUsageDay& day, ColorScheme scheme)
{
    if (!day.isReal)
        return Color::clear;
    return usageMapLevelColor(day.level, scheme, scheme == ColorScheme::dark ? usageMapDarkFactor : 1);
}

std::string TarvikUsageMap::label(const TarvikUsageDay& day) const
{
    return usageMapLabel(day, calendar.timeZone);
}

View TarvikUsageMap::body(ViewContext& context) const
{
    const Binding<std::optional<TarvikUsageDay>> picked = context.state<std::optional<TarvikUsageDay>>("picked");
    const ColorScheme scheme = context.env<ColorSchemeKey>();
    const std::optional<TarvikUsageDay> current = picked.get();
    const Color mark = themed(context, Colors::textPrimary());
    const std::string timeZone = calendar.timeZone;

    // The handlers run after body has returned, so they hold copies and no `this`; the label
    // therefore comes from the free function with a copied time zone.
    const auto square = [picked, current, scheme, mark, timeZone](const TarvikUsageDay& day, double side) {
        const double radius = std::max(0.22 * side, 1.0);
        View cell = RoundedRectangle(radius).fill(fill(day, scheme));
        if (current && current->id == day.id)
            cell = cell.overlay(RoundedRectangle(radius).stroke(mark, 1.5));
        return cell.frame({.width = side, .height = side})
            .onHover([picked, day](bool inside) {
                // Leaving a cell changes nothing, so the readout keeps the last day while the
                // pointer crosses a gap.
                if (inside && day.isReal)
                    picked.set(day);
            })
            .accessibilityLabel(usageMapLabel(day, timeZone))
            .id(usageMapDayId(day));
    };
    // A tap anywhere in a column, gaps included, picks the day of its row.
    const auto pickAt = [picked, reportPick = onPick](const std::vector<TarvikUsageDay>& week, double side, double y) {
        // Each row owns its cell and the gap below it: with side 12, y = 30 gives 30 / 14 = 2.1,
        // so row 2. Clamping to 0..6 keeps a tap on the outer edge in the first or last row.
        const auto row = static_cast<std::size_t>(std::clamp(std::floor(y / (side + usageMapGap)), 0.0, 6.0));
        if (row >= week.size() || !week[row].isReal)
            return;
        picked.set(week[row]);
        // Calling an empty std::function throws, so without a callback a tap only moves the mark
        // and the readout.
        if (reportPick)
            reportPick(week[row]);
    };
    const auto column = [square, pickAt](const std::vector<TarvikUsageDay>& week, double side) {
        std::vector<View> cells;
        for (const TarvikUsageDay& day : week)
            cells.push_back(square(day, side));
        return VStack({.spacing = usageMapGap}, std::move(cells))
            .contentShape(Rectangle())
            .onTapGesture([pickAt, week, side](Point location) { pickAt(week, side, location.y); });
    };

    View grid = GeometryReader([columns = weeks, column](const GeometryProxy& proxy) {
                    const double count = static_cast<double>(columns.size());
                    // With 27 columns in a width of 350 the gaps take 52 and each side is 298 /
                    // 27, about 11. A width of 100 would leave less than 2, so the minimum
                    // applies. Zero columns are kept away from the division.
                    const double side = count > 0 ? std::max((proxy.size.width - usageMapGap * (count - 1)) / count,
                                                             usageMapMinimumSide)
                                                  : usageMapMinimumSide;
                    return HStack(
                        {.alignment = VerticalAlignment::top, .spacing = usageMapGap},
                        {ForEachIndexed(
                            columns.size(), [](std::size_t index) { return std::to_string(index); },
                            [columns, column, side](std::size_t index) { return column(columns[index], side); })});
                })
                    .frame({.maxWidth = infinity})
                    .frame({.height = usageMapHeight});

    // Shows a prompt until a day is picked. The animation is tied to the picked day's id, with an
    // empty value standing for no pick.
    View readout = Text(current ? label(*current) : TarvikL10n::s("usage.pick"))
                       .font(Typography::caption())
                       .foregroundColor(themed(context, Colors::textSecondary()))
                       .fixedSize(false, true)
                       .frame({.maxWidth = infinity, .alignment = Alignment::leading})
                       .animation(Animation::defaultAnimation(),
                                  current ? std::optional(current->id) : std::optional<tarvik::Date>());

    const Color tertiary = themed(context, Colors::textTertiary());
    std::vector<View> legend{Text(TarvikL10n::s("usage.less")).font(Typography::caption()).foregroundColor(tertiary)};
    for (int level = 0; level <= 4; ++level)
        legend.push_back(RoundedRectangle(2)
                             .fill(usageMapLevelColor(level, scheme, 1))
                             .frame({.width = usageMapSwatch, .height = usageMapSwatch}));
    legend.push_back(Text(TarvikL10n::s("usage.more")).font(Typography::caption()).foregroundColor(tertiary));
    legend.push_back(Spacer(0));

    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 8},
                  {grid, readout, HStack({.alignment = VerticalAlignment::center, .spacing = 4}, std::move(legend))});
}
