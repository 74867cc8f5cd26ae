#pragma once

#include "TarvikViews/View.hpp"

#include <optional>
#include <string>
#include <vector>

namespace tarvik::views {

// Rows in a scrolling column, a hairline between neighbours. Sections among the rows show their
// header above their own rows.
View List(std::vector<View> rows);
// The same rows, of which the person chooses one: a click chooses the row it lands on, and the up
// and down arrows move the choice while the list has focus. A row stands for the value of its
// `tag`; rows without a tag cannot be chosen. The chosen row is drawn in the desktop's selection
// look.
View List(Binding<std::optional<std::string>> selection, std::vector<View> rows);

// Settings laid out as this desktop groups them: each section a rounded card of rows, its header
// above the card and its footer below, in a scrolling column.
View Form(std::vector<View> sections);

// A group of rows with an optional header and footer; how it looks comes from the list or form it
// is in (outside both: the header above the rows).
View Section(std::vector<View> rows);
View Section(std::string header, std::vector<View> rows, std::string footer = {});

// A label with a disclosure mark that shows or hides `content` below it when pressed.
View DisclosureGroup(std::string label, Binding<bool> isExpanded, View content);
// The same, keeping whether it is open itself (closed at first).
View DisclosureGroup(std::string label, View content);

} // namespace tarvik::views
