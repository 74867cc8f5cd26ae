#pragma once

#include "TarvikKit/Brain/Measure.hpp"
#include "TarvikViews/Color.hpp"
#include "TarvikViews/Environment.hpp"
#include "TarvikViews/View.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The small pieces the simulate, universe and living panes draw with: the card, the rule, the
// placeholder line, the titled list and the measure line, in the colours of a scheme (so that rows
// a lazy stack builds later need no view context). The world screen draws its other panes with the
// same shapes.
namespace tarvik::worldpanes {

// Content at the leading edge of a full-width rounded card on the sheet colour.
views::View card(views::ColorScheme scheme, std::vector<views::View> content);
// A rule across the card.
views::View hairline(views::ColorScheme scheme);
// The one line a pane shows when it has nothing to list.
views::View empty(views::ColorScheme scheme, const std::string& text);
// A title over its items joined with commas.
views::View list(views::ColorScheme scheme, const std::string& title, const std::vector<std::string>& items,
                 std::optional<views::Color> tint = std::nullopt);
// A title with the measure's value at the trailing edge (in italics for an estimate, with an
// upward arrow for the leader) and the measure's basis below.
views::View measureLabel(views::ColorScheme scheme, const std::string& title, const TarvikMeasure& measure,
                         bool isLeader);
// The fraction digits a measure's value is shown with: two for a fraction below 10, else none.
int measureFractionDigits(double value);

// A number that changes exactly when the inputs differ from the last ones given, so that what is
// derived from large inputs (a brain) can be keyed by the number after one comparison.
template <class Inputs>
struct InputsGeneration {
    std::optional<Inputs> last;
    std::uint64_t generation = 0;

    std::uint64_t of(const Inputs& now)
    {
        if (!last || !(*last == now)) {
            last = now;
            ++generation;
        }
        return generation;
    }
};

// What a pane derives from its inputs, kept in the pane's own state and made again only when the
// inputs differ from those it was made from: the derived views cost far more than comparing.
template <class Inputs, class Derived>
struct PaneMemo {
    std::optional<Inputs> inputs;
    std::shared_ptr<const Derived> derived;

    template <class Make>
    std::shared_ptr<const Derived> get(const Inputs& now, Make make)
    {
        if (!derived || !inputs || !(*inputs == now)) {
            derived = std::make_shared<const Derived>(make(now));
            inputs = now;
        }
        return derived;
    }
};

// The pane's memo of `name`, made when the pane first shows.
template <class Memo>
std::shared_ptr<Memo> paneMemo(views::ViewContext& context, std::string_view name)
{
    return context.lazyState<std::shared_ptr<Memo>>(name, [] { return std::make_shared<Memo>(); }).get();
}

} // namespace tarvik::worldpanes
