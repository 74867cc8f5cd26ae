/*
 * Makes a button from a plain title, colouring the text red when the role is destructive, and
 * delegates to the view-labelled Button.
 */
#include "TarvikViews/RoleButton.hpp"

#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Text.hpp"

namespace tarvik::views {

View Button(std::string title, ButtonRole role, std::function<void()> action)
{
    View label = Text(title);
    if (role == ButtonRole::destructive)
        label = label.foregroundStyle(Color::red);
    return Button(std::move(action), label);
}

} // namespace tarvik::views
