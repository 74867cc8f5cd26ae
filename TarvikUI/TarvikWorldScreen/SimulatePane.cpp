/*
 * Builds the simulation pane as a column of cards: what stops when a chosen component fails, how
 * the last check went if there is one, and the load at a chosen number of users. Chips and count
 * buttons write failurePoint and users, and body reads both back to pick the questions it asks.
 * The answers come from a memo kept in the view context, keyed by the brain's generation together
 * with the question, so changing one question leaves the other's answer in place.
 */
#include "TarvikUI/TarvikWorldScreen/SimulatePane.hpp"

#include "TarvikKit/SystemModel/Simulation.hpp"
#include "TarvikUI/DesignSystem/L10n.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/TarvikWorldScreen/WorldPanePieces.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <utility>

using namespace tarvik::views;
using tarvik::themed;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

namespace {

// The simulations of the brain last shown, each made again only when its brain or its question
// changes: the failure walk and the load sum both read every edge.
struct SimulatePaneMemo {
    // Gives the number that stands for the brain in the two keys below, so a key holds a small
    // integer and not the brain itself.
    tarvik::worldpanes::InputsGeneration<TarvikBrain> brain;
    tarvik::worldpanes::PaneMemo<std::pair<std::uint64_t, std::string>, TarvikFailureReport> failure;
    tarvik::worldpanes::PaneMemo<std::pair<std::uint64_t, std::int64_t>, TarvikLoadModel> load;
};

// A capsule that reads as chosen (filled) or as one of the others (outlined).
View simulatePaneCapsule(const ViewContext& context, View label, bool selected)
{
    // The filled form has no stroke, while the other lays a thin border over the sheet colour.
    if (selected)
        return label.background(Capsule().fill(themed(context, Colors::inverse())));
    return label.background(Capsule().fill(themed(context, Colors::sheet())))
        .overlay(Capsule().stroke(themed(context, Colors::border()), 0.5));
}

// Takes the same flag as the capsule behind the text: the inverse text colour belongs on the
// inverse fill, and mixing the two flags would put the text on the wrong ground.
Color simulatePaneChipText(const ViewContext& context, bool selected)
{
    return themed(context, selected ? Colors::textInverse() : Colors::textPrimary());
}

View simulatePaneTitle(const ViewContext& context, const std::string& key)
{
    return Text(TarvikL10n::s(key))
        .font(Typography::rowTitle())
        .foregroundColor(themed(context, Colors::textPrimary()));
}

View simulatePaneNote(const ViewContext& context, const std::string& text)
{
    return Text(text)
        .font(Typography::caption())
        .foregroundColor(themed(context, Colors::textSecondary()))
        .fixedSize(false, true);
}

} // namespace

// Whole-number division drops the remainder, so the label rounds down: 1000000 gives "1M", 1500000
// also gives "1M", and 250000 gives "250K".
std::string TarvikWorldSimulatePane::shortCount(std::int64_t users)
{
    if (users >= 1000000)
        return std::to_string(users / 1000000) + "M";
    return std::to_string(users / 1000) + "K";
}

