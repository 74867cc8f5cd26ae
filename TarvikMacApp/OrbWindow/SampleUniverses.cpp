/*
 * Builds three in-memory variations of one brain, plus a made-up prediction check, so that a
 * screen has universes to show. The constructor settles on a brain once and stores it; the
 * universes, their histories and the check are then all derived from copies of that stored value.
 * The helpers above it take their brain by value and hand back a changed copy, so no variation
 * leaks into another. After construction only `advance` changes anything, and it touches the
 * tracked list alone.
 */
#include "TarvikMacApp/OrbWindow/SampleUniverses.hpp"

#include "TarvikPlatform/Uuid.hpp"

#include <algorithm>
#include <set>

namespace {

constexpr double sampleUniverseDay = 24 * 60 * 60;

TarvikComponent sampleUniverseComponent(std::string id, std::string name, TarvikComponentKind kind, std::string summary,
                                        std::vector<std::string> tests)
{
    // Built before `id` is moved into the component below; afterwards the string could no longer
    // be relied on. An id of "home" gives "src/home.ts".
    std::string path = "src/" + id + ".ts";
    return {.id = std::move(id),
            .name = std::move(name),
            .kind = kind,
            .summary = std::move(summary),
            .paths = {std::move(path)},
            .tests = std::move(tests),
            .decisions = {},
            .provenance = {}};
}

TarvikEdge sampleUniverseEdge(std::string from, std::string to, TarvikEdgeKind kind)
{
    return {.from = std::move(from), .to = std::move(to), .kind = kind, .evidence = {}, .provenance = {}};
}

// The brain with a test named for every part that has none.
TarvikBrain sampleUniverseTested(TarvikBrain brain)
{
    // Works on the parameter's own copy. In the sample brain "Editor" gains "Editor test", while
    // "Home screen" keeps "HomeTests".
    for (TarvikComponent& component : brain.components)
        if (component.tests.empty())
            component.tests.push_back(component.name + " test");
    return brain;
}

// The brain with every second tie between two parts cut.
TarvikBrain sampleUniverseLoosened(TarvikBrain brain)
{
    std::vector<TarvikEdge> kept;
    // Even positions stay, so eight ties leave four, seven also leave four, and a single tie
    // survives.
    for (std::size_t index = 0; index < brain.edges.size(); ++index)
        if (index % 2 == 0)
            kept.push_back(std::move(brain.edges[index]));
    brain.edges = std::move(kept);
    return brain;
}

// `count` earlier states of the brain, the oldest first, a day apart up to the day before `now`.
std::vector<TarvikSnapshot> sampleUniverseHistory(const TarvikBrain& brain, const std::vector<std::string>& agents,
                                                  const std::vector<std::string>& labels, tarvik::Date now)
{
    std::vector<TarvikSnapshot> history;
    // The offset counts down to one, never zero. Two labels give states two days and one day
    // before `now`. Each state holds the same brain, so the steps differ only in id, date and
    // label.
    for (std::size_t step = 0; step < labels.size(); ++step)
        history.push_back({tarvik::Uuid::random(), now.adding(-sampleUniverseDay * double(labels.size() - step)),
                           labels[step], brain, agents, std::nullopt});
    return history;
}

} // namespace

