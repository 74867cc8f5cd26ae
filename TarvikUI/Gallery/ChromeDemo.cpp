#include "TarvikUI/Gallery/ChromeDemo.hpp"

#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;

// Only its place is here yet: a plate that says what will stand in it.
View ChromeDemoView::body(ViewContext& context) const
{
    return VStack({Spacer(),
                   Text("ChromeDemoView — subsystem 49 — not built yet")
                       .font(TarvikTokens::Typography::caption())
                       .foregroundColor(tarvik::themed(context, TarvikTokens::Colors::textTertiary())),
                   Spacer()})
        .frame({.maxWidth = infinity, .maxHeight = infinity})
        .background(View(tarvik::themed(context, TarvikTokens::Colors::canvas())));
}
