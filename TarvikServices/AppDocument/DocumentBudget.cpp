/*
 * Refuses documents that would build too many views. The check compares the number of screens,
 * then a total taken over every element the document's walk visits, and throws a Refusal with a
 * localized message giving the amount found and the limit. A document exactly at a limit passes.
 */
#include "TarvikServices/AppDocument/DocumentBudget.hpp"

#include "TarvikServices/AppDocument/DrawnNumbers.hpp"
#include "TarvikServices/Bundle/L10n.hpp"

#include <unicode/numberformatter.h>

#include <cstdint>
#include <string>
#include <variant>

namespace TarvikDocumentBudget {

namespace {

// The views an element makes besides its own.
std::size_t viewsWithin(const TarvikElement& element)
{
    // Options and steps are not elements of the tree, so the walk does not visit them. Containers
    // add nothing here, because their children are visited themselves.
    if (const auto* chips = std::get_if<TarvikElement::Chips>(&element.kind()))
        return chips->options.size();
    if (const auto* picker = std::get_if<TarvikElement::Picker>(&element.kind()))
        return picker->options.size();
    if (const auto* steps = std::get_if<TarvikElement::Steps>(&element.kind()))
        return static_cast<std::size_t>(TarvikDrawnNumbers::steps(steps->count));
    return 0;
}

// A count as the person's locale writes it, grouped: "520,001" reads where "520001" must be counted.
std::string grouped(std::size_t count)
{
    // ICU calls do nothing once the status holds a failure, so one test at the end covers the
    // chain; on failure the plain digits are used.
    UErrorCode status = U_ZERO_ERROR;
    std::string text;
    icu::number::NumberFormatter::withLocale(icu::Locale(TarvikL10n::currentLocale().c_str()))
        .formatInt(static_cast<std::int64_t>(count), status)
        .toString(status)
        .toUTF8String(text);
    return U_SUCCESS(status) ? text : std::to_string(count);
}

} // namespace

std::size_t elementCount(const TarvikAppDocument& document)
{
    std::size_t count = 0;
    // Chips with five options count as 6: the element and its options.
    document.walk(
        [&count](const TarvikScreenDoc&, const TarvikElement& element) { count += 1 + viewsWithin(element); });
    return count;
}

void check(const TarvikAppDocument& document)
{
    // Screens are checked first, which needs no walk of the trees.
    if (document.screens.size() > mostScreens)
        throw Refusal(TarvikL10n::s("app.budget.screens", {grouped(document.screens.size()), grouped(mostScreens)}));
    if (const std::size_t elements = elementCount(document); elements > mostElements)
        throw Refusal(TarvikL10n::s("app.budget.elements", {grouped(elements), grouped(mostElements)}));
}

} // namespace TarvikDocumentBudget
