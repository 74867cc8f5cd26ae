#pragma once

#include "TarvikKit/Brain/Brain.hpp"
#include "TarvikKit/Brain/Provenance.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <string>

// One component of a project's brain, read-only: what it is and where that knowledge came from,
// the active decisions behind it, its relations, its tests and its files.
struct TarvikComponentSheet {
    TarvikComponent component;
    TarvikBrain brain;
    TarvikBrainState state;
    std::function<void()> onClose;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;

    // The line under the summary: how the component is known, and for a derived one that no
    // longer matches the files, how it stands.
    std::string provenanceLine() const;
    // The brain's active decisions that name the component or that it names, in the brain's order.
    std::vector<TarvikDecision> decisions() const;
};
