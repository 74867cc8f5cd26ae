/*
 * Limits how large a document may be before it is shown. The cost is counted in views rather than
 * elements, because some kinds draw one view per option or step. check compares the screens first
 * and the elements second, and throws a Refusal with a localised message at the first limit
 * passed.
 */
#include "TarvikUI/AppDocument/DocumentBudget.hpp"

#include "TarvikUI/AppRuntime/ElementView.hpp"
#include "TarvikUI/DesignSystem/L10n.hpp"

#include <variant>

namespace TarvikDocumentBudget {

namespace {

// The views an element makes besides its own.
std::size_t viewsWithin(const TarvikElement& element)
{
    if (const auto* chips = std::get_if<TarvikElement::Chips>(&element.kind()))
        return chips->options.size();
    if (const auto* picker = std::get_if<TarvikElement::Picker>(&element.kind()))
        return picker->options.size();
    // The cast needs a result that is not negative, since a negative one would wrap to a huge
    // count.
    if (const auto* steps = std::get_if<TarvikElement::Steps>(&element.kind()))
        return static_cast<std::size_t>(TarvikDrawnNumbers::steps(steps->count));
    return 0;
}

} // namespace

std::size_t elementCount(const TarvikAppDocument& document)
{
    std::size_t count = 0;
    // Chips with four options cost 5: the element and its four choices.
    document.walk(
        [&count](const TarvikScreenDoc&, const TarvikElement& element) { count += 1 + viewsWithin(element); });
    return count;
}

void check(const TarvikAppDocument& document)
{
    const auto count = [](std::size_t value) { return static_cast<long long>(value); };
    // A document exactly at a limit passes.
    if (document.screens.size() > mostScreens)
        throw Refusal(TarvikL10n::s("app.budget.screens", {count(document.screens.size()), count(mostScreens)}));
    if (const std::size_t elements = elementCount(document); elements > mostElements)
        throw Refusal(TarvikL10n::s("app.budget.elements", {count(elements), count(mostElements)}));
}

} // namespace TarvikDocumentBudget
