#pragma once

#include "TarvikServices/AppDocument/AppDocument.hpp"

#include <cstddef>
#include <stdexcept>

// What an app document may make when it is played. A document from outside (a file, a link, a
// shared app) is checked as soon as it is read, before anything of it is laid out: a window builds
// a view for each element it shows, so a few megabytes of document could otherwise ask for
// gigabytes of views.
namespace TarvikDocumentBudget {

// The views a document's elements make, across all its screens, the children of containers
// included: each element, each option of chips and pickers and each drawn step. A list's row
// counts once, as its rows are built only as they come into view.
// The largest example makes about 100 and the builder's apps a few hundred. A long column is built
// only where it is in view, but rows, cards and horizontal scrolls build all their children at
// once, in a window at about 11 KB a divider and 70 KB a row card: at 10,000, a screen that builds
// every element at once stays under about 700 MB however it is made.
inline constexpr std::size_t mostElements = 10'000;
// A tab bar builds every tab's screen at once; the examples have at most 4 screens. 200 tabs of
// 20 texts each take about 110 MB in a window.
inline constexpr std::size_t mostScreens = 200;

// A document past the budget; `what()` is the sentence the person is shown.
class Refusal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::size_t elementCount(const TarvikAppDocument& document);
// Throws Refusal for a document past either bound.
void check(const TarvikAppDocument& document);

} // namespace TarvikDocumentBudget
