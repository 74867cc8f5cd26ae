/*
 * Attaches sheets, popovers and alerts to a view and draws their surfaces. The modifiers on View
 * wrap the view in a primitive that holds callbacks; when its children are built, it asks whether
 * to present, reconciles the content into node.presented and registers that node with the graph,
 * or clears the registration. Options such as detents or background travel separately, in wrappers
 * placed on the presented content. Once the graph has a frame for the presentation,
 * drawPresentation paints the dimming, surface, clipped content and drag indicator in that order.
 */
#include "TarvikViews/Internal/Presentation/Sheets.hpp"

#include "TarvikPlatform/Text.hpp"
#include "TarvikViews/Internal/Drawing/Painter.hpp"
#include "TarvikViews/Internal/Graph/Modifiers.hpp"
#include "TarvikViews/Internal/Graph/PresentationFrames.hpp"
#include "TarvikViews/Internal/Graph/Primitives.hpp"
#include "TarvikViews/Shape.hpp"

namespace tarvik::views {

namespace detail {

namespace {

constexpr double defaultCornerRadius = 10;
constexpr Size grabberSize{36, 5};
constexpr double grabberTop = 5;

bool showsDragIndicator(const PresentationOptions& options)
{
    switch (options.dragIndicator.value_or(Visibility::automatic)) {
    case Visibility::visible: return true;
    case Visibility::hidden: return false;
    // Left to itself, the indicator appears only when there are at least two detents to drag
    // between. hasDetents has to come first, since detents is an optional that may be unset.
    case Visibility::automatic: return hasDetents(options) && options.detents->size() > 1;
    }
    return false;
}

} // namespace

// The content must not be null, as it is dereferenced at once for its environment; recordScene
// checks this before calling. The frame is in scene coordinates, the same space the content was
// laid out in.
void drawPresentation(Painter& painter, const Presentation& presentation, Size scene)
{
    QPainter& qt = painter.qt();
    // The surface follows the scheme its content is drawn in, which a window may set below the root.
    const bool dark = presentation.content->env.get<ColorSchemeKey>() == ColorScheme::dark;
    const PresentationOptions& options = presentation.options;
    // The dimming covers the whole scene, so it must go down before the surface. A popover gets
    // none.
    if (presentation.kind == Presentation::Kind::sheet || presentation.kind == Presentation::Kind::alert)
        qt.fillRect(QRectF(0, 0, scene.width, scene.height), QColor(0, 0, 0, 50));
    const Rect frame = presentation.frame;
    const double radius = options.cornerRadius.value_or(defaultCornerRadius);
    // A sheet on the bottom edge rounds only the corners away from the edge.
    const Shape shape = hasDetents(options) ? UnevenRoundedRectangle(radius, 0, 0, radius)
                                            : RoundedRectangle(radius, false);
    // The uneven shape takes its corners as top left, bottom left, bottom right, top right, so the
    // two zeros square off the bottom edge.
    const QPainterPath surface = toQPath(shape.path(frame));
    // A custom background replaces the hairline outline as well as the default fill.
    if (options.background) {
        qt.fillPath(surface, toBrush(*options.background, presentation.content->env, frame));
    } else {
        qt.fillPath(surface, dark ? QColor(40, 40, 42) : QColor(250, 250, 250));
        qt.strokePath(surface, QPen(QColor(0, 0, 0, 40), 0.5));
    }
    // The clip keeps content inside the rounded corners. It is lifted again before the drag
    // indicator, which is drawn last so that the content cannot cover it.
    qt.save();
    qt.setClipPath(surface, Qt::IntersectClip);
    painter.drawNode(*presentation.content);
    qt.restore();
    if (showsDragIndicator(options)) {
        // Centred near the top edge: in a frame 400 wide at x = 0 the grabber spans 182 to 218,
        // starting 5 below the top.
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
    // May be null, in which case a fixed word stands in and the key varies only with the kind of
    // view.
    std::function<std::string()> identity;
    std::function<void()> dismiss;
    std::function<View()> makeContent;
    const char* kind() const override { return "Presentation"; }

    // Reads the flag each time the children are built, so presenting and dismissing both happen
    // here. The presented content lives in node.presented, apart from the wrapped view's own
    // children, which are returned as usual.
    std::vector<ChildSpec> children(Node& node) const override
    {
        bool shown = isPresented();
        std::vector<ChildSpec> content;
        if (shown) {
            View view = makeContent();
            // The key joins identity and view kind: going from item 7 to item 8 changes it even
            // when both show the same kind of view.
            content.push_back(ChildSpec{(identity ? identity() : std::string("content")) + ":" + kindKey(view), view});
        }
        Graph& graph = node.graph;
        // With the flag off the list is empty. Reconciling must precede setPresentation, which is
        // given a pointer to the node this call leaves at the front of node.presented.
        graph.reconcileList(node, node.presented, std::move(content));
        if (shown && !node.presented.empty())
            graph.setPresentation(node, presentation, node.presented.front().get(), dismiss);
        else
            graph.clearPresentation(node, presentation);
        return Wrapper::children(node);
    }
    // The graph was given a plain pointer to content owned by this node, so the registration has
    // to go when the node does.
    void willDisappear(Node& node) const override { node.graph.clearPresentation(node, presentation); }
};

// Runs configure before returning, so the modifiers below can capture their arguments by reference
// and move out of them. Each call adds a wrapper of its own in which only the options set by that
// call are filled.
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
// The sheet shows while there is an id, and the id is also its identity, so switching items while
// it is open gives the content a new key.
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

namespace {

// An alert, with or without a text field to fill in.
View alertOver(const View& presenter, std::string title, Binding<bool> isPresented, std::optional<AlertTextField> field,
               std::vector<AlertButton> buttons, std::string message)
{
    // Any dismissal other than a button runs the cancel button's action.
    std::function<void()> cancel;
    // The action is copied out here because the buttons are moved into the content closure further
    // down. If several buttons have the cancel role, the last one wins.
    for (auto& button : buttons) {
        if (button.role == ButtonRole::cancel)
            cancel = button.action;
    }
    // The flag is lowered before the cancel action runs, so that action already sees the alert as
    // dismissed.
    auto dismiss = [isPresented, cancel] {
        isPresented.set(false);
        if (cancel)
            cancel();
    };
    // An alert asks the person to decide about what it names; a name that reorders or hides its own
    // letters (a right-to-left override, say) is shown with those characters written out.
    return presentationView(
        presenter, Presentation::Kind::alert, [isPresented] { return isPresented.get(); }, nullptr, dismiss,
        [title = text::showingHiddenCharacters(title), message = text::showingHiddenCharacters(message),
         buttons = std::move(buttons), isPresented,
         field = std::move(field)] { return alertContent(title, message, buttons, isPresented, field); });
}

} // namespace

View View::alert(std::string title, Binding<bool> isPresented, std::vector<AlertButton> buttons,
                 std::string message) const
{
    return alertOver(*this, std::move(title), isPresented, std::nullopt, std::move(buttons), std::move(message));
}

View View::alert(std::string title, Binding<bool> isPresented, AlertTextField field, std::vector<AlertButton> buttons,
                 std::string message) const
{
    return alertOver(*this, std::move(title), isPresented, std::move(field), std::move(buttons), std::move(message));
}

View View::presentationDetents(std::vector<PresentationDetent> detents) const
{
    return withPresentationOptions(*this, [&](PresentationOptions& options) { options.detents = std::move(detents); });
}
// The binding is stored with the detents, so the chosen height can be read and set from outside
// the sheet.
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
// Passing no radius leaves the option unset, and drawing then uses the default of 10.
View View::presentationCornerRadius(std::optional<double> radius) const
{
    return withPresentationOptions(*this, [&](PresentationOptions& options) { options.cornerRadius = radius; });
}

} // namespace tarvik::views
