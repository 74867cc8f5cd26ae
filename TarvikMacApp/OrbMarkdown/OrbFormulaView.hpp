#pragma once

#include "TarvikMacApp/OrbChart/OrbFormula.hpp"
#include "TarvikViews/View.hpp"

// A formula drawn in two dimensions: fractions with a bar, raised and lowered scripts, radicals
// with a sign and an overbar. Every node is one view, sized from `size` by its own factor.
struct TarvikOrbFormulaView {
    TarvikOrbFormula::Node node;
    double size = 17;

    tarvik::views::View body() const;

    friend bool operator==(const TarvikOrbFormulaView&, const TarvikOrbFormulaView&) = default;
};
