/*
 * Draws an app preview inside a phone outline, together with a floating control plate, a
 * placeholder and a sample screen. TarvikDeviceFrame turns a rectangle into measures, those into a
 * path and that into a shape, which TarvikPreviewCard lays over the running app, or over the
 * placeholder when it has no store. TarvikPreviewHUD sets its row of controls on a TarvikHUDPlate
 * and holds the one piece of state kept here, whether it is visible. Buttons only call the owner's
 * callbacks.
 */
#include "TarvikUI/Sharing/Preview.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/AppRuntime/AppIcon.hpp"
#include "TarvikUI/AppRuntime/AppRuntimeView.hpp"
#include "TarvikUI/DesignSystem/ChipButtonStyle.hpp"
#include "TarvikUI/DesignSystem/Glass.hpp"
#include "TarvikUI/DesignSystem/Haptics.hpp"
#include "TarvikUI/DesignSystem/IconButton.hpp"
#include "TarvikUI/DesignSystem/Motion.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <algorithm>

using namespace tarvik::views;

namespace {

using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

} // namespace

// The height only stretches the body and the opening; radii, inset and island come from the width.
// A rectangle at the origin, 200 wide and 400 high, gives a body radius of 32, an inset of 5, an
// opening of 190 by 390 with radius 27, and an island of 60 by 17 at x 70, y 11 with radius 8.5.
TarvikDeviceFrame::Measures TarvikDeviceFrame::measures(Rect rect)
{
    const double w = rect.width;
    Measures measures;
    measures.body = rect;
    measures.bodyRadius = 0.16 * w;
    const double inset = 0.025 * w;
    measures.opening = {rect.x + inset, rect.y + inset, rect.width - 2 * inset, rect.height - 2 * inset};
    // Taking the inset off the body's radius gives both corners the same centre, so the ring is as
    // thick round a corner as along a side.
    measures.openingRadius = std::max(0.16 * w - inset, 0.0);
    measures.island = {rect.midX() - 0.15 * w, measures.opening.y + 0.03 * w, 0.3 * w, 0.085 * w};
    // Half of the island's height (0.085 / 2), so its short ends are fully rounded.
    measures.islandRadius = 0.0425 * w;
    return measures;
}

// The three outlines nest, and the even-odd rule counts how many of them hold a point: one in the
// ring, two in the opening, three in the island. Odd counts are painted, so whoever fills this
// path has to ask for even-odd filling, or the opening may be painted over as well.
Path TarvikDeviceFrame::path(Rect rect) const
{
    const Measures m = measures(rect);
    Path path = Path::roundedRect(m.body, m.bodyRadius, true);
    path.addPath(Path::roundedRect(m.opening, m.openingRadius, true));
    path.addPath(Path::roundedRect(m.island, m.islandRadius, true));
    return path;
}

Shape TarvikDeviceFrame::shape() const
{
    // The closure holds a copy of the frame, so the shape can outlive the object it was made from.
    return CustomShape([frame = *this](Rect rect) { return frame.path(rect); });
}

View TarvikHUDPlate::body(ViewContext& context) const
{
    // One flag decides both the surface and the outline below, so the two switch together.
    const bool opaque = tarvik::GlassLook::opaque(context.env<ReduceTransparencyKey>(),
                                                  context.env<TarvikForceOpaqueGlassKey>());
    // The tint is nearly black and not quite two thirds opaque: some of the preview shows through,
    // yet white content keeps its contrast over a bright app.
    const View surface = opaque ? Capsule().fill(tarvik::themed(context, Colors::sheet()))
                                : tarvikGlass(Capsule().fill(Color::rgb(10 / 255.0, 10 / 255.0, 10 / 255.0, 0.62)),
                                              TarvikGlassStyle::clearStatic, Capsule());
    const Color outline = opaque ? tarvik::themed(context, Colors::border()) : Color::white.opacity(0.14);
    // The outline lies above the content, so it gives up hit testing; otherwise it could take taps
    // meant for the controls under it.
    return content.foregroundColor(Color::white)
        .background(surface)
        .overlay(Capsule().stroke(outline, 1).allowsHitTesting(false));
}

