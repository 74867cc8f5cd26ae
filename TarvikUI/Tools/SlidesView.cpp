/*
 * Draws a deck as one card with a page counter and a row of dots under it. The page number is view
 * state under the key "page": body reads it, clamps it to the deck and builds the matching card,
 * while the key, drag and tap handlers write a clamped number back. The slide with id 0 gets the
 * cover layout and the others the content layout, which repeats the first slide's title as a small
 * header. Colours of the cards come from a theme chosen in the constructor, before body runs.
 */
#include "TarvikUI/Tools/SlidesView.hpp"

#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/AppRuntime/ResolvedTheme.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/Tools/MarkdownText.hpp"
#include "TarvikViews/Canvas.hpp"
#include "TarvikViews/DragAndDrop.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <algorithm>

using namespace tarvik::views;

namespace {

// The canvas drawing, the row's width and the tap handler share these two values, so dots start 10
// points apart in all three. The bullets on content slides use dotSize too and change with it.
constexpr double dotSize = 5;
constexpr double dotSpacing = 5;
// How far a drag must travel sideways to turn the page.
constexpr double pageDragDistance = 40;

// A title is empty when lines come before the first heading or when a heading has no text after
// its hash signs.
std::string titleOrUntitled(const TarvikSlide& slide)
{
    return slide.title.empty() ? TarvikL10n::s("tool.slides.untitled") : slide.title;
}

// The leading Spacer takes up the free height, which puts the title, the optional subtitle and the
// bar at the bottom of the card.
View coverSlide(const TarvikSlide& slide, const TarvikResolvedTheme& theme)
{
    std::vector<View> rows{Spacer(), Text(titleOrUntitled(slide))
                                         .font(Font::system(30, Font::Weight::bold, theme.design))
                                         .foregroundColor(theme.onAccent)
                                         .lineLimit(4)};
    // A cover shows just the first line of its slide as a subtitle; further lines are not drawn.
    // The check must stay, because front() on an empty vector is undefined.
    if (!slide.bullets.empty())
        rows.push_back(TarvikMarkdownText::inlineText(slide.bullets.front())
                           .font(Font::system(15, Font::Weight::regular, theme.design))
                           .foregroundColor(theme.onAccent.opacity(0.85))
                           .lineLimit(3));
    // Added after the optional subtitle, so the bar closes the stack whether or not there is one.
    rows.push_back(Rectangle().fill(theme.onAccent.opacity(0.5)).frame({.width = 56, .height = 3}));
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 12}, std::move(rows))
        .frame({.maxWidth = infinity, .alignment = Alignment::leading})
        .padding(24)
        .background(RoundedRectangle(theme.corner)
                        .fill(LinearGradient{{{{theme.accent, 0}, {theme.accent.opacity(0.86), 1}}},
                                             UnitPoint::topLeading(),
                                             UnitPoint::bottomTrailing()}));
}

// Here deckTitle is the first slide's title as stored, without the untitled fallback that the
// slide's own heading gets.
View contentSlide(const TarvikSlide& slide, const std::string& deckTitle, const TarvikResolvedTheme& theme)
{
    std::vector<View> bullets;
    // A slide with nine lines shows the first six, one with two shows both. The explicit size_t
    // lets the literal 6 be compared with size().
    const std::size_t shown = std::min<std::size_t>(slide.bullets.size(), 6);
    for (std::size_t i = 0; i < shown; ++i)
        bullets.push_back(
            HStack(
                {.alignment = VerticalAlignment::top, .spacing = 8},
                {Circle().fill(theme.accent).frame({.width = dotSize, .height = dotSize}).padding(EdgeInsets{.top = 6}),
                 TarvikMarkdownText::inlineText(slide.bullets[i])
                     .font(Font::system(14, Font::Weight::regular, theme.design))
                     .foregroundColor(theme.inkSoft)})
                .id(static_cast<long long>(i)));
    // The printed number is id + 1, as ids count from 0. In the overlays the stripe gets its
    // 4-point width first and is then placed in a full-size frame at the leading edge, so that
    // clipping follows the card's corners and not the stripe's own; the outline comes last and
    // lies over it.
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 8},
                  {Text(tarvik::text::uppercased(deckTitle))
                       .font(Font::system(10, Font::Weight::semibold, theme.design))
                       .tracking(0.8)
                       .foregroundColor(theme.accent)
                       .lineLimit(1),
                   Text(titleOrUntitled(slide))
                       .font(Font::system(21, Font::Weight::semibold, theme.design))
                       .foregroundColor(theme.ink)
                       .lineLimit(2),
                   Rectangle().fill(theme.accent).frame({.width = 34, .height = 2.5}).padding(EdgeInsets{.bottom = 2}),
                   VStack({.alignment = HorizontalAlignment::leading, .spacing = 7}, std::move(bullets)), Spacer(0),
                   HStack({Spacer(0), Text(std::to_string(slide.id + 1))
                                          .font(Font::system(11, Font::Weight::medium, theme.design))
                                          .monospacedDigit()
                                          .foregroundColor(theme.inkSoft.opacity(0.7))})})
        .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading})
        .padding(16)
        .background(RoundedRectangle(theme.corner).fill(theme.surface))
        .overlay(Rectangle()
                     .fill(theme.accent)
                     .frame({.width = 4})
                     .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::leading})
                     .clipShape(RoundedRectangle(theme.corner)))
        .overlay(RoundedRectangle(theme.corner).stroke(theme.accent.opacity(0.18), StrokeStyle{1}));
}

} // namespace

