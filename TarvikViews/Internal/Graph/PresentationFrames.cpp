/*
 * Works out where sheets and popovers sit in the scene and which height a sheet rests at. Options
 * are gathered from the content's nodes first; the sheet's frame then follows from them, from a
 * drag in progress or from the resting detent. Ending a drag records the nearest detent, which the
 * next frame calculation reads back.
 */
#include "TarvikViews/Internal/Graph/PresentationFrames.hpp"

#include <algorithm>
#include <cmath>

namespace tarvik::views {

// With 600 available, medium gives 300, a fraction of 0.25 gives 150 and a fixed height of 800 is
// cut to 600. A negative available counts as 0, keeping the clamp bounds in order.
double PresentationDetent::resolve(double available) const
{
    double height = available;
    switch (kind) {
    case Kind::medium: height = available / 2; break;
    case Kind::large: height = available; break;
    case Kind::fraction: height = available * value; break;
    case Kind::height: height = value; break;
    }
    return std::clamp(height, 0.0, std::max(available, 0.0));
}

namespace detail {

namespace {

// At its largest a sheet with detents leaves this much of the scene above it uncovered.
constexpr double sheetTopInset = 20;
constexpr double dragZoneHeight = 20;

// The first value found wins. As collect visits a node before its children, outer options override
// inner ones, field by field.
template <class T>
void fillUnset(std::optional<T>& into, const std::optional<T>& from)
{
    if (!into && from)
        into = from;
}

void collect(Node& node, PresentationOptions& into)
{
    if (const PresentationOptions* options = node.desc->presentationOptions()) {
        fillUnset(into.detents, options->detents);
        fillUnset(into.selection, options->selection);
        fillUnset(into.dragIndicator, options->dragIndicator);
        fillUnset(into.background, options->background);
        fillUnset(into.cornerRadius, options->cornerRadius);
    }
    for (auto& child : node.children)
        collect(*child, into);
}

double availableHeight(Size scene)
{
    return std::max(0.0, scene.height - sheetTopInset);
}

// Needs a non-empty detent list, which callers check with hasDetents. A selection that is not
// offered is passed over for the last dragged detent, then the first in the list.
PresentationDetent restingDetent(const Presentation& sheet)
{
    const auto& detents = *sheet.options.detents;
    auto offered = [&](const PresentationDetent& detent) {
        return std::find(detents.begin(), detents.end(), detent) != detents.end();
    };
    if (sheet.options.selection) {
        if (PresentationDetent selected = sheet.options.selection->get(); offered(selected))
            return selected;
    }
    if (sheet.draggedDetent && offered(*sheet.draggedDetent))
        return *sheet.draggedDetent;
    return detents.front();
}

} // namespace

bool hasDetents(const PresentationOptions& options)
{
    return options.detents && !options.detents->empty();
}

PresentationOptions collectPresentationOptions(Node& content)
{
    PresentationOptions options;
    collect(content, options);
    return options;
}

Rect sheetFrame(const Presentation& sheet, Node& content, Size scene)
{
    if (!hasDetents(sheet.options)) {
        Size ideal = content.sizeThatFits({});
        double w = std::min(ideal.width, std::max(0.0, scene.width - 40));
        // Measured again at the capped width, since narrower content may need another height. In a
        // scene 400 wide, content of ideal width 500 gets 360 and a margin of 20 on each side.
        double h = std::min(content.sizeThatFits({w, std::nullopt}).height, std::max(0.0, scene.height - 40));
        return {(scene.width - w) / 2, (scene.height - h) / 2, w, h};
    }
    double h = sheet.drag ? sheet.drag->height : restingDetent(sheet).resolve(availableHeight(scene));
    return {0, scene.height - h, scene.width, h};
}

bool startsSheetDrag(const Presentation& sheet, Point point)
{
    return sheet.kind == Presentation::Kind::sheet && hasDetents(sheet.options) && sheet.options.detents->size() > 1 &&
           sheet.frame.contains(point) && point.y < sheet.frame.y + dragZoneHeight;
}

void endSheetDrag(Presentation& sheet, Size scene)
{
    if (!sheet.drag || !hasDetents(sheet.options))
        return;
    const double available = availableHeight(scene);
    const double height = std::clamp(sheet.drag->height, 0.0, available);
    sheet.drag.reset();
    const auto& detents = *sheet.options.detents;
    // With 780 available, a release at 600 is 210 from medium and 180 from large, so large wins; a
    // tie goes to the detent listed first.
    PresentationDetent nearest = *std::min_element(
        detents.begin(), detents.end(), [&](const auto& left, const auto& right) {
            return std::abs(left.resolve(available) - height) < std::abs(right.resolve(available) - height);
        });
    if (sheet.options.selection)
        sheet.options.selection->set(nearest);
    else
        sheet.draggedDetent = nearest;
}

Rect popoverFrame(const Presentation& popover, Node& content, Size scene)
{
    Size ideal = content.sizeThatFits({});
    double w = std::min(ideal.width, scene.width), h = std::min(ideal.height, scene.height);
    Rect anchor = popover.anchor->frame;
    double x = popover.kind == Presentation::Kind::menu ? anchor.x : anchor.midX() - w / 2;
    double y = anchor.maxY() + 6;
    // Flips above the anchor only if there is room: with a scene 600 high, an anchor from 550 to
    // 580 and a height of 100, y becomes 444. Failing that, the clamp below moves it into the
    // scene, even over the anchor.
    if (y + h > scene.height && anchor.y - h - 6 >= 0)
        y = anchor.y - h - 6;
    x = std::clamp(x, 0.0, std::max(0.0, scene.width - w));
    y = std::clamp(y, 0.0, std::max(0.0, scene.height - h));
    return {x, y, w, h};
}

} // namespace detail

} // namespace tarvik::views
