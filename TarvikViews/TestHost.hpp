#pragma once

#include "TarvikViews/Forward.hpp"
#include "TarvikViews/ImageHost.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace tarvik::views {

namespace detail {
struct NodeObserver;
class DropTracker;
} // namespace detail

// Which nodes a query finds: by text shown, explicit id, accessibility label or kind.
struct Query {
    enum class By { text, id, label, kind, textContaining };
    By by;
    std::string value;
};
inline Query text(std::string value)
{
    return {Query::By::text, std::move(value)};
}
inline Query textContaining(std::string value)
{
    return {Query::By::textContaining, std::move(value)};
}
inline Query id(std::string value)
{
    return {Query::By::id, std::move(value)};
}
inline Query label(std::string value)
{
    return {Query::By::label, std::move(value)};
}
inline Query kind(std::string value)
{
    return {Query::By::kind, std::move(value)};
}

class TestHost;

// A node found by a query; stays valid while the node's identity lives.
class Element {
public:
    Element(TestHost& host, std::shared_ptr<detail::NodeObserver> node);

    bool exists() const;
    Rect frame() const;
    std::optional<std::string> text() const;
    bool isEnabled() const;
    // What assistive technologies are told about this element, and its action as they perform
    // it (no pointer involved).
    AccessibilityDescription accessibility() const;
    Element& activate();
    // Performs the element's own accessibility action `name` (throws when it offers none).
    Element& performAccessibilityAction(const std::string& name);
    // The escape gesture of assistive technologies while this element is in focus.
    Element& accessibilityEscape();
    Element& tap();
    Element& doubleTap();
    Element& hover();
    Element& type(const std::string& text);
    Element& scroll(double dx, double dy);
    Element& press(Key key, KeyModifiers modifiers = {});
    detail::Node* node() const;

private:
    TestHost* m_host;
    std::weak_ptr<detail::NodeObserver> m_node;
};

// A deterministic host for tests: no window, no real time. Every event is followed by a frame.
class TestHost : public ImageHost {
public:
    explicit TestHost(View root, Size size = {800, 600}, EnvironmentValues environment = {});

    Element find(const Query& query); // throws std::runtime_error when absent
    std::optional<Element> findIfAny(const Query& query);
    std::vector<Element> findAll(const Query& query);
    bool contains(const Query& query) { return findIfAny(query).has_value(); }
    // The elements assistive technologies read, in their reading order.
    std::vector<Element> accessibilityElements();

    void tap(Point point);
    // Two taps at one place with no time between them.
    void doubleTap(Point point);
    void pointerDown(Point point, KeyModifiers modifiers = {});
    // Moves the pointer while it is pressed.
    void pointerDrag(Point point);
    void pointerUp(Point point);
    // Presses at `from`, drags to `to` and releases there.
    void drag(Point from, Point to);
    void hover(Point point);
    // A click of the secondary (right) button: opens the context menu there.
    void secondaryClick(Point point);
    // A drag from outside the window (files from the desktop) hovering at `point`, its drop there
    // (true when a destination took the items) and its leaving the window.
    void dragOver(Point point, const std::vector<DropItem>& items);
    bool drop(Point point, const std::vector<DropItem>& items);
    void dragExit();
    void scroll(Point point, double dx, double dy);
    // Sends key presses to the focused view: printable characters as text, \n as Return.
    void type(const std::string& text);
    void press(Key key, KeyModifiers modifiers = {});
    // A character key with modifiers held, as in a shortcut: press("c", {.command = true}) copies.
    void press(const std::string& characters, KeyModifiers modifiers);
    // Input-method text: `compose` shows uncommitted text, `commit` inserts the final text.
    void compose(const std::string& preedit);
    void commit(const std::string& text);

    // Moves the frame clock (timers fire, animations advance) and draws a frame.
    void advance(double seconds);
    // Runs work posted to the main queue; waits up to `timeout` for some to arrive.
    bool waitForPosted(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    void frame();

    bool isAnimating();
    // The tooltip of the hovered view, and the one a window would show now (after the delay).
    std::optional<std::string> tooltip();
    std::optional<std::string> shownTooltip();
    // The pointer the hovered views ask for.
    PointerStyle pointerStyle();
    detail::Node* focused();
    bool writePng(const std::string& path, double scale);
    using ImageHost::writePng;

private:
    std::shared_ptr<detail::DropTracker> m_outsideDrag;
};

} // namespace tarvik::views
