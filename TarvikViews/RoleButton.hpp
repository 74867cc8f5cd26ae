#pragma once

#include "TarvikViews/View.hpp"

#include <functional>
#include <string>

namespace tarvik::views {

// A button with a role, as menus list them: a destructive one draws its title in red, so an
// action that removes something stands apart from its neighbours.
View Button(std::string title, ButtonRole role, std::function<void()> action);

} // namespace tarvik::views