View TarvikWorldSimulatePane::body(ViewContext& context) const
{
    namespace pieces = tarvik::worldpanes;
    const auto memo = pieces::paneMemo<SimulatePaneMemo>(context, "simulations");
    // Taken before either memo is asked, since both keys carry it. With a number from an earlier
    // brain, an answer made for that brain could be found again and shown for this one.
    const std::uint64_t generation = memo->brain.of(brain);
    const std::optional<std::string> chosen = failurePoint.get();
    const std::int64_t userCount = users.get();

    std::vector<View> failureItems{simulatePaneTitle(context, "world.sim.failure")};
    std::vector<View> chips;
    chips.reserve(brain.components.size());
    for (const TarvikComponent& component : brain.components) {
        // With no failure point chosen the comparison is false for all the components, and no chip
        // is filled.
        const bool selected = chosen == component.id;
        const auto point = failurePoint;
        // The action holds its own copies of the state handle and the id, so it does not lean on
        // the loop's variables after the loop ends. It sets the id without toggling: a second tap
        // on the filled chip leaves it chosen.
        chips.push_back(Button([point, id = component.id] { point.set(id); },
                               simulatePaneCapsule(context,
                                                   Text(component.name)
                                                       .font(Typography::caption())
                                                       .foregroundColor(simulatePaneChipText(context, selected))
                                                       .padding(Edge::horizontal, 8)
                                                       .frame({.height = 30}),
                                                   selected))
                            .buttonStyle(PlainButtonStyle{})
                            .id(component.id));
    }
    failureItems.push_back(
        ScrollView({.axis = Axis::horizontal, .showsIndicators = false},
                   HStack({.alignment = VerticalAlignment::center, .spacing = 8}, std::move(chips))));
    // Until a component is chosen no failure is simulated, and the card ends with the row of
    // chips.
    if (chosen) {
        // The maker reads the id out of the key and the brain from this pane. The generation in
        // the key is not used by the simulation; it is there to make the key differ when the brain
        // does.
        const auto report = memo->failure.get(
            {generation, *chosen}, [this](const auto& key) { return TarvikSimulation::failure(key.second, brain); });
        failureItems.push_back(pieces::hairline(context));
        failureItems.push_back(
            pieces::measureLabel(context, TarvikL10n::s("world.sim.stops"),
                                 TarvikMeasure::counted(static_cast<long long>(report->count()),
                                                        TarvikL10n::s("world.sim.stops.basis", {*chosen})),
                                 false));
        // The list is left out when it has nothing to name, so no title stands over an empty line.
        if (!report->untestedInPath.empty())
            failureItems.push_back(pieces::list(context, TarvikL10n::s("world.sim.quiet"), report->untestedInPath,
                                                themed(context, Colors::diffRemove())));
    }

    std::vector<View> cards{pieces::card(
        context, {VStack({.alignment = HorizontalAlignment::leading, .spacing = 8}, std::move(failureItems))})};

    // This card appears between the other two once there is a check to show. Its lists follow the
    // order missed, hit, overreach, each left out when empty, and the missed ones alone are
    // tinted.
    if (lastCheck) {
        std::vector<View> checkItems{
            simulatePaneTitle(context, "world.sim.check"), simulatePaneNote(context, lastCheck->intent),
            pieces::measureLabel(context, TarvikL10n::s("world.sim.recall"), lastCheck->recall(), false)};
        if (const auto missed = lastCheck->missed(); !missed.empty())
            checkItems.push_back(pieces::list(context, TarvikL10n::s("world.sim.missed"), missed,
                                              themed(context, Colors::diffRemove())));
        if (const auto hit = lastCheck->hit(); !hit.empty())
            checkItems.push_back(pieces::list(context, TarvikL10n::s("world.sim.hit"), hit));
        if (const auto overreach = lastCheck->overreach(); !overreach.empty())
            checkItems.push_back(pieces::list(context, TarvikL10n::s("world.sim.overreach"), overreach));
        if (lastCheck->wasComplete())
            checkItems.push_back(simulatePaneNote(context, TarvikL10n::s("world.sim.complete")));
        cards.push_back(pieces::card(
            context, {VStack({.alignment = HorizontalAlignment::leading, .spacing = 8}, std::move(checkItems))}));
    }

    std::vector<View> counts;
    for (const std::int64_t count : userCounts) {
        // The filled button is found by equality, so a stored number that is not among userCounts
        // leaves all the buttons outlined, while the load below is still worked out for that
        // number.
        const bool selected = count == userCount;
        const auto chosenUsers = users;
        counts.push_back(Button([chosenUsers, count] { chosenUsers.set(count); },
                                simulatePaneCapsule(context,
                                                    Text(shortCount(count))
                                                        .font(Typography::caption())
                                                        .foregroundColor(simulatePaneChipText(context, selected))
                                                        .frame({.height = 32, .maxWidth = infinity}),
                                                    selected))
                             .buttonStyle(PlainButtonStyle{})
                             .id(count));
    }
    std::vector<View> loadItems{simulatePaneTitle(context, "world.sim.load"),
                                HStack({.alignment = VerticalAlignment::center, .spacing = 8}, std::move(counts))};
    // Unlike the failure, this is asked at every drawing, since there is always a user count. The
    // memo keeps that cheap while the brain and the count stay as they are.
    const auto load = memo->load.get(
        {generation, userCount}, [this](const auto& key) { return TarvikSimulation::underLoad(key.second, brain); });
    // With no points the loop below adds nothing, so this note keeps the card from ending at its
    // buttons.
    if (load->points.empty())
        loadItems.push_back(simulatePaneNote(context, TarvikL10n::s("world.sim.noedges")));
    // The row shows the component's id as its title but is identified by the point's own id.
    for (const TarvikPressurePoint& point : load->points)
        loadItems.push_back(pieces::measureLabel(context, point.componentID, point.arrivals, false).id(point.id));
    cards.push_back(pieces::card(
        context, {VStack({.alignment = HorizontalAlignment::leading, .spacing = 8}, std::move(loadItems))}));

    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 12}, std::move(cards));
}