View TarvikPreviewHUD::body(ViewContext& context) const
{
    // Both hooks at the end set this to false and nothing sets it to true again, so a hidden plate
    // stays hidden for as long as this state lives.
    const auto visible = context.state<bool>("visible", true);
    const auto schedule = context.scheduler();
    const Animation animation = TarvikMotion::resolve(TarvikMotion::snap, context.env<ReduceMotionKey>());
    const View row = HStack({.spacing = 16}, {Button(onRun, SystemImage("play.fill")
                                                                .font(Font::system(15, Font::Weight::medium))
                                                                .frame({.width = 24, .height = 24}))
                                                  .buttonStyle(TarvikPlainButtonStyle(TarvikFeedback::press))
                                                  .accessibilityLabel(TarvikL10n::s("dialog.preview.run.label")),
                                              Text(deviceName).font(Font::system(15, Font::Weight::medium)),
                                              Button(onExpand, SystemImage("arrow.down.right.and.arrow.up.left")
                                                                   .font(Font::system(13, Font::Weight::semibold))
                                                                   .frame({.width = 24, .height = 24}))
                                                  .buttonStyle(TarvikPlainButtonStyle(TarvikFeedback::press))
                                                  .accessibilityLabel(TarvikL10n::s("dialog.preview.expand.label"))})
                         .padding(Edge::horizontal, 16)
                         .frame({.height = 48});
    // The plate's constructor calls the closure at once and keeps only the view it returns, so
    // capturing the local row by reference is enough. Opacity alone would leave unseen buttons
    // that still answer taps, hence hit testing follows the same flag.
    return View(TarvikHUDPlate([&row] { return row; }))
        .opacity(visible.get() ? 1 : 0)
        .allowsHitTesting(visible.get())
        .animation(animation, visible.get())
        // The wait runs on the frame clock; leaving the screen ends it at once, hidden.
        .onAppear([visible, schedule] { schedule(shownFor, [visible] { visible.set(false); }); })
        .onDisappear([visible] { visible.set(false); });
}

View TarvikNoPreviewContent::body(ViewContext& context) const
{
    // The last text may wrap but keeps its full height, so a narrow phone frame does not cut it
    // short. Stretching the column before the background is applied lets the canvas colour fill
    // the whole screen area and not just the space behind the words.
    return VStack({.spacing = 8}, {SystemImage("square.dashed").font(Font::system(26, Font::Weight::light)),
                                   Text(TarvikL10n::s("preview.none.title"))
                                       .font(Typography::rowTitle())
                                       .multilineTextAlignment(TextAlignment::center),
                                   Text(TarvikL10n::s("preview.none.body"))
                                       .font(Typography::caption())
                                       .multilineTextAlignment(TextAlignment::center)
                                       .fixedSize(false, true)})
        .foregroundColor(tarvik::themed(context, Colors::textSecondary()))
        .padding(16)
        .frame({.maxWidth = infinity, .maxHeight = infinity})
        .background(View(tarvik::themed(context, Colors::canvas())));
}

View TarvikFakeAppContent::body() const
{
    std::vector<View> streak;
    // Squares 0 to 2 are solid and 3 and 4 are faint, which matches the streak of three days named
    // in the text below; change them together.
    for (int index = 0; index < 5; ++index)
        streak.push_back(
            RoundedRectangle(2).fill(Color::black.opacity(index < 3 ? 1 : 0.25)).frame({.width = 14, .height = 14}));
    // Both kinds of row get the stroked square; a done one is also filled with black.
    const auto checklistRow = [](const char* title, bool done) {
        return HStack({.spacing = 8}, {RoundedRectangle(2)
                                           .stroke(Color::black, 1.5)
                                           .background(View(done ? Color::black : Color::clear))
                                           .frame({.width = 14, .height = 14}),
                                       Text(title).font(Font::system(13))});
    };
    // The colours are fixed, not themed, so the sample looks alike in light and dark. It is hidden
    // from accessibility because its rows are a picture and not something to act on.
    return VStack(
               {.alignment = HorizontalAlignment::leading, .spacing = 10},
               {Text(TarvikL10n::s("This week")).font(Font::system(17, Font::Weight::bold)),
                HStack({.spacing = 4}, std::move(streak)),
                Text(TarvikL10n::s("3 day streak")).font(Font::system(13)).foregroundColor(Color::black.opacity(0.6)),
                Rectangle().fill(Color::black.opacity(0.12)).frame({.height = 1}).padding(Edge::vertical, 4),
                checklistRow("Read 20 pages", true), checklistRow("Run", false),
                checklistRow("No phone after 10", false), Spacer(0)})
        .foregroundColor(Color::black)
        .padding(16)
        .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading})
        .background(View(Color::white))
        .accessibilityHidden();
}

