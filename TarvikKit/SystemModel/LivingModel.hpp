#pragma once

#include "TarvikKit/Brain/Brain.hpp"
#include "TarvikKit/Brain/Measure.hpp"
#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/Time.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One way of looking at a part, from what it is for to whether anybody has worked it.
#define TARVIK_ENUMERATE_FACET(X) X(product) X(design) X(system) X(code) X(tests) X(runtime)
enum class TarvikFacet { TARVIK_ENUMERATE_FACET(TARVIK_ENUM_CASE) };
TARVIK_ENUM_NAMES(TarvikFacet, TARVIK_ENUMERATE_FACET)

// The order facets are walked and shown in.
inline constexpr std::array<TarvikFacet, 6> tarvikFacetWalk{TarvikFacet::product, TarvikFacet::design,
                                                            TarvikFacet::system,  TarvikFacet::code,
                                                            TarvikFacet::tests,   TarvikFacet::runtime};

// What is recorded about one facet of one part, or the sentence that names the gap.
struct TarvikFacetView {
    std::string id;
    TarvikFacet facet;
    std::vector<std::string> entries;
    std::optional<std::string> absence;

    // Without entries the absence is the given sentence, or "Nothing recorded yet."; with entries
    // there is none.
    TarvikFacetView(TarvikFacet facet, std::vector<std::string> entries,
                    std::optional<std::string> absence = std::nullopt);

    bool isPresent() const { return !entries.empty(); }

    friend bool operator==(const TarvikFacetView&, const TarvikFacetView&) = default;
};

// One component seen through its facets.
struct TarvikLivingPart {
    std::string id;
    std::string name;
    std::vector<TarvikFacetView> facets;

    const TarvikFacetView* view(TarvikFacet facet) const;
    // How many of the views hold anything, as "p of n views recorded".
    TarvikMeasure coverage() const;

    friend bool operator==(const TarvikLivingPart&, const TarvikLivingPart&) = default;
};

namespace TarvikLivingModel {

// That a part of an app was used for real: which part, by whom, and when.
struct Exercise {
    std::string target;
    std::string by;
    tarvik::Date at;

    friend bool operator==(const Exercise&, const Exercise&) = default;
};

// The living part of the first component with `id`; none when the brain has no such component.
std::optional<TarvikLivingPart> part(std::string_view id, const TarvikBrain& brain,
                                     const std::vector<Exercise>& exercised);
// The living parts of every component, least covered first, then by name.
std::vector<TarvikLivingPart> drift(const TarvikBrain& brain, const std::vector<Exercise>& exercised);

} // namespace TarvikLivingModel