TarvikBrain TarvikSampleUniverses::sampleBrain()
{
    using Kind = TarvikComponentKind;
    using Edge = TarvikEdgeKind;
    TarvikBrain brain;
    brain.name = "Notes";
    // The order matters: the constructor's check takes the first four parts, here home, editor,
    // sync and auth.
    brain.components = {
        sampleUniverseComponent("home", "Home screen", Kind::ui, "The list of notes.", {"HomeTests"}),
        sampleUniverseComponent("editor", "Editor", Kind::ui, "Writes and formats one note.", {}),
        sampleUniverseComponent("sync", "Sync service", Kind::service, "Sends changes to the other devices.", {}),
        sampleUniverseComponent("auth", "Sign-in", Kind::service, "Signs the person in.", {"AuthTests"}),
        sampleUniverseComponent("note", "Note", Kind::model, "A note with its title and text.", {"NoteTests"}),
        sampleUniverseComponent("store", "Local store", Kind::data, "Keeps the notes on the device.", {}),
        sampleUniverseComponent("payments", "Payments", Kind::external, "Takes the subscription.", {}),
        sampleUniverseComponent("build", "Build scripts", Kind::infrastructure, "Builds and ships the app.", {}),
    };
    // Both ends must be ids from the list above. Reordering these changes which ties the loosened
    // universe keeps.
    brain.edges = {
        sampleUniverseEdge("home", "note", Edge::reads),     sampleUniverseEdge("home", "store", Edge::calls),
        sampleUniverseEdge("editor", "note", Edge::writes),  sampleUniverseEdge("editor", "store", Edge::calls),
        sampleUniverseEdge("sync", "store", Edge::reads),    sampleUniverseEdge("sync", "auth", Edge::depends),
        sampleUniverseEdge("home", "payments", Edge::calls), sampleUniverseEdge("build", "home", Edge::configures),
    };
    return brain;
}

// A missing brain and one without components both fall back to the sample. `universes` is declared
// before `m_brain`, so it is filled in the body, once the brain exists.
TarvikSampleUniverses::TarvikSampleUniverses(const std::optional<TarvikBrain>& brain, const tarvik::Clock& clock)
    : m_brain(brain && !brain->components.empty() ? *brain : sampleBrain())
{
    // Read once, so that all the histories count back from the same moment.
    const tarvik::Date now = clock.now();
    const std::vector<std::string> standingAgents{"Ambrel", "Reviewer"};
    const std::vector<std::string> testingAgents{"Tester"};
    universes.set({
        {"as-it-stands", "As it stands", "The project as it is built today.", m_brain, std::nullopt, standingAgents,
         sampleUniverseHistory(m_brain, standingAgents, {"Opened", "Rebuilt"}, now)},
        {"every-part-tested", "Every part tested", "A test for each part makes changes safer to make.",
         sampleUniverseTested(m_brain), std::nullopt, testingAgents,
         sampleUniverseHistory(m_brain, testingAgents, {"Tests planned"}, now)},
        {"fewer-ties",
         "Fewer ties",
         "Half the ties between parts cut: a change reaches fewer of them.",
         sampleUniverseLoosened(m_brain),
         std::nullopt,
         {},
         {}},
    });

    // A prediction of the first three parts, of which the second and third changed, and the fourth
    // changed unforeseen.
    std::set<std::string> predicted, actual;
    // The bound keeps brains with fewer than four parts in range. With the sample brain the
    // prediction is home, editor and sync, and the actual change is editor, sync and auth. A brain
    // of one part gets one prediction and no change.
    for (std::size_t index = 0; index < std::min<std::size_t>(4, m_brain.components.size()); ++index) {
        if (index < 3)
            predicted.insert(m_brain.components[index].id);
        if (index > 0)
            actual.insert(m_brain.components[index].id);
    }
    m_lastCheck = {"Let people sign in with a passkey", std::move(predicted), std::move(actual)};
}

void TarvikSampleUniverses::advance(const std::string& id, const std::string& intent, const tarvik::Clock& clock)
{
    const auto& current = universes.peek();
    const auto found = std::find_if(current.begin(), current.end(),
                                    [&id](const TarvikUniverse& universe) { return universe.id == id; });
    if (found == current.end())
        return;
    // The position, not the iterator, is carried into the mutation, which hands over its own
    // reference to the list.
    const auto index = static_cast<std::size_t>(found - current.begin());
    universes.mutate([&](std::vector<TarvikUniverse>& all) {
        TarvikUniverse& universe = all[index];
        universe.advance(universe.brain, universe.document, intent, clock);
    });
}
