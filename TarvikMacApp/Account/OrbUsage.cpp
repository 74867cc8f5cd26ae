/*
 * Draws the usage sheet: the total, the balance, a bar chart, a table of days and a note on runs
 * without a token count. `body` asks the wallet for the days once and hands that same list to the
 * total, the chart, the table and the note, so they agree with each other. The day under the
 * pointer is the only view state; the chart's columns write it and the chart reads it back to pick
 * out one column. Amounts stay whole numbers except where a bar's height is worked out.
 */
#include "TarvikMacApp/Account/OrbUsage.hpp"

#include "TarvikMacApp/Account/OrbSheetHeader.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikPlatform/DateFormat.hpp"
#include "TarvikViews/Animation.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <algorithm>
#include <numeric>
#include <optional>
#include <set>
#include <string>

using namespace tarvik::views;
using Day = TarvikOrbUsageSheet::Day;

namespace {

constexpr Color usageSystemRed = Color::rgb(1.0, 0.231, 0.188);
// The height of the bar of the busiest day. The chart's fixed frame of 152 has to hold it together
// with the figure above, the weekday below and the two gaps between them, so the two numbers
// change together.
constexpr double usageBarArea = 120;
// Keeps a day without spending visible as a short stub, so that it can still be pointed at.
constexpr double usageBarMinimum = 3;

// The person's locale, calendar and time zone apply; both are made once for the process.
const tarvik::DateFormat& usageWeekdayFormat()
{
    // Five letters E ask for the narrowest weekday name, a single letter in English, which fits
    // under a thin bar.
    static const tarvik::DateFormat format = tarvik::DateFormat::pattern("EEEEE");
    return format;
}

const tarvik::DateFormat& usageFullFormat()
{
    static const tarvik::DateFormat format = tarvik::DateFormat::pattern("EEE d MMM");
    return format;
}

std::string usageFigure(std::int64_t value)
{
    return std::to_string(value);
}

// Adds with saturation, so a huge ledger stops at the largest value instead of overflowing. No
// days give 0.
std::int64_t usageTotal(const std::vector<Day>& days)
{
    return std::accumulate(days.begin(), days.end(), std::int64_t{0},
                           [](std::int64_t sum, const Day& day) { return tarvik::saturatingAdd(sum, day.second); });
}

// The result is at least 1, because usageChart divides by it; an empty list or days that are all 0
// would otherwise give a division by zero.
std::int64_t usagePeak(const std::vector<Day>& days)
{
    std::int64_t largest = 0;
    for (const Day& day : days)
        largest = std::max(largest, day.second);
    return largest > 1 ? largest : 1;
}

View usageBalancePill(const std::optional<std::int64_t>& balance)
{
    // No balance is not the same as a balance of 0: the first draws nothing at all, the second a
    // red dot and "no credits left".
    if (!balance)
        return EmptyView();
    const bool empty = *balance == 0;
    return HStack({.alignment = VerticalAlignment::center, .spacing = 6},
                  {Circle().fill(empty ? usageSystemRed.opacity(0.75) : Dad::action).frame({.width = 6, .height = 6}),
                   Text(empty ? "no credits left" : usageFigure(*balance) + " left")
                       .font(Dad::Font::rowSub)
                       .foregroundColor(empty ? Dad::ink : Dad::inkSecondary)})
        .padding(Edge::horizontal, 10)
        .frame({.height = 26})
        .background(Capsule().fill(Dad::fill));
}

Color usageBarColour(const Day& day, const std::optional<tarvik::Date>& hovered)
{
    // Tested before the pointer, so the stub of a day without spending keeps its pale colour even
    // when pointed at.
    if (day.second == 0)
        return Dad::fill;
    return hovered == day.first ? Dad::ink : Dad::action;
}

View usageChart(const std::vector<Day>& days, Binding<std::optional<tarvik::Date>> hovered)
{
    const std::optional<tarvik::Date> current = hovered.get();
    // Made a double before it is used, so that the heights below are not cut to whole numbers and
    // the multiplication cannot overflow an integer.
    const double peak = static_cast<double>(usagePeak(days));
    return HStack(
               {.alignment = VerticalAlignment::bottom, .spacing = 6},
               {ForEach(
                   days, [](const Day& day) { return std::to_string(day.first.sinceReferenceDate); },
                   [current, peak, hovered](const Day& day) {
                       const bool pointed = current == day.first;
                       // With a peak of 40, a day of 10 gets 10 × 120 / 40 = 30 points and the
                       // peak day the full 120. With a peak of 100, a day of 1 would get 1.2 and
                       // is raised to 3, so very small days look alike and the figure shown on
                       // hover tells them apart.
                       const double height = std::max(static_cast<double>(day.second) * usageBarArea / peak,
                                                      usageBarMinimum);
                       // The figure's row is 12 points high whether or not it holds a number, so
                       // the column does not jump when the pointer arrives. The rectangular
                       // content shape makes the gaps in the column count as part of it.
                       return VStack({.alignment = HorizontalAlignment::center, .spacing = 6},
                                     {Text(pointed ? usageFigure(day.second) : " ")
                                          .font(Font::system(10, Font::Weight::semibold))
                                          .foregroundColor(Dad::ink)
                                          .frame({.height = 12}),
                                      RoundedRectangle(3).fill(usageBarColour(day, current)).frame({.height = height}),
                                      Text(usageWeekdayFormat().string(day.first))
                                          .font(Font::system(9))
                                          .foregroundColor(pointed ? Dad::ink : Dad::inkTertiary)})
                           .contentShape(Rectangle())
                           .onHover([hovered, date = day.first](bool inside) {
                               // Leave and enter may come in either order between neighbours.
                               if (inside)
                                   hovered.set(date);
                               else if (hovered.get() == date)
                                   hovered.set(std::nullopt);
                           })
                           .help(usageFullFormat().string(day.first) + " · " + usageFigure(day.second) + " credit(s)")
                           .id(std::to_string(day.first.sinceReferenceDate));
                   })})
        .frame({.height = 152, .alignment = Alignment::bottom})
        .animation(Animation::easeOut(0.12), current);
}

} // namespace

