#pragma once

#include "TarvikViews/Forward.hpp"
#include "TarvikViews/View.hpp"

#include <memory>
#include <vector>

namespace tarvik::views {

// One child of a custom layout: ask its size for a proposal, then place it.
class LayoutSubview {
public:
    explicit LayoutSubview(detail::Node& node) : m_node(&node) {}
    Size sizeThatFits(ProposedSize proposal) const;
    // Places the child with its `anchor` point at `position`, sized for `proposal`.
    void place(Point position, UnitPoint anchor = UnitPoint::topLeading(), ProposedSize proposal = {}) const;
    double priority() const;

private:
    detail::Node* m_node;
};
using LayoutSubviews = std::vector<LayoutSubview>;

// A container's own arrangement of its children (a flow, a grid, …).
class Layout {
public:
    virtual ~Layout() = default;
    virtual Size sizeThatFits(ProposedSize proposal, const LayoutSubviews& subviews) const = 0;
    virtual void placeSubviews(Rect bounds, ProposedSize proposal, const LayoutSubviews& subviews) const = 0;
};

View CustomLayout(std::shared_ptr<const Layout> layout, std::vector<View> children);

} // namespace tarvik::views
