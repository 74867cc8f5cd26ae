#include "TarvikUI/Account/Avatar.hpp"

#include "TarvikServices/Supabase/Account.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/AsyncImage.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

tarvik::views::View TarvikAvatar::body(tarvik::views::ViewContext& context) const
{
    using namespace tarvik::views;
    const std::string initials = initialsOf(name);
    const Color ink = tarvik::themed(context, TarvikTokens::Colors::textInverse());
    // Without a name there are no initials: a figure stands in for them, so the badge does not
    // read as an empty disc.
    View mark = initials.empty()
                    ? SystemImage("person.fill").font(Font::system(size * 0.5)).foregroundColor(ink.opacity(0.85))
                    : Text(initials).font(Font::system(size * 0.42, Font::Weight::semibold)).foregroundColor(ink);
    std::vector<View> layers{Circle().fill(tarvik::themed(context, TarvikTokens::Colors::inverse())), std::move(mark)};
    // Until the picture has loaded, and when it cannot be, the initials show through.
    if (pictureURL)
        layers.push_back(AsyncImage(
            pictureURL, 1,
            [](const LoadedImage& picture) { return picture.view(true).scaledToFill().clipShape(Circle()); },
            [] { return View(Color::clear); }));
    return ZStack(std::move(layers)).frame({.width = size, .height = size}).accessibilityHidden();
}
