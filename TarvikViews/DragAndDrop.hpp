#pragma once

#include "TarvikViews/Geometry.hpp"

#include <functional>
#include <string>
#include <vector>

namespace tarvik::views {

// Where a drag is, in the coordinates of the view that takes it (its top-left corner is 0, 0).
struct DragGestureValue {
    Point startLocation = {};
    Point location = {};
    Size translation = {};
    // Points per second, measured on the frame clock over the last move.
    Size velocity = {};
    // Where a flick at the current velocity would come to rest.
    Point predictedEndLocation = {};
    Size predictedEndTranslation = {};
};

// A press that moves: `onChanged` follows every move once the pointer has travelled
// `minimumDistance` points (at once for 0), `onEnded` reports the release of a drag that began.
class DragGesture {
public:
    explicit DragGesture(double minimumDistance = 10) : m_minimumDistance(minimumDistance) {}

    DragGesture onChanged(std::function<void(const DragGestureValue&)> action) const
    {
        DragGesture copy = *this;
        copy.m_changed = std::move(action);
        return copy;
    }
    DragGesture onEnded(std::function<void(const DragGestureValue&)> action) const
    {
        DragGesture copy = *this;
        copy.m_ended = std::move(action);
        return copy;
    }

    double minimumDistance() const { return m_minimumDistance; }
    const std::function<void(const DragGestureValue&)>& changed() const { return m_changed; }
    const std::function<void(const DragGestureValue&)>& ended() const { return m_ended; }

    // A flick is predicted to travel on for this long at its release velocity.
    static constexpr double predictionSeconds = 0.25;

private:
    double m_minimumDistance;
    std::function<void(const DragGestureValue&)> m_changed;
    std::function<void(const DragGestureValue&)> m_ended;
};

// What a dragged item is: a piece of text, or the address of a file ("file:///…").
enum class DropContentType { text, fileURL };

struct DropItem {
    DropContentType type = DropContentType::text;
    std::string value = {};
    friend bool operator==(const DropItem&, const DropItem&) = default;
};

} // namespace tarvik::views