View TarvikPreviewCard::body(ViewContext& context) const
{
    std::vector<View> header;
    // The store decides twice in this method, here for the header and below for the screen, so a
    // named header goes with a live app and the generic title with the placeholder.
    if (store) {
        const TarvikAppDocument& document = store->document.get();
        header.push_back(View(TarvikAppIcon(document, 22)));
        header.push_back(Text(document.name)
                             .font(Typography::sectionLabel().withWeight(Font::Weight::semibold))
                             .foregroundColor(tarvik::themed(context, Colors::textPrimary()))
                             .lineLimit(1));
        header.push_back(Text(label)
                             .font(Typography::sectionLabel())
                             .foregroundColor(tarvik::themed(context, Colors::textTertiary()))
                             .lineLimit(1));
    } else {
        header.push_back(Text(TarvikL10n::s(TarvikL10n::s("dialog.preview.title") + " \u00B7 " + label))
                             .font(Typography::sectionLabel())
                             .foregroundColor(tarvik::themed(context, Colors::textSecondary())));
    }
    header.push_back(Spacer(4));
    // The glyph is drawn at 12 points, but the frame and its rectangular content shape make the
    // whole 44 by 44 square answer a tap.
    header.push_back(Button(onExpand, SystemImage("arrow.up.left.and.arrow.down.right")
                                          .font(Font::system(12, Font::Weight::semibold))
                                          .foregroundColor(tarvik::themed(context, Colors::textSecondary()))
                                          .frame({.width = 44, .height = 44})
                                          .contentShape(Rectangle()))
                         .buttonStyle(TarvikPlainButtonStyle(TarvikFeedback::press))
                         .accessibilityLabel(TarvikL10n::s("dialog.preview.expand.label")));

    // The app runs here only to be looked at: without hit testing, a tap on it cannot change the
    // app's state.
    const View screen = (store ? View(TarvikAppRuntimeView(store)) : View(TarvikNoPreviewContent()))
                            .allowsHitTesting(false)
                            .clipShape(RoundedRectangle(26))
                            .padding(5);
    // Order matters: the screen lies at the bottom, the ring and island cover its edges, and the
    // thin border comes last. The ratio is set on the whole stack, so the layers are fitted to one
    // phone-shaped area.
    const View framed =
        ZStack({screen,
                TarvikDeviceFrame()
                    .shape()
                    .fill(tarvik::themed(context, Colors::canvas()), FillStyle{.eoFill = true, .antialiased = true})
                    .opacity(0.92),
                CustomShape([](Rect rect) {
                    // The same 0.16 of the width as the body's radius in measures; if they differ,
                    // the border leaves the edge of the ring.
                    return Path::roundedRect(rect, 0.16 * rect.width, true);
                }).stroke(tarvik::themed(context, Colors::border()), 1)})
            .aspectRatio(TarvikDeviceFrame::aspectRatio, ContentMode::fit)
            .id("preview.device");
    View region = EmptyView();
    switch (shape) {
    case TarvikPreviewShape::app:
        // At a width of 175 the phone would be about 379 high (175 * 19.5 / 9), so fitting it into
        // 175 by 330 is decided by the height and leaves it about 152 wide between the spacers.
        region = HStack({Spacer(0), framed.frame({.width = 175, .maxHeight = 330}), Spacer(0)});
        break;
    case TarvikPreviewShape::site:
        // The phone keeps its own ratio inside a wider box: a box 320 wide is 200 high, and the
        // phone in it about 92 wide.
        region = framed.frame({.maxWidth = infinity, .maxHeight = infinity})
                     .aspectRatio(1.6, ContentMode::fit)
                     .frame({.maxWidth = infinity});
        break;
    case TarvikPreviewShape::object:
        // A square box leaves the phone larger than the site's does: 320 by 320 gives one about
        // 148 wide.
        region = framed.frame({.maxWidth = infinity, .maxHeight = infinity})
                     .aspectRatio(1, ContentMode::fit)
                     .frame({.maxWidth = infinity});
        break;
    }
    std::vector<View> stack{
        HStack({.spacing = 8}, std::move(header))
            .padding(EdgeInsets{.top = 12, .leading = 16, .bottom = 8, .trailing = 16}),
        region.padding(EdgeInsets{.top = 0, .leading = 16, .bottom = showsInstallActions ? 8.0 : 16.0, .trailing = 16}),
    };
    // The button row brings its own bottom padding of 12, which is why the region above it keeps
    // only 8 below itself, and 16 when it ends the card.
    if (showsInstallActions)
        stack.push_back(
            HStack({Button(onInstall, Text(TarvikL10n::s("dialog.action.install"))
                                          .font(Typography::rowTitle())
                                          .foregroundColor(tarvik::themed(context, Colors::textInverse()))
                                          .padding(Edge::horizontal, 16)
                                          .frame({.height = 44})
                                          .background(Capsule().fill(tarvik::themed(context, Colors::inverse()))))
                        .buttonStyle(TarvikChipButtonStyle{TarvikFeedback::press}),
                    Spacer(0),
                    View(TarvikIconButton{TarvikIconGlyph::system("square.and.arrow.up"), TarvikIconButtonStyle::fill,
                                          false, true, onShare, TarvikL10n::s("dialog.share.label")})})
                .padding(EdgeInsets{.top = 0, .leading = 16, .bottom = 12, .trailing = 16}));
    // The clip and the border share one shape, so their corners agree. The border is laid on after
    // the clip, which would otherwise trim the part of the stroke that falls outside the edge.
    const Shape outline = RoundedRectangle(18);
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 0}, std::move(stack))
        .clipShape(outline)
        .overlay(outline.stroke(tarvik::themed(context, Colors::border()), 1).allowsHitTesting(false));
}
