#include "TarvikUI/Tools/CodeView.hpp"

#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;

View TarvikCodeView::body(ViewContext& context) const
{
    return ScrollView({.axis = Axis::vertical, .showsIndicators = true},
                      ScrollView({.axis = Axis::horizontal, .showsIndicators = true},
                                 Text(file.contents)
                                     .font(TarvikTokens::Typography::code())
                                     .foregroundColor(tarvik::themed(context, TarvikTokens::Colors::textPrimary()))
                                     .textSelection(TextSelectability::enabled)
                                     .fixedSize()
                                     .padding(16)))
        .background(View(tarvik::themed(context, TarvikTokens::Colors::canvas())));
}
