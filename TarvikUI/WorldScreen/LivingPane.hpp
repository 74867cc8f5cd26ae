#pragma once

#include "TarvikKit/Brain/Brain.hpp"
#include "TarvikKit/SystemModel/LivingModel.hpp"
#include "TarvikViews/Binding.hpp"
#include "TarvikViews/Environment.hpp"
#include "TarvikViews/View.hpp"

#include <optional>
#include <string>

// The world screen's pane of living parts: one card per component, least recorded first, that
// unfolds into what is recorded about it facet by facet, or the sentence naming what is missing.
// At most one part is unfolded: the one the screen holds.
struct TarvikWorldLivingPane {
    TarvikBrain brain;
    // The unfolded part; none when every part is folded. Only this pane's headers change it.
    tarvik::views::Binding<std::optional<std::string>> selectedPart;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
    // One facet's title over its entries, or over the sentence naming its absence.
    static tarvik::views::View facetRow(tarvik::views::ColorScheme scheme, const TarvikFacetView& view);
};
