#include "TarvikViews/Internal/Presentation/Sheets.hpp"

#include "TarvikViews/Internal/Drawing/Painter.hpp"
#include "TarvikViews/Internal/Graph/Modifiers.hpp"
#include "TarvikViews/Internal/Graph/Primitives.hpp"
#include "TarvikViews/Shape.hpp"

#include <algorithm>
#include <cmath>

namespace tarvik::views {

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
constexpr double defaultCornerRadius = 10;
constexpr Size grabberSize{36, 5};
constexpr double grabberTop = 5;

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

bool hasDetents(const PresentationOptions& options)
{
    return options.detents && !options.detents->empty();
}

double availableHeight(Size scene)
{
    return std::max(0.0, scene.height - sheetTopInset);
}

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

bool showsDragIndicator(const PresentationOptions& options)
{
    switch (options.dragIndicator.value_or(Visibility::automatic)) {
    case Visibility::visible: return true;
    case Visibility::hidden: return false;
    case Visibility::automatic: return hasDetents(options) && options.detents->size() > 1;
    }
    return false;
}

} // namespace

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
    if (y + h > scene.height && anchor.y - h - 6 >= 0)
        y = anchor.y - h - 6;
    x = std::clamp(x, 0.0, std::max(0.0, scene.width - w));
    y = std::clamp(y, 0.0, std::max(0.0, scene.height - h));
    return {x, y, w, h};
}

void drawPresentation(Painter& painter, const Presentation& presentation, Size scene, bool dark)
{
    QPainter& qt = painter.qt();
    const PresentationOptions& options = presentation.options;
    if (presentation.kind == Presentation::Kind::sheet || presentation.kind == Presentation::Kind::alert)
        qt.fillRect(QRectF(0, 0, scene.width, scene.height), QColor(0, 0, 0, 50));
    const Rect frame = presentation.frame;
    const double radius = options.cornerRadius.value_or(defaultCornerRadius);
    // A sheet on the bottom edge rounds only the corners away from the edge.
    const Shape shape = hasDetents(options) ? UnevenRoundedRectangle(radius, 0, 0, radius)
                                            : RoundedRectangle(radius, false);
    const QPainterPath surface = toQPath(shape.path(frame));
    if (options.background) {
        qt.fillPath(surface, toBrush(*options.background, presentation.content->env, frame));
    } else {
        qt.fillPath(surface, dark ? QColor(40, 40, 42) : QColor(250, 250, 250));
        qt.strokePath(surface, QPen(QColor(0, 0, 0, 40), 0.5));
    }
    qt.save();
    qt.setClipPath(surface, Qt::IntersectClip);
    painter.drawNode(*presentation.content);
    qt.restore();
    if (showsDragIndicator(options)) {
        const QRectF grabber(frame.midX() - grabberSize.width / 2, frame.y + grabberTop, grabberSize.width,
                             grabberSize.height);
        QPainterPath capsule;
        capsule.addRoundedRect(grabber, grabberSize.height / 2, grabberSize.height / 2);
        qt.fillPath(capsule, dark ? QColor(255, 255, 255, 77) : QColor(0, 0, 0, 64));
    }
}

namespace {

// What a sheet's content asks of its presentation; layout and drawing pass through.
struct PresentationOptionsPrimitive final : Wrapper {
    PresentationOptions options;
    const char* kind() const override { return "PresentationOptions"; }
    const PresentationOptions* presentationOptions() const override { return &options; }
};

// Sheets, popovers and alerts: content kept as presented children while the flag is set.
struct PresentationPrimitive final : Wrapper {
    Presentation::Kind presentation = Presentation::Kind::sheet;
    std::function<bool()> isPresented;
    std::function<std::string()> identity;
    std::function<void()> dismiss;
    std::function<View()> makeContent;
    const char* kind() const override { return "Presentation"; }

