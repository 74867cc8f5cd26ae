/*
 * Assembles the frame of modal sheets and, separately, the dimming layer behind floating panels.
 * In a sheet, a fixed block with grabber, title and pinned view sits above a scroll view; the
 * scroll position flows back through view state to decide whether that block has a glass
 * background. The content's measured height can flow out to the caller through an optional
 * binding. tarvikSheet() attaches such a sheet to a presenter, and its close button writes to the
 * same binding that shows it.
 */
#include "TarvikUI/DesignSystem/Sheet.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/Glass.hpp"
#include "TarvikUI/DesignSystem/IconButton.hpp"
#include "TarvikUI/DesignSystem/MotionModifier.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;
using tarvik::themed;
using Colors = TarvikTokens::Colors;

View TarvikSheet::body(ViewContext& ctx) const
{
    Binding<bool> scrolled = ctx.state<bool>("scrolled", false);

    // One flag picks both the symbol and the accessibility label, so they cannot disagree;
    // `onLeading` runs in either case.
    const bool close = leading == TarvikSheetLeading::close;
    View leadingControl = View(TarvikIconButton{
        close ? TarvikIconGlyph::system("xmark") : TarvikIconGlyph::system("chevron.left"), TarvikIconButtonStyle::fill,
        false, true, onLeading, TarvikL10n::s(close ? "common.close" : "sheet.action.back")});

    // Layering the title over the button's row centres it on the full width. In a single
    // horizontal stack the button would push it off centre.
    View titleRow = ZStack({Text(title)
                                .font(TarvikTokens::Typography::sheetTitle())
                                .foregroundColor(themed(ctx, Colors::textPrimary()))
                                .multilineTextAlignment(TextAlignment::center),
                            HStack({leadingControl, Spacer()})})
                        .padding(Edge::horizontal, 16)
                        .padding(Edge::top, 12)
                        .padding(Edge::bottom, 8);
    View grabber = Capsule()
                       .fill(themed(ctx, Colors::separator()))
                       .frame({.width = TarvikTokens::Metrics::grabberSize.width,
                               .height = TarvikTokens::Metrics::grabberSize.height})
                       .padding(Edge::top, 8);
    // Until the content has scrolled the background is empty, and the block shows the sheet's own
    // surface.
    View glass = scrolled.get() ? tarvikGlass(View(Color::clear), TarvikGlassStyle::regular, Rectangle(), std::nullopt,
                                              Colors::border())
                                : EmptyView();
    View pinnedBlock = VStack({.spacing = 0}, {grabber, titleRow, pinned})
                           .background(glass)
                           .animation(TarvikMotion::snap, scrolled.get());

    const auto height = contentHeight;
    // The size is taken from the content inside the scroll view, so it is the full height and not
    // just the visible part. Without a binding the measurement is dropped.
    View scrollArea = ScrollView(content.onSizeChange([height](Size size) {
                          if (height)
                              height->set(size.height);
                      })).onScrollGeometryChange([scrolled](const ScrollGeometry& geometry) {
        // Offsets up to 2 count as unscrolled, which keeps tiny movements from switching the glass
        // on: 1.5 leaves the block bare, 3 turns it to glass. Negative offsets leave it bare too.
        scrolled.set(geometry.contentOffset.y > 2);
    });

    // Top alignment keeps the title block at the upper edge when the sheet is taller than its
    // parts.
    return tarvikClearPresentation(
        tarvikSheetSurface(VStack({.spacing = 0}, {pinnedBlock, scrollArea})
                               .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::top})),
        TarvikTokens::Radii::sheet);
}

View tarvikSheet(View presenter, Binding<bool> isPresented, std::string title, PresentationDetent detent, View content)
{
    // The closure owns copies of everything it needs, since it can build the sheet long after this
    // function has returned. No height binding is passed, so sheets opened this way report none.
    return presenter.sheet(isPresented, [isPresented, title, detent, content] {
        return View(TarvikSheet{title, TarvikSheetLeading::close, [isPresented] { isPresented.set(false); },
                                std::nullopt, EmptyView(), content})
            .presentationDetents({detent})
            .presentationCornerRadius(TarvikTokens::Radii::sheet)
            .presentationDragIndicator(Visibility::hidden);
    });
}

namespace {

// A view of its own, because the scrim colour and the reduced motion setting have to be read from
// a context that tarvikScrim() is not given.
struct Scrim {
    View content;
    bool active;
    std::optional<std::string> dismissLabel;
    std::function<void()> onTap;

    View body(ViewContext& ctx) const
    {
        // The layer stays in place at zero opacity when inactive, so it can fade instead of
        // appearing at once. Hit testing is switched off with it; otherwise the invisible layer
        // would swallow taps meant for the content.
        View layer = View(themed(ctx, TarvikTokens::Colors::scrim()))
                         .opacity(active ? 1 : 0)
                         .allowsHitTesting(active)
                         .onTapGesture([tap = onTap] {
                             // The handler may be empty, as it is by default, and calling an empty
                             // std::function throws.
                             if (tap)
                                 tap();
                         });
        // One button-like element while active; invisible to assistive technologies otherwise.
        layer = active ? layer.accessibilityLabel(dismissLabel.value_or(""))
                             .accessibilityAddTraits(AccessibilityTrait::isButton)
                       : layer.accessibilityHidden();
        // The blur is applied before the overlay, so it softens the content but not the scrim.
        return tarvikAnimation(content.blur(active ? 8 : 0).overlay(layer), TarvikMotion::flow,
                               ctx.env<ReduceMotionKey>(), active);
    }
};

} // namespace

View tarvikScrim(View content, bool active, std::optional<std::string> dismissLabel, std::function<void()> onTap)
{
    return Scrim{std::move(content), active, std::move(dismissLabel), std::move(onTap)};
}
