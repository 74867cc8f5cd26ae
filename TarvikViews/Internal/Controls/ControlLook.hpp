#pragma once

#include "TarvikViews/Color.hpp"
#include "TarvikViews/Environment.hpp"
#include "TarvikViews/View.hpp"

#include <string>
#include <vector>

namespace tarvik::views::detail {

// The colour of selected and filled parts of controls: the tint in effect, else the desktop's accent.
Color accentColor(const EnvironmentValues& env);

// What lies under the bars along the top of a navigation stack or a toolbar: a grey that follows
// the colour scheme, so the titles and items on it, drawn in the scheme's ink, stay readable.
View barBackground();

// The track and border greys that controls share.
inline constexpr Color controlTrack = Color::grey(0.86);
inline constexpr Color controlBorder = Color::grey(0.75);

struct PickerStyleKey {
    using Value = PickerStyle;
    static Value defaultValue() { return PickerStyle::menu; }
};

// A picker that shows all its options in place, in one of the styles other than the menu.
View pickerInPlace(const std::string& label, Binding<std::string> selection, const std::vector<View>& options,
                   PickerStyle style);

} // namespace tarvik::views::detail
