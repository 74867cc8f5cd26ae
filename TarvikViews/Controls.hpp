#pragma once

#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <string>
#include <vector>

namespace tarvik::views {

// A control that runs `action` when pressed and released inside it. Its look comes from the
// button style in effect (`View::buttonStyle`); without one the label is dimmed while pressed.
View Button(std::function<void()> action, View label);
View Button(std::string title, std::function<void()> action);

// A button style that shows the label unchanged.
struct PlainButtonStyle {
    View makeBody(const ButtonConfiguration& configuration) const;
};
// A button style with a rounded, filled background.
struct BorderedButtonStyle {
    View makeBody(const ButtonConfiguration& configuration) const;
};

// An editable text. With the vertical axis it grows with its content between the line limits
// set by `lineLimit(min, max)`; Return submits, Shift-Return inserts a line break.
View TextField(std::string placeholder, Binding<std::string> text, Axis axis = Axis::horizontal);

// A multi-line editor that fills the height offered to it (its text scrolls inside) and takes no
// line limit; Return breaks the line. Offered no height, it is as high as its text.
View TextEditor(Binding<std::string> text);

// A one-line field whose text is shown masked and cannot be copied out.
View SecureField(std::string placeholder, Binding<std::string> text);

View Toggle(std::string label, Binding<bool> isOn);

// A choice among options; each option is a view with a `tag` equal to the value it stands for.
View Picker(std::string label, Binding<std::string> selection, std::vector<View> options);
View Picker(std::string label, Binding<int> selection, std::vector<View> options);

// A button that opens a list of items (buttons and dividers).
View Menu(View label, std::vector<View> items);

// The indeterminate progress spinner.
View ProgressView();

} // namespace tarvik::views
