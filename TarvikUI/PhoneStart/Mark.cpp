/*
 * Loads one bundled image and draws it at the requested width, tinted when the asset is a
 * template; without an image it draws a clear square of that width, so the layout keeps its place.
 */
#include "TarvikUI/PhoneStart/Mark.hpp"

#include "TarvikServices/Bundle/UIBundle.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Color.hpp"
#include "TarvikViews/LoadedImage.hpp"

#include <optional>

using namespace tarvik::views;

namespace {

struct TarvikMarkArtwork {
    LoadedImage image;
    bool isTemplate = false;
};

// Read once: the mark is drawn on several screens and its file never changes while the
// application runs.
const std::optional<TarvikMarkArtwork>& tarvikMarkArtwork()
{
    // A failure is kept as well: if the asset is missing or unreadable at the first call, later
    // calls do not try again.
    static const std::optional<TarvikMarkArtwork> artwork = []() -> std::optional<TarvikMarkArtwork> {
        const auto asset = TarvikUIBundle::tarvikUI().namedImage("TarvikLogo");
        if (!asset)
            return std::nullopt;
        auto image = LoadedImage::fromFile(asset->file);
        if (!image)
            return std::nullopt;
        return TarvikMarkArtwork{*image, asset->isTemplate};
    }();
    return artwork;
}

} // namespace

View TarvikMark::body(ViewContext& context) const
{
    const auto& artwork = tarvikMarkArtwork();
    if (!artwork)
        return View(Color::clear).frame({.width = size, .height = size}).accessibilityHidden();
    const Size natural = artwork->image.size();
    // An image of 200 by 100 at size 48 becomes 24 high. A width of zero would divide by zero, so
    // it gives a square.
    const double height = natural.width > 0 ? size * natural.height / natural.width : size;
    View picture = artwork->image.view(true).scaledToFit();
    // The image serves as the mask here, so the colour comes from the theme and the shape from the
    // image.
    if (artwork->isTemplate)
        picture = View(tarvik::themed(context, TarvikTokens::Colors::textPrimary())).mask(picture);
    return picture.frame({.width = size, .height = height}).accessibilityHidden();
}
