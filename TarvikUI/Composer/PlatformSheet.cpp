/*
 * Builds the list of target platforms and puts it into a bottom sheet. The body makes one row per
 * platform, marks the row equal to `current` and hands a tap to `onSelect`; it holds no state of
 * its own. The presenting function wraps the caller's handler so that a tap also clears the
 * presentation flag, which is what closes the sheet.
 */
#include "TarvikUI/Composer/PlatformSheet.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/Glass.hpp"
#include "TarvikUI/DesignSystem/GlassControls.hpp"
#include "TarvikUI/DesignSystem/PlatformGlyph.hpp"
#include "TarvikUI/DesignSystem/SheetSurface.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;
using tarvik::themed;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

View TarvikPlatformSheet::body(ViewContext& ctx) const
{
    const Color primary = themed(ctx, Colors::textPrimary());
    const Color secondary = themed(ctx, Colors::textSecondary());
    std::vector<View> rows;
    for (const TarvikPlatform platform : tarvik::allPlatforms) {
        const bool selected = platform == current;
        View texts = VStack(
            {.alignment = HorizontalAlignment::leading, .spacing = 2},
            {Text(tarvik::localizedTitle(platform)).font(Typography::rowTitle()).foregroundColor(primary),
             Text(tarvik::localizedSubtitle(platform))
                 .font(Typography::caption())
                 .foregroundColor(secondary)
                 .fixedSize(false, true)});
        // The row receives `selected` as well, so the checkmark is a second, purely visual sign
        // and is hidden from accessibility.
        View check = selected ? SystemImage("checkmark")
                                    .font(Font::system(14, Font::Weight::semibold))
                                    .foregroundColor(primary)
                                    .accessibilityHidden()
                              : EmptyView();
        // The glyph of 24 points sits in a slot of 28, so all titles start at the same place, 16 +
        // 28 + 12 = 56 points from the row's leading edge. The spacer pushes the checkmark to the
        // trailing edge.
        View content = HStack({.spacing = 12},
                              {View(TarvikPlatformGlyph{platform, primary, 24}).frame({.width = 28, .height = 28}),
                               texts, Spacer(0), check})
                           .padding({.top = 12, .leading = 16, .bottom = 12, .trailing = 16});
        // The handler and the platform are captured by value, so a row does not depend on this
        // sheet object staying alive. The handler is called without a test for emptiness, so
        // `onSelect` must hold a function. The raw name gives each row an identity that does not
        // depend on its position.
        rows.push_back(
            View(TarvikSelectRow{selected, 18, [select = onSelect, platform] { select(platform); }, std::move(content)})
                .id(std::string(tarvik::rawName(platform))));
    }
    View title = Text(TarvikL10n::s("platform.sheet.title"))
                     .font(Typography::rowTitle())
                     .foregroundColor(primary)
                     .padding({.top = 24, .leading = 16, .bottom = 12, .trailing = 16});
    View list = TarvikGlassGroup(8, VStack({.spacing = 4}, std::move(rows)).padding(Edge::horizontal, 8));
    return View(
        TarvikSheetSurface{VStack({.alignment = HorizontalAlignment::leading, .spacing = 0}, {title, list})
                               .padding(Edge::bottom, 24)
                               .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::top})});
}

View tarvikPlatformSheet(View presenter, Binding<bool> isPresented, TarvikPlatform current,
                         std::function<void(TarvikPlatform)> onSelect)
{
    // `current` is captured by value when this function runs, so the sheet marks the platform
    // passed in by that call; a tap does not move the checkmark by itself.
    return presenter.sheet(isPresented, [isPresented, current, onSelect] {
        TarvikPlatformSheet sheet{current,
                                  [isPresented, onSelect](TarvikPlatform platform) {
                                      // An empty handler is allowed here, and the tap then just
                                      // closes the sheet. A handler that throws skips the line
                                      // that clears the flag.
                                      if (onSelect)
                                          onSelect(platform);
                                      isPresented.set(false);
                                  },
                                  [isPresented] { isPresented.set(false); }};
        // The presentation's own background is clear, which leaves the backdrop to the
        // TarvikSheetSurface made in the body.
        return View(std::move(sheet))
            .presentationDetents({PresentationDetent::height(TarvikPlatformSheet::detentHeight)})
            .presentationDragIndicator(Visibility::visible)
            .presentationBackground(Color::clear)
            .presentationCornerRadius(TarvikTokens::Radii::sheet);
    });
}
