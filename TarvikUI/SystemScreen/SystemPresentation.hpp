#pragma once

#include "TarvikKit/Brain/Brain.hpp"
#include "TarvikKit/Brain/Provenance.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The texts the system screens make of a brain. Any thread may call them.
namespace TarvikSystemPresentation {

// The relations from `id` to other components, by kind, at most `limit` names each:
// "uses Store, Api · tests Model"; without any, how many components use it, or that nothing does.
std::string edgeSummary(const std::string& id, const TarvikBrain& brain, std::size_t limit);
// `edgeSummary` of every component id of the brain at once, in one pass over the edges: a row
// each for thousands of components would otherwise scan every edge per row.
std::map<std::string, std::string> edgeSummaries(const TarvikBrain& brain, std::size_t limit);
// The components with a relation to `id`, and those `id` has a relation to; each once, by name.
std::vector<TarvikComponent> usedBy(const std::string& id, const TarvikBrain& brain);
std::vector<TarvikComponent> dependsOn(const std::string& id, const TarvikBrain& brain);
// The first in text order of the source references of the components that no longer match.
std::optional<std::string> oldestStaleRef(const TarvikBrain& brain,
                                          const std::map<std::string, TarvikBrainState>& states);
// How many facts no longer match the files, and since which reference.
std::string staleness(const TarvikBrain& brain, const std::map<std::string, TarvikBrainState>& states);

} // namespace TarvikSystemPresentation

// A fact's provenance at a glance: a dot when stated, a ring open at the upper right when derived,
// a thin ring when inferred.
struct TarvikProvenanceMark {
    TarvikProvenanceKind kind;
    double size;

    // The ring's line width; none for the filled dot.
    static std::optional<double> lineWidth(TarvikProvenanceKind kind, double size);

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};

// What the system screens show for a project without components: a close button and a short
// message.
struct TarvikSystemEmptyScreen {
    std::function<void()> onBack;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
