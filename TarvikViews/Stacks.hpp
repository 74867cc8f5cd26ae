#pragma once

#include "TarvikViews/View.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvik::views {

struct HStackOptions {
    VerticalAlignment alignment = VerticalAlignment::center;
    std::optional<double> spacing = std::nullopt; // nullopt: the default spacing (8 points)
};
struct VStackOptions {
    HorizontalAlignment alignment = HorizontalAlignment::center;
    std::optional<double> spacing = std::nullopt;
};
struct ZStackOptions {
    Alignment alignment = Alignment::center;
};

View HStack(std::vector<View> children);
View HStack(HStackOptions options, std::vector<View> children);
View VStack(std::vector<View> children);
View VStack(VStackOptions options, std::vector<View> children);
View ZStack(std::vector<View> children);
View ZStack(ZStackOptions options, std::vector<View> children);
// Stacks inside a scroll view that build only the rows in view.
View LazyVStack(std::vector<View> children);
View LazyVStack(VStackOptions options, std::vector<View> children);
View LazyHStack(HStackOptions options, std::vector<View> children);

// Flexible space along the enclosing stack's axis.
View Spacer(std::optional<double> minLength = std::nullopt);
View EmptyView();
// Children that take part in the enclosing container one by one.
View Group(std::vector<View> children);
// A hairline across the enclosing stack.
View Divider();
// The first branch while `condition` holds, else the second; the branch is part of identity.
View If(bool condition, View then, View otherwise = EmptyView());

// One child per element, identified by the id `idOf` gives. Built on demand, so lazy stacks
// only build what they show.
View ForEachIndexed(std::size_t count, std::function<std::string(std::size_t)> idOf,
                    std::function<View(std::size_t)> make);
// One child per id of a list that is not changed once made. A lazy stack given the very list it
// was given last time knows its rows are the same ones without asking for each id again, so a
// change to one row of a long list costs only the rows it builds.
View ForEachIndexed(std::shared_ptr<const std::vector<std::string>> ids, std::function<View(std::size_t)> make);

template <class C, class IdOf, class Make>
View ForEach(C items, IdOf idOf, Make make)
{
    auto shared = std::make_shared<const C>(std::move(items));
    return ForEachIndexed(
        shared->size(),
        [shared, idOf](std::size_t i) -> std::string {
            auto it = std::next(shared->begin(), static_cast<std::ptrdiff_t>(i));
            if constexpr (std::is_convertible_v<decltype(idOf(*it)), std::string>)
                return idOf(*it);
            else
                return std::to_string(idOf(*it));
        },
        [shared, make](std::size_t i) -> View {
            return make(*std::next(shared->begin(), static_cast<std::ptrdiff_t>(i)));
        });
}

// Asks a scroll view to bring the child with an id into view.
class ScrollViewProxy {
public:
    ScrollViewProxy() = default;
    explicit ScrollViewProxy(std::shared_ptr<std::function<void(const std::string&, std::optional<UnitPoint>)>> scroll)
        : m_scroll(std::move(scroll))
    {}
    void scrollTo(const std::string& id, std::optional<UnitPoint> anchor = std::nullopt) const;

private:
    std::shared_ptr<std::function<void(const std::string&, std::optional<UnitPoint>)>> m_scroll;
};

enum class Axis { horizontal, vertical };
struct ScrollViewOptions {
    Axis axis = Axis::vertical;
    bool showsIndicators = true;
    // False draws content beyond the scroll view's bounds (shadows, overflow of a row of chips);
    // taps still reach only what lies inside them.
    bool clipsContent = true;
};
View ScrollView(View content);
View ScrollView(ScrollViewOptions options, View content);
View ScrollViewReader(std::function<View(ScrollViewProxy)> content);

// The first child that fits the offered size on the given axes, else the last one.
View ViewThatFits(std::vector<View> children, bool horizontal = true, bool vertical = true);

} // namespace tarvik::views
