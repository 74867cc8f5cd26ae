/*
 * Draws up to three cards, top to bottom: the failure of one component, the last prediction check
 * when there is one, and the load of a number of users. The body reads both bindings, turns the
 * brain into a generation number and asks the memo for each result under a key made of that number
 * and the question. The chips and count buttons run no simulation themselves: they only write to
 * the bindings, and a later evaluation of the body finds the new key and works out the answer.
 */
#include "TarvikUI/WorldScreen/SimulatePane.hpp"

#include "TarvikKit/SystemModel/Simulation.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/WorldScreen/WorldPanePieces.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <utility>

using namespace tarvik::views;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

namespace {

// The simulations of the brain last shown, each made again only when its brain or its question
// changes: the failure walk and the load sum both read every edge.
struct SimulatePaneMemo {
    // Gives the number that stands for the brain in the keys of the three memos below, so that
    // none of their keys has to carry a whole brain.
    tarvik::worldpanes::InputsGeneration<TarvikBrain> brain;
    // Each component's id and name, for the chips a lazy row builds as they come into view.
    tarvik::worldpanes::PaneMemo<std::uint64_t, std::vector<std::pair<std::string, std::string>>> chips;
    // The key pairs the brain's generation with the failing component's id, so a change of the
    // user count leaves this report as it is.
    tarvik::worldpanes::PaneMemo<std::pair<std::uint64_t, std::string>, TarvikFailureReport> failure;
    // The key pairs the brain's generation with the user count, so choosing another failing
    // component does not touch the load model.
    tarvik::worldpanes::PaneMemo<std::pair<std::uint64_t, int>, TarvikLoadModel> load;
};

// A capsule that reads as chosen (filled) or as one of the others (outlined).
constexpr double simulateChipHeight = 30;

// Only draws behind and around the label. The label brings its own size and its own text colour,
// which has to come from simulatePaneChipText with the same selected flag to stand out against the
// fill.
View simulatePaneCapsule(ColorScheme scheme, View label, bool selected)
{
    if (selected)
        return label.background(Capsule().fill(Colors::inverse().resolved(scheme)));
    return label.background(Capsule().fill(Colors::sheet().resolved(scheme)))
        .overlay(Capsule().stroke(Colors::border().resolved(scheme), 0.5));
}

// The counterpart of the capsule's fill: inverse text goes on the filled capsule, primary text on
// the outlined one.
Color simulatePaneChipText(ColorScheme scheme, bool selected)
{
    return (selected ? Colors::textInverse() : Colors::textPrimary()).resolved(scheme);
}

// Takes a localisation key and looks it up here, unlike simulatePaneNote, which shows its text as
// given.
View simulatePaneTitle(ColorScheme scheme, const std::string& key)
{
    return Text(TarvikL10n::s(key))
        .font(Typography::rowTitle())
        .foregroundColor(Colors::textPrimary().resolved(scheme));
}

// The text must already be localised or be free text such as a check's intent. The width stays
// flexible and the height is the text's own, so a long note wraps instead of being cut.
View simulatePaneNote(ColorScheme scheme, const std::string& text)
{
    return Text(text)
        .font(Typography::caption())
        .foregroundColor(Colors::textSecondary().resolved(scheme))
        .fixedSize(false, true);
}

// What the last prediction check found: how much it recalled, and what it missed, hit and overreached.
View simulateCheckCard(ColorScheme scheme, const TarvikPredictionCheck& check)
{
    namespace pieces = tarvik::worldpanes;
    // The title, the intent and the recall are present in every check card; the lists and the note
    // that follow are added only when they have something to say.
    std::vector<View> checkItems{
        simulatePaneTitle(scheme, "world.sim.check"), simulatePaneNote(scheme, check.intent),
        pieces::measureLabel(scheme, TarvikL10n::s("world.sim.recall"), check.recall(), false)};
    // The missed parts come first and are the one list here with a tint; the other two pass none
    // and get the primary text colour.
    if (const auto missed = check.missed(); !missed.empty())
        checkItems.push_back(
            pieces::list(scheme, TarvikL10n::s("world.sim.missed"), missed, Colors::diffRemove().resolved(scheme)));
    if (const auto hit = check.hit(); !hit.empty())
        checkItems.push_back(pieces::list(scheme, TarvikL10n::s("world.sim.hit"), hit));
    if (const auto overreach = check.overreach(); !overreach.empty())
        checkItems.push_back(pieces::list(scheme, TarvikL10n::s("world.sim.overreach"), overreach));
    if (check.wasComplete())
        checkItems.push_back(simulatePaneNote(scheme, TarvikL10n::s("world.sim.complete")));
    return pieces::card(scheme,
                        {VStack({.alignment = HorizontalAlignment::leading, .spacing = 8}, std::move(checkItems))});
}

} // namespace

// Integer division drops the remainder: 10000 gives "10K", 999999 gives "999K" and 2500000 gives
// "2M". The smallest count offered is 1000, which gives "1K".
std::string TarvikWorldSimulatePane::shortCount(int users)
{
    if (users >= 1000000)
        return std::to_string(users / 1000000) + "M";
    return std::to_string(users / 1000) + "K";
}

