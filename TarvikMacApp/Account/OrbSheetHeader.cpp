/*
 * Builds the title row shared by the sheets and, as a separate static function, its round close
 * button, so that a view without this row can still use the same button.
 */
#include "TarvikMacApp/Account/OrbSheetHeader.hpp"

#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;

View TarvikOrbSheetHeader::closeButton(std::function<void()> action)
{
    // The button shows only a symbol, so the accessibility label is what gives it a name. The
    // frame comes before the background, which makes the circle 26 points wide and not just as
    // large as the symbol.
    return Button(std::move(action), SystemImage("xmark")
                                         .font(Font::system(11, Font::Weight::medium))
                                         .foregroundColor(Dad::inkSecondary)
                                         .frame({.width = 26, .height = 26})
                                         .background(Circle().fill(Dad::fill)))
        .buttonStyle(PlainButtonStyle{})
        .accessibilityLabel("Close");
}

View TarvikOrbSheetHeader::body() const
{
    View close = closeButton(onClose);
    return HStack(
               {.alignment = VerticalAlignment::center},
               {Text(title).font(Font::system(17, Font::Weight::semibold)).foregroundColor(Dad::ink), Spacer(), close})
        .padding(EdgeInsets{.top = 20, .leading = 22, .bottom = 18, .trailing = 22});
}