    std::vector<ChildSpec> children(Node& node) const override
    {
        bool shown = isPresented();
        std::vector<ChildSpec> content;
        if (shown) {
            View view = makeContent();
            content.push_back(ChildSpec{(identity ? identity() : std::string("content")) + ":" + kindKey(view), view});
        }
        Graph& graph = node.graph;
        graph.reconcileList(node, node.presented, std::move(content));
        if (shown && !node.presented.empty())
            graph.setPresentation(node, presentation, node.presented.front().get(), dismiss);
        else
            graph.clearPresentation(node, presentation);
        return Wrapper::children(node);
    }
    void willDisappear(Node& node) const override { node.graph.clearPresentation(node, presentation); }
};

View withPresentationOptions(const View& content, const std::function<void(PresentationOptions&)>& configure)
{
    auto primitive = std::make_shared<PresentationOptionsPrimitive>();
    configure(primitive->options);
    return wrap(content, primitive);
}

} // namespace

View presentationView(const View& content, Presentation::Kind kind, std::function<bool()> isPresented,
                      std::function<std::string()> identity, std::function<void()> dismiss,
                      std::function<View()> makeContent)
{
    auto primitive = std::make_shared<PresentationPrimitive>();
    primitive->presentation = kind;
    primitive->isPresented = std::move(isPresented);
    primitive->identity = std::move(identity);
    primitive->dismiss = std::move(dismiss);
    primitive->makeContent = std::move(makeContent);
    return wrap(content, primitive);
}

} // namespace detail

using namespace detail;

View View::sheet(Binding<bool> isPresented, std::function<View()> content) const
{
    return presentationView(
        *this, Presentation::Kind::sheet, [isPresented] { return isPresented.get(); }, nullptr,
        [isPresented] { isPresented.set(false); }, std::move(content));
}
View View::withItemSheet(std::function<std::optional<std::string>()> currentId, std::function<void()> dismiss,
                         std::function<View()> content) const
{
    return presentationView(
        *this, Presentation::Kind::sheet, [currentId] { return currentId().has_value(); },
        [currentId] { return currentId().value_or(""); }, std::move(dismiss), std::move(content));
}
View View::popover(Binding<bool> isPresented, std::function<View()> content) const
{
    return presentationView(
        *this, Presentation::Kind::popover, [isPresented] { return isPresented.get(); }, nullptr,
        [isPresented] { isPresented.set(false); }, std::move(content));
}

View View::alert(std::string title, Binding<bool> isPresented, std::vector<AlertButton> buttons,
                 std::string message) const
{
    // Any dismissal other than a button runs the cancel button's action.
    std::function<void()> cancel;
    for (auto& button : buttons) {
        if (button.role == ButtonRole::cancel)
            cancel = button.action;
    }
    auto dismiss = [isPresented, cancel] {
        isPresented.set(false);
        if (cancel)
            cancel();
    };
    return presentationView(
        *this, Presentation::Kind::alert, [isPresented] { return isPresented.get(); }, nullptr, dismiss,
        [title, message, buttons, isPresented] { return alertContent(title, message, buttons, isPresented); });
}

View View::presentationDetents(std::vector<PresentationDetent> detents) const
{
    return withPresentationOptions(*this, [&](PresentationOptions& options) { options.detents = std::move(detents); });
}
View View::presentationDetents(std::vector<PresentationDetent> detents, Binding<PresentationDetent> selection) const
{
    return withPresentationOptions(*this, [&](PresentationOptions& options) {
        options.detents = std::move(detents);
        options.selection = std::move(selection);
    });
}
View View::presentationDragIndicator(Visibility visibility) const
{
    return withPresentationOptions(*this, [&](PresentationOptions& options) { options.dragIndicator = visibility; });
}
View View::presentationBackground(ShapeStyle style) const
{
    return withPresentationOptions(*this, [&](PresentationOptions& options) { options.background = std::move(style); });
}
View View::presentationCornerRadius(std::optional<double> radius) const
{
    return withPresentationOptions(*this, [&](PresentationOptions& options) { options.cornerRadius = radius; });
}

} // namespace tarvik::views
