#include "TarvikMacApp/SelfTest/DragArrow.hpp"

using tarvik::views::Path;
using tarvik::views::Point;
using tarvik::views::Rect;

Path TarvikDragArrow::path(Rect in)
{
    const double minX = in.minX();
    const double maxX = in.maxX();
    const double midY = in.midY();
    const double w = in.width;
    Path path;

    // The shaft: its lower edge runs out to the head and its upper edge back, 1.8 apart at the
    // tail and 11 apart where the head sits on it.
    path.moveTo({minX + 4, midY + 19.1});
    path.cubicTo({maxX - 62, midY - 19.5}, {minX + 0.32 * w, midY - 29.85}, {minX + 0.66 * w, midY - 31.5});
    path.lineTo({maxX - 62, midY - 8.5});
    path.cubicTo({minX + 4, midY + 20.9}, {minX + 0.66 * w, midY - 20.5}, {minX + 0.32 * w, midY - 22.15});
    path.closeSubpath();

    // The head: a triangle with rounded sides whose tip points right.
    path.moveTo({maxX - 6, midY - 24});
    path.quadTo({maxX - 62, midY - 44}, {maxX - 30, midY - 42});
    path.quadTo({maxX - 50, midY - 18}, {maxX - 54, midY - 32});
    path.quadTo({maxX - 48, midY + 6}, {maxX - 44, midY - 8});
    path.quadTo({maxX - 6, midY - 24}, {maxX - 22, midY - 6});
    path.closeSubpath();
    return path;
}

tarvik::views::Shape TarvikDragArrow::body() const
{
    return tarvik::views::CustomShape(&TarvikDragArrow::path);
}
