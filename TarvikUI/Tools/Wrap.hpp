#pragma once

#include <functional>
#include <optional>
#include <vector>

// A layout that places its subviews left to right at their ideal sizes, anchored at their
// top-leading corners, and starts a new line when the next one would pass the right edge.
struct TarvikWrap {
    struct Size {
        double width = 0;
        double height = 0;
        friend bool operator==(const Size&, const Size&) = default;
    };
    struct Frame {
        double x = 0, y = 0, width = 0, height = 0;
        friend bool operator==(const Frame&, const Frame&) = default;
    };
    // A subview's size for a proposed width (nothing: its ideal size).
    using Measure = std::function<Size(std::optional<double> proposedWidth)>;

    double spacing = 8;
    double lineSpacing = 8;

    // The size for a proposed width (nothing: unbounded).
    Size sizeThatFits(std::optional<double> proposedWidth, const std::vector<Measure>& subviews) const;
    // Where each subview goes inside `bounds`, in order.
    std::vector<Frame> place(const Frame& bounds, const std::vector<Measure>& subviews) const;

private:
    static Size measure(const Measure& subview, double available);
};
