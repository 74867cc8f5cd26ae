#pragma once

#include "TarvikViews/Geometry.hpp"
#include "TarvikViews/View.hpp"

#include <map>
#include <string>
#include <string_view>

// The coordinate space of the running app's screen in a preview, in which marked controls report
// where they are drawn.
namespace TarvikDriveSpace {
inline constexpr std::string_view name = "tarvik.preview";
} // namespace TarvikDriveSpace

// The frames of the marked controls by name; a later view's frame wins under a name both report.
struct TarvikDriveTargetKey {
    using Value = std::map<std::string, tarvik::views::Rect>;
    static Value defaultValue() { return {}; }
    static void reduce(Value& value, Value next)
    {
        for (auto& [name, frame] : next)
            value.insert_or_assign(name, frame);
    }
};

// The view unchanged in layout and drawing, reporting its frame in the preview's space under `name`
// and found under `tarvikDriveScrollId(name)` by a scroll view asked to bring it into view.
tarvik::views::View tarvikDriveTarget(const tarvik::views::View& view, std::string name);
// The identity a marked control is scrolled to by.
std::string tarvikDriveScrollId(std::string_view name);