// Counts runs, not credits. Each spend is moved back to the start of its day before the lookup, so
// one at 15:40 is found under that day's midnight; this works only while the days in the list are
// starts of days in the current calendar too.
std::int64_t TarvikOrbUsageSheet::unreported(const std::vector<Day>& fortnight) const
{
    std::set<tarvik::Date> shownDays;
    for (const Day& day : fortnight)
        shownDays.insert(day.first);
    const TarvikCalendar calendar = TarvikCalendar::current();
    const auto& spends = model->library.get().settings.ledger.spends;
    return std::count_if(spends.begin(), spends.end(), [&](const TarvikSpend& spend) {
        return !spend.reported && shownDays.contains(calendar.startOfDay(spend.at));
    });
}

View TarvikOrbUsageSheet::table(const std::vector<Day>& fortnight) const
{
    std::vector<View> entries;
    // Runs backwards through the list, so the table's first row is the chart's last column. Days
    // without spending get a bar but no row.
    for (auto day = fortnight.rbegin(); day != fortnight.rend(); ++day) {
        if (day->second <= 0)
            continue;
        entries.push_back(
            VStack({.spacing = 0},
                   {HStack({.alignment = VerticalAlignment::center},
                           {Text(usageFullFormat().string(day->first))
                                .font(Dad::Font::rowSub)
                                .foregroundColor(Dad::inkSecondary),
                            Spacer(), Text(usageFigure(day->second)).font(Dad::Font::mono).foregroundColor(Dad::ink)})
                        .frame({.height = 28}),
                    Rectangle().fill(Dad::hairline).frame({.maxWidth = infinity}).frame({.height = 1})})
                .id(std::to_string(day->first.sinceReferenceDate)));
    }
    // With nothing spent no row was added above, and this sentence fills the empty table.
    if (usageTotal(fortnight) == 0)
        entries.push_back(
            Text("Nothing spent yet. Every run an agent finishes lands here, with the day it happened on.")
                .font(Dad::Font::rowSub)
                .foregroundColor(Dad::inkTertiary)
                .fixedSize(false, true)
                .frame({.maxWidth = infinity, .alignment = Alignment::leading})
                .padding(Edge::top, 6));
    return VStack({.alignment = HorizontalAlignment::center, .spacing = 0}, std::move(entries));
}

View TarvikOrbUsageSheet::body(ViewContext& context) const
{
    // Kept by the sheet and not by the chart; the chart gets the binding and its columns set it.
    const Binding<std::optional<tarvik::Date>> hovered = context.state<std::optional<tarvik::Date>>("hovered");
    // The wording below says "fortnight" whatever the list holds, so `days` has to cover two weeks
    // for it to be true.
    const std::vector<Day> fortnight = model->wallet.byDay(days);
    const std::int64_t total = usageTotal(fortnight);

    std::vector<View> parts{
        View(TarvikOrbSheetHeader{"Usage", onClose}),
        HStack({.alignment = VerticalAlignment::firstTextBaseline, .spacing = 8},
               {Text(usageFigure(total)).font(Font::system(30, Font::Weight::semibold)).foregroundColor(Dad::ink),
                Text(total == 1 ? "credit spent in the last fortnight" : "credits spent in the last fortnight")
                    .font(Dad::Font::rowSub)
                    .foregroundColor(Dad::inkTertiary),
                Spacer(), usageBalancePill(model->wallet.balance())})
            .padding(Edge::horizontal, 24)
            .padding(Edge::bottom, 18),
        usageChart(fortnight, hovered).padding(Edge::horizontal, 24),
        ScrollView({.axis = Axis::vertical, .showsIndicators = true},
                   table(fortnight).padding(EdgeInsets{.top = 18, .leading = 24, .bottom = 8, .trailing = 24}))};
    // Left out when every shown run reported its tokens. The note explains the totals and does not
    // change them.
    if (const std::int64_t runs = unreported(fortnight); runs >= 1)
        parts.push_back(Text(usageFigure(runs) + " run(s) came back with no token count from the provider. The credits "
                                                 "for them were still charged and are in these totals.")
                            .font(Dad::Font::caption)
                            .foregroundColor(Dad::inkTertiary)
                            .fixedSize(false, true)
                            .padding(Edge::horizontal, 24)
                            .padding(Edge::bottom, 16));
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 0}, std::move(parts))
        .frame({.width = 560, .height = 520})
        .background(Dad::canvas)
        .ignoresSafeArea();
}
