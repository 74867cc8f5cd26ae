/*
 * Hit-tests the box by the given shape, so a tap on its empty parts also sets the focus flag.
 */
#include "TarvikUI/DesignSystem/TypingBox.hpp"

#include "TarvikViews/Shape.hpp"

using namespace tarvik::views;

View tarvikTypingBox(View box, const Shape& shape, Binding<bool> focus)
{
    return box.contentShape(shape).onTapGesture([focus] { focus.set(true); });
}
