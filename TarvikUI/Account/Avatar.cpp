#include "TarvikUI/Account/Avatar.hpp"

#include "TarvikUI/Account/Account.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/AsyncImage.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

tarvik::views::View TarvikAvatar::body(tarvik::views::ViewContext& context) const
{
    using namespace tarvik::views;
    std::vector<View> layers{Circle().fill(tarvik::themed(context, TarvikTokens::Colors::inverse())),
                             Text(initialsOf(name))
                                 .font(Font::system(size * 0.42, Font::Weight::semibold))
                                 .foregroundColor(tarvik::themed(context, TarvikTokens::Colors::textInverse()))};
    // Until the picture has loaded, and when it cannot be, the initials show through.
    if (pictureURL)
        layers.push_back(AsyncImage(
            pictureURL, 1,
            [](const LoadedImage& picture) { return picture.view(true).scaledToFill().clipShape(Circle()); },
            [] { return View(Color::clear); }));
    return ZStack(std::move(layers)).frame({.width = size, .height = size}).accessibilityHidden();
}