// The theme has to read this->slides: the parameter of the same name is already moved from by
// then. This relies on slides being declared before theme in the struct, since members are
// initialised in declaration order.
TarvikSlidesView::TarvikSlidesView(std::vector<TarvikSlide> slides, std::string_view seed)
    : slides(std::move(slides)), theme(TarvikDeckTheme::theme(seedFor(this->slides, seed)))
{}

std::string TarvikSlidesView::seedFor(const std::vector<TarvikSlide>& slides, std::string_view seed)
{
    if (!seed.empty())
        return std::string(seed);
    // The seed picks the accent, so in a deck without its own seed a new first title can change
    // the colour.
    return slides.empty() ? "deck" : slides.front().title;
}

View TarvikSlidesView::body(ViewContext& context) const
{
    const auto page = context.state<long long>("page", 0);
    const auto count = static_cast<long long>(slides.size());
    // The stored page can lie past the end if the deck got shorter: a stored 7 with three slides
    // shows index 2. An empty deck would make the upper bound -1, and clamp needs it not to be
    // below the lower one, hence the max with 0.
    const long long current = std::clamp<long long>(page.get(), 0, std::max<long long>(count - 1, 0));
    // Holds copies of the state handle and the count, so the handlers can keep it after body
    // returns. It stops at both ends without wrapping: with three slides, a step forward from 2
    // gives 3 and is clamped back to 2.
    const auto turn = [page, count](long long by) {
        const long long next = std::clamp<long long>(page.get() + by, 0, std::max<long long>(count - 1, 0));
        page.set(next);
    };
    // Stays empty for a deck without slides, so indexing and front() below run only when there is
    // a slide.
    View card = EmptyView();
    if (count > 0) {
        const TarvikSlide& slide = slides[static_cast<std::size_t>(current)];
        card = (slide.id == 0 ? coverSlide(slide, theme) : contentSlide(slide, slides.front().title, theme))
                   .padding(EdgeInsets{.leading = 2, .trailing = 2})
                   .id(slide.id);
    }
    const View pager = card.frame({.height = 250, .maxWidth = infinity})
                           .contentShape(Rectangle())
                           .focusable()
                           .onKeyPress(Key::leftArrow,
                                       [turn] {
                                           // The key counts as handled even at the first or last
                                           // slide, where the page stays the same.
                                           turn(-1);
                                           return KeyPressResult::handled;
                                       })
                           .onKeyPress(Key::rightArrow,
                                       [turn] {
                                           turn(1);
                                           return KeyPressResult::handled;
                                       })
                           .gesture(DragGesture().onEnded([turn](const DragGestureValue& drag) {
                               // Dragging left moves forward: a width of -40 turns to the next
                               // slide, 40 to the previous one, and 39 does nothing. Vertical
                               // movement is ignored.
                               if (drag.translation.width <= -pageDragDistance)
                                   turn(1);
                               else if (drag.translation.width >= pageDragDistance)
                                   turn(-1);
                           }));

    // Both colours are resolved here so that the drawing closure holds plain values and needs
    // neither the context nor this view.
    const Color accent = theme.accent;
    const Color separator = tarvik::themed(context, TarvikTokens::Colors::separator());
    // Five dots take 5 * 5 + 4 * 5 = 45 points. Without the check an empty deck would get a width
    // of -5.
    const double dotsWidth = count > 0 ? count * dotSize + (count - 1) * dotSpacing : 0;
    // One canvas for all the dots, so a long deck costs one view, not one per slide.
    const View dots = Canvas([count, current, accent, separator](GraphicsContext& canvas, Size) {
                          for (long long i = 0; i < count; ++i)
                              canvas.fill(Circle().path({i * (dotSize + dotSpacing), 0, dotSize, dotSize}),
                                          i == current ? accent : separator);
                      })
                          .frame({.width = dotsWidth, .height = dotSize})
                          .contentShape(Rectangle())
                          .onTapGesture([page, count](Point point) {
                              // The division drops its fraction, so the gap after a dot belongs to
                              // that dot: x = 27 gives 2.7 and selects index 2. The clamp below
                              // keeps a tap at the very edge inside the deck.
                              const auto index = static_cast<long long>(point.x / (dotSize + dotSpacing));
                              page.set(std::clamp<long long>(index, 0, std::max<long long>(count - 1, 0)));
                          })
                          .accessibilityHidden();
    const std::string counter = TarvikL10n::s("tool.slides.counter", {current + 1, count});
    return VStack({.spacing = 8},
                  {pager, HStack({.spacing = 8},
                                 {Text(counter)
                                      .font(TarvikTokens::Typography::caption().monospacedDigit())
                                      .foregroundColor(tarvik::themed(context, TarvikTokens::Colors::textSecondary())),
                                  Spacer(0), dots})});
}
