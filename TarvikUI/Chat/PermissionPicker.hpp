#pragma once

#include "TarvikKit/Runtime/PermissionMode.hpp"
#include "TarvikViews/Binding.hpp"
#include "TarvikViews/View.hpp"

// The composer's pill that names the permission mode in force; it opens a popover listing the four
// modes with their descriptions, and choosing one sets the bound mode and closes the popover.
struct TarvikPermissionPicker {
    tarvik::views::Binding<TarvikPermissionMode> mode;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