View TarvikWorldSimulatePane::body(ViewContext& context) const
{
    namespace pieces = tarvik::worldpanes;
    // Reached through the context under this name, because the pane is a plain value with no field
    // to keep results in.
    const auto memo = pieces::paneMemo<SimulatePaneMemo>(context, "simulations");
    // Taken once, before the lookups, because the chips, the failure report and the load model all
    // use it in their keys.
    const std::uint64_t generation = memo->brain.of(brain);
    // Read once, so that the filled chip and the report below it speak of the same component
    // throughout one evaluation.
    const std::optional<std::string> chosen = failurePoint.get();
    const int userCount = users.get();
    const ColorScheme scheme = context.env<ColorSchemeKey>();

    std::vector<View> failureItems{simulatePaneTitle(scheme, "world.sim.failure")};
    // One chip per component, however many: a row of thousands builds only the chips in view.
    const auto chips = memo->chips.get(generation, [this](std::uint64_t) {
        // Runs only when the kept list was made for another generation. The brain is read from the
        // pane, as the generation is only a number and cannot give it back.
        std::vector<std::pair<std::string, std::string>> made;
        made.reserve(brain.components.size());
        for (const TarvikComponent& component : brain.components)
            made.emplace_back(component.id, component.name);
        return made;
    });
    // A copy of the binding for the chips' closures: a tap comes after this body has returned, so
    // they must not reach back into the pane.
    const auto point = failurePoint;
    // The first closure names each chip by its component's id rather than by its name, so
    // components that share a name stay distinct. The second builds the chip when the row asks for
    // it.
    failureItems.push_back(
        ScrollView({.axis = Axis::horizontal, .showsIndicators = false},
                   LazyHStack({.alignment = VerticalAlignment::center, .spacing = 8},
                              {ForEachIndexed(
                                  chips->size(), [chips](std::size_t index) { return (*chips)[index].first; },
                                  [chips, chosen, point, scheme](std::size_t index) {
                                      // A reference into the kept list. The button's action
                                      // captures it by value, so a tap has its own string to set.
                                      const std::string& id = (*chips)[index].first;
                                      const std::string& name = (*chips)[index].second;
                                      // While nothing is chosen the optional is empty and equals
                                      // no id, so no chip is filled.
                                      const bool selected = chosen == id;
                                      // Sets the same id again when the chosen chip is tapped; a
                                      // second tap does not clear the choice.
                                      return Button([point, id] { point.set(id); },
                                                    simulatePaneCapsule(
                                                        scheme,
                                                        Text(name)
                                                            .font(Typography::caption())
                                                            .foregroundColor(simulatePaneChipText(scheme, selected))
                                                            .padding(Edge::horizontal, 8)
                                                            .frame({.height = simulateChipHeight}),
                                                        selected))
                                          .buttonStyle(PlainButtonStyle{});
                                  })})
                       // The row's height is the chips' own: a lazy row measures only what it has
                       // built, and before its first layout it has built nothing.
                       .frame({.height = simulateChipHeight})));
    // Until a component is chosen the card holds only its title and the chips, and no failure walk
    // is run.
    if (chosen) {
        const auto report = memo->failure.get(
            {generation, *chosen}, [this](const auto& key) { return TarvikSimulation::failure(key.second, brain); });
        failureItems.push_back(pieces::hairline(scheme));
        // The basis line names the component by its id, as that is what the binding holds; the
        // chips show the name.
        failureItems.push_back(
            pieces::measureLabel(scheme, TarvikL10n::s("world.sim.stops"),
                                 TarvikMeasure::counted(static_cast<long long>(report->count()),
                                                        TarvikL10n::s("world.sim.stops.basis", {*chosen})),
                                 false));
        if (!report->untestedInPath.empty())
            failureItems.push_back(pieces::list(scheme, TarvikL10n::s("world.sim.quiet"), report->untestedInPath,
                                                Colors::diffRemove().resolved(scheme)));
    }

    std::vector<View> cards{pieces::card(
        scheme, {VStack({.alignment = HorizontalAlignment::leading, .spacing = 8}, std::move(failureItems))})};

    if (lastCheck)
        cards.push_back(simulateCheckCard(scheme, *lastCheck));

    std::vector<View> counts;
    for (const int count : userCounts) {
        // If the screen holds a count that is not among those offered, no button is filled, yet
        // the load below is still worked out for that count.
        const bool selected = count == userCount;
        const auto chosenUsers = users;
        // The unlimited maximum width lets the buttons share the row between them instead of
        // shrinking to their text.
        counts.push_back(Button([chosenUsers, count] { chosenUsers.set(count); },
                                simulatePaneCapsule(scheme,
                                                    Text(shortCount(count))
                                                        .font(Typography::caption())
                                                        .foregroundColor(simulatePaneChipText(scheme, selected))
                                                        .frame({.height = 32, .maxWidth = infinity}),
                                                    selected))
                             .buttonStyle(PlainButtonStyle{})
                             .id(count));
    }
    std::vector<View> loadItems{simulatePaneTitle(scheme, "world.sim.load"),
                                HStack({.alignment = VerticalAlignment::center, .spacing = 8}, std::move(counts))};
    // The key's second half is the user count, so going from 1000 to 10000 users makes a new key
    // and a new model, while a redraw with the same count does not.
    const auto load = memo->load.get(
        {generation, userCount}, [this](const auto& key) { return TarvikSimulation::underLoad(key.second, brain); });
    // Without pressure points the loop below adds nothing, so this note keeps the card from ending
    // at the buttons with no explanation.
    if (load->points.empty())
        loadItems.push_back(simulatePaneNote(scheme, TarvikL10n::s("world.sim.noedges")));
    // The title is the component's id and the value its arrivals. No point is marked as leader,
    // since the arrow belongs to the comparison of universes.
    for (const TarvikPressurePoint& point : load->points)
        loadItems.push_back(pieces::measureLabel(scheme, point.componentID, point.arrivals, false).id(point.id));
    cards.push_back(pieces::card(
        scheme, {VStack({.alignment = HorizontalAlignment::leading, .spacing = 8}, std::move(loadItems))}));

    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 12}, std::move(cards));
}
