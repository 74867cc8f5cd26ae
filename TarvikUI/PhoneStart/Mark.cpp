#include "TarvikUI/PhoneStart/Mark.hpp"

#include "TarvikViews/Color.hpp"

tarvik::views::View TarvikMark::body() const
{
    return tarvik::views::View(tarvik::views::Color::clear).frame({.width = size, .height = size});
}
