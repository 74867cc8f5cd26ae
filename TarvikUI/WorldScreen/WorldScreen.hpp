#pragma once

#include "TarvikKit/Brain/Brain.hpp"
#include "TarvikKit/Brain/Snapshot.hpp"
#include "TarvikKit/Brain/Universe.hpp"
#include "TarvikKit/SystemModel/TimeMachine.hpp"
#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikViews/View.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct TarvikWorldGroup;
struct TarvikWorldFacts;
enum class TarvikWorldRisk;

#define TARVIK_ENUMERATE_WORLD_PANE(X) X(map) X(simulate) X(universes) X(living) X(time)

// The world screen: one project's brain in five panes (map, simulate, universes, living, time)
// under a top bar, a header and a switcher. It keeps only view state; restoring a snapshot, starting
// work in a universe and leaving are the owner's, through the three callbacks.
struct TarvikWorldScreen {
    enum class Pane { TARVIK_ENUMERATE_WORLD_PANE(TARVIK_ENUM_CASE) };
    static const std::vector<Pane>& allCases();
    static std::string id(Pane pane);
    static std::string title(Pane pane);
    // Only an exact raw value names a pane.
    static std::optional<Pane> pane(std::string_view rawValue);

    // The screen's view state, bound to storage that lives while the screen keeps its place.
    struct State {
        tarvik::views::Binding<Pane> pane;
        tarvik::views::Binding<std::optional<std::string>> selectedGroup;
        tarvik::views::Binding<std::optional<std::string>> selectedPart;
        tarvik::views::Binding<std::optional<std::string>> failurePoint;
        tarvik::views::Binding<int> users;
        tarvik::views::Binding<std::optional<TarvikUniverse>> advancing;
        tarvik::views::Binding<std::string> intent;
    };

    using SharedBrain = std::shared_ptr<const TarvikBrain>;
    using SharedSnapshots = std::shared_ptr<const std::vector<TarvikSnapshot>>;

    TarvikWorldScreen(
        TarvikBrain brain, Pane opening, std::vector<TarvikSnapshot> snapshots, std::vector<TarvikUniverse> universes,
        std::optional<TarvikPredictionCheck> lastCheck,
        std::function<void(const TarvikSnapshot&)> onRestore = [](const TarvikSnapshot&) {},
        std::function<void(const std::string&, const std::string&)> onAdvance = [](const std::string&,
                                                                                   const std::string&) {},
        std::function<void()> onBack = [] {});
    // Over a brain and snapshots the owner keeps unchanged while it hands the same pointers: an
    // owner that builds the screen again at every change of its own copies nothing, and what the
    // panes derive is kept as long as the pointers stay the same. Neither may be null.
    TarvikWorldScreen(
        SharedBrain brain, Pane opening, SharedSnapshots snapshots, std::vector<TarvikUniverse> universes,
        std::optional<TarvikPredictionCheck> lastCheck,
        std::function<void(const TarvikSnapshot&)> onRestore = [](const TarvikSnapshot&) {},
        std::function<void(const std::string&, const std::string&)> onAdvance = [](const std::string&,
                                                                                   const std::string&) {},
        std::function<void()> onBack = [] {});

    SharedBrain brain;
    Pane opening;
    SharedSnapshots snapshots;
    std::vector<TarvikUniverse> universes;
    std::optional<TarvikPredictionCheck> lastCheck;
    std::function<void(const TarvikSnapshot&)> onRestore;
    std::function<void(const std::string&, const std::string&)> onAdvance;
    std::function<void()> onBack;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;

    // The work alert's ways out. Confirm hands the universe and the trimmed intent to `onAdvance`
    // when both are there; confirm and cancel empty the intent; a dismissal by the system only
    // closes the alert, keeping what was typed for the next time.
    static void confirmWork(const State& state, const std::optional<TarvikUniverse>& advancing,
                            const std::function<void(const std::string&, const std::string&)>& onAdvance);
    static void cancelWork(const State& state);
    static void dismissWork(const State& state);

    // The region's risk on a capsule; every level is drawn alike, only the text differs.
    static tarvik::views::View riskPill(const tarvik::views::ViewContext& context, TarvikWorldRisk risk);

private:
    struct Derived;

    tarvik::views::View header(const tarvik::views::ViewContext& context) const;
    tarvik::views::View switcher(const tarvik::views::ViewContext& context, const State& state) const;
    tarvik::views::View paneView(tarvik::views::ViewContext& context, const State& state, Derived& derived) const;
    tarvik::views::View mapPane(const tarvik::views::ViewContext& context, const State& state, Derived& derived) const;
    tarvik::views::View detail(const tarvik::views::ViewContext& context, const TarvikWorldGroup& group,
                               const TarvikWorldFacts& facts, Derived& derived) const;
    tarvik::views::View timePane(const tarvik::views::ViewContext& context, Derived& derived) const;
    tarvik::views::View evolution(const tarvik::views::ViewContext& context,
                                  const TarvikSystemEvolution& evolution) const;
    tarvik::views::View workAlert(tarvik::views::View content, const State& state) const;
};

TARVIK_ENUM_NAMES(TarvikWorldScreen::Pane, TARVIK_ENUMERATE_WORLD_PANE)
