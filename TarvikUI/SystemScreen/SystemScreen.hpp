#pragma once

#include "TarvikKit/Brain/Brain.hpp"
#include "TarvikKit/Brain/Provenance.hpp"
#include "TarvikViews/View.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

// Every component of a project's brain by kind, each with its provenance mark and how it stands
// against the files; a tap opens its sheet. The host passes the brain and the states in.
struct TarvikSystemScreen {
    TarvikBrain brain;
    // A component missing here counts as verified.
    std::map<std::string, TarvikBrainState> states;
    std::function<void()> onBack = [] {};
    std::function<void()> onOpenStaleness = [] {};
    // The brain's revision from its model (`TarvikSystemModel::brainRevision`): the rows' relation
    // summaries are worked out once per revision. None works them out at each evaluation.
    std::optional<std::uint64_t> revision = std::nullopt;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;

    // The state of a component on this screen: its entry, or verified without one.
    TarvikBrainState state(const std::string& id) const;
    // The three counts above the sections: components, drawable edges, active decisions.
    std::string counts() const;
    // What a row says under the component's name; `summaries` holds the relation summaries.
    std::string subtitle(const TarvikComponent& component, const std::map<std::string, std::string>& summaries) const;
};
