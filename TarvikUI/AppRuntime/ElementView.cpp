/*
 * Draws one element of an app as views. `body` pairs a copy of the element view with the theme it
 * reads from the environment, and `draw` hands the element's kind to the function that lays it
 * out. Layout kinds wrap their children in new element views over the same store, record and path,
 * so nesting goes on through the children's own `body`. Sources are resolved by the store against
 * the current record, while colours come from the theme and a few fixed standard ones. Modifier
 * order matters: padding comes before a background, so that the surface covers it too.
 */
#include "TarvikUI/AppRuntime/ElementDrawing.hpp"

#include "TarvikPlatform/Text.hpp"
#include "TarvikUI/AppRuntime/ResolvedTheme.hpp"
#include "TarvikUI/DesignSystem/AnimateDigits.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <algorithm>

using namespace tarvik::views;

View TarvikRuntimePressStyle::makeBody(const ButtonConfiguration& configuration) const
{
    // The scale, the opacity and the value that drives the animation all follow `isPressed`, so
    // the press and the release both spring.
    return configuration.label.scaleEffect(configuration.isPressed ? 0.975 : 1)
        .opacity(configuration.isPressed ? 0.9 : 1)
        .animation(Animation::spring(0.28, 0.7, 0), configuration.isPressed);
}

View TarvikElementView::body(ViewContext& context) const
{
    // The theme is read here, where the context is at hand, and copied into the drawing, so the
    // functions per kind need no context of their own.
    return Drawing{*this, context.env<TarvikAppThemeKey>()}.draw();
}

// `number` and `display` share one font; they differ in `ink`, where a number takes the accent,
// and in `tracking`, where display text is tightened.
Font TarvikElementView::font(TarvikElement::Style style, const TarvikResolvedTheme& theme)
{
    using Style = TarvikElement::Style;
    switch (style) {
    case Style::title: return Font::system(26, Font::Weight::bold, theme.design);
    case Style::heading: return Font::system(18, Font::Weight::semibold, theme.design);
    case Style::body: return Font::system(15, Font::Weight::regular, theme.design);
    case Style::caption: return Font::system(13, Font::Weight::regular, theme.design);
    case Style::number:
    case Style::display: return Font::system(34, Font::Weight::bold, theme.design);
    case Style::eyebrow: return Font::system(11, Font::Weight::bold, theme.design);
    }
    // Reached only by a value outside the enumerators, which then gets the body font.
    return Font::system(15, Font::Weight::regular, theme.design);
}

Color TarvikElementView::ink(TarvikElement::Style style, const TarvikResolvedTheme& theme)
{
    using Style = TarvikElement::Style;
    switch (style) {
    case Style::caption:
    case Style::eyebrow: return theme.inkSoft;
    case Style::number: return theme.accent;
    case Style::title:
    case Style::heading:
    case Style::body:
    case Style::display: break;
    }
    return theme.ink;
}

namespace {

// Large display text is drawn tighter and the small upper-cased eyebrow looser; the other styles
// keep the font's own spacing.
double tracking(TarvikElement::Style style)
{
    switch (style) {
    case TarvikElement::Style::display: return -0.8;
    case TarvikElement::Style::eyebrow: return 0.8;
    default: return 0;
    }
}

// Neutral and accent follow the theme, while the other three tones keep the same standard colour
// under every theme. `badgeFill` picks the same base colour for each tone, so a badge's text and
// its capsule match; change the two together.
Color toneInk(TarvikElement::Tone tone, const TarvikResolvedTheme& theme)
{
    using Tone = TarvikElement::Tone;
    switch (tone) {
    case Tone::neutral: return theme.inkSoft;
    case Tone::accent: return theme.accent;
    case Tone::positive: return TarvikStandardColors::green;
    case Tone::warning: return TarvikStandardColors::orange;
    case Tone::critical: return TarvikStandardColors::red;
    }
    return theme.inkSoft;
}

// Takes all the width offered and keeps its content at the leading edge.
View fullWidth(const View& content)
{
    return content.frame({.maxWidth = infinity, .alignment = Alignment::leading});
}

} // namespace

// The translucent partner of `toneInk`: the tone's own colour at 14 to 18 percent opacity, which
// lets the surface below show through.
Color TarvikElementView::badgeFill(TarvikElement::Tone tone, const TarvikResolvedTheme& theme)
{
    using Tone = TarvikElement::Tone;
    switch (tone) {
    case Tone::neutral: return theme.inkSoft.opacity(0.14);
    case Tone::accent: return theme.accent.opacity(0.16);
    case Tone::positive: return TarvikStandardColors::green.opacity(0.16);
    case Tone::warning: return TarvikStandardColors::orange.opacity(0.18);
    case Tone::critical: return TarvikStandardColors::red.opacity(0.14);
    }
    return theme.inkSoft.opacity(0.14);
}

// Walks the text from space to space and takes one character from each non-empty piece until it
// has two. For "Ada  King" with two spaces, the pieces are "Ada", an empty one that is skipped,
// and "King", which gives "AK".
std::string TarvikElementView::initials(const std::string& text)
{
    std::string letters;
    int taken = 0;
    std::size_t start = 0;
    // `start` may equal the size, which yields one last empty piece; after the last word it is the
    // size plus one, and that ends the loop. Empty text therefore passes once and takes nothing.
    while (taken < 2 && start <= text.size()) {
        // Without a further space `find` gives `npos`, which `min` turns into the end of the text.
        const std::size_t end = std::min(text.find(' ', start), text.size());
        if (end > start) {
            // Splitting into graphemes keeps an accented letter or an emoji of several code points
            // whole, where the first byte alone would be broken UTF-8. The piece is not empty
            // here, so there is a first character.
            const auto characters = tarvik::text::graphemes(std::string_view(text).substr(start, end - start));
            letters += std::string(characters.front());
            ++taken;
        }
        start = end + 1;
    }
    // Text that is empty or holds nothing but spaces ends up here without letters.
    return letters.empty() ? "\u2022" : tarvik::text::uppercased(letters);
}

// ---- drawing ----

std::string TarvikElementView::Drawing::text(const TarvikSource& source) const
{
    // The record is empty outside a list item, so the store must be able to resolve a source
    // without one.
    return view.store->resolve(source, view.record).asText();
}

double TarvikElementView::Drawing::number(const TarvikSource& source) const
{
    return view.store->resolve(source, view.record).asNumber();
}

View TarvikElementView::Drawing::child(const TarvikElement& element, std::optional<TarvikAppStore::Record> row) const
{
    // The record comes from the caller, so an element can be drawn over another row than this
    // view's own; `children` passes the current one on. Store and path stay the same down the
    // tree.
    return View(TarvikElementView{element, view.store, std::move(row), view.path});
}

// Since the place is the identity, inserting a child at the front shifts the identity of those
// after it.
std::vector<View> TarvikElementView::Drawing::children(const std::vector<TarvikElement>& elements) const
{
    // Children are known by their place among their siblings.
    std::vector<View> views;
    views.reserve(elements.size());
    for (std::size_t index = 0; index < elements.size(); ++index)
        views.push_back(child(elements[index], view.record).id(static_cast<long long>(index)));
    return views;
}

double TarvikElementView::Drawing::corner() const
{
    // Surfaces, outlines and illustrations all take their radius from here, so a card's stroke
    // follows the edge of its fill exactly.
    return TarvikDrawnNumbers::length(theme.corner, 20);
}

View TarvikElementView::Drawing::cardSurface() const
{
    return RoundedRectangle(corner()).fill(theme.surface);
}

View TarvikElementView::Drawing::draw() const
{
    // The branches must be `if constexpr`: the lambda is compiled once for each kind, and a plain
    // `if` would also compile the calls that do not accept that kind. The last branch takes the
    // progress bar without naming it, so a new kind needs its own branch above it.
    return std::visit(
        [this](const auto& kind) -> View {
            using K = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<K, TarvikElement::Column>)
                return column(kind);
            else if constexpr (std::is_same_v<K, TarvikElement::Row>)
                return row(kind);
            else if constexpr (std::is_same_v<K, TarvikElement::HScroll>)
                return hscroll(kind);
            else if constexpr (std::is_same_v<K, TarvikElement::Card>)
                return card(kind);
            else if constexpr (std::is_same_v<K, TarvikElement::Gap>)
                return gap(kind);
            else if constexpr (std::is_same_v<K, TarvikElement::Spacer>)
                return Spacer();
            else if constexpr (std::is_same_v<K, TarvikElement::Divider>)
                // A colour fills its frame as a plain rectangle; a shape would keep the path it was
                // drawn with, a few kilobytes for each divider on screen.
                return View(theme.inkSoft.opacity(0.14)).frame({.height = 1});
            else if constexpr (std::is_same_v<K, TarvikElement::Text>)
                return textElement(kind);
            else if constexpr (std::is_same_v<K, TarvikElement::Icon>)
                return icon(kind);
            else if constexpr (std::is_same_v<K, TarvikElement::Avatar>)
                return avatar(kind);
            else if constexpr (std::is_same_v<K, TarvikElement::Badge>)
                return badge(kind);
            else if constexpr (std::is_same_v<K, TarvikElement::Metric>)
                return metric(kind);
            else if constexpr (std::is_same_v<K, TarvikElement::Illustration>)
                return illustration(kind);
            else if constexpr (std::is_same_v<K, TarvikElement::Button>)
                return button(kind);
            else if constexpr (std::is_same_v<K, TarvikElement::Hero>)
                return heroView(kind);
            else if constexpr (std::is_same_v<K, TarvikElement::SectionHeader>)
                return sectionHeader(kind);
            else if constexpr (std::is_same_v<K, TarvikElement::RowCard>)
                return rowCard(kind);
            else if constexpr (std::is_same_v<K, TarvikElement::Field>)
                return field(kind);
            else if constexpr (std::is_same_v<K, TarvikElement::Notes>)
                return notes(kind);
            else if constexpr (std::is_same_v<K, TarvikElement::Toggle>)
                return toggle(kind);
            else if constexpr (std::is_same_v<K, TarvikElement::Chips>)
                return chips(kind);
            else if constexpr (std::is_same_v<K, TarvikElement::Picker>)
                return picker(kind);
            else if constexpr (std::is_same_v<K, TarvikElement::List>)
                return list(kind);
            else if constexpr (std::is_same_v<K, TarvikElement::Steps>)
                return steps(kind);
            else
                return progressBar(kind);
        },
        view.element.kind());
}

View TarvikElementView::Drawing::column(const TarvikElement::Column& column) const
{
    const VStackOptions options{.alignment = HorizontalAlignment::leading,
                                .spacing = TarvikDrawnNumbers::length(column.spacing, 0)};
    // With the limit at 32, a column of 31 children makes all its views at once and one of 32
    // takes the lazy path below.
    if (column.children.size() < lazyColumnFrom)
        return fullWidth(VStack(options, children(column.children)));
    // Each child is made when it comes near the screen, from the column element itself (its children
    // are shared, never copied), and known by its place as in a short column.
    return fullWidth(
        LazyVStack(options, {ForEachIndexed(
                                column.children.size(), [](std::size_t index) { return std::to_string(index); },
                                [shown = view](std::size_t index) {
                                    // The closure holds its own copy of the view because it runs
                                    // after this drawing, a temporary in `body`, is gone. The
                                    // child is built by hand for the same reason, with the same
                                    // store, record and path that `child` would give it.
                                    return View(TarvikElementView{(*shown.element.children())[index], shown.store,
                                                                  shown.record, shown.path});
                                })}));
}

View TarvikElementView::Drawing::row(const TarvikElement::Row& row) const
{
    return fullWidth(HStack(
        HStackOptions{.alignment = VerticalAlignment::center, .spacing = TarvikDrawnNumbers::length(row.spacing, 0)},
        children(row.children)));
}

View TarvikElementView::Drawing::hscroll(const TarvikElement::HScroll& scroll) const
{
    // Cards cast their shadow outside their own bounds, so clipping the strip would cut it off at
    // the edges.
    return ScrollView(ScrollViewOptions{.axis = Axis::horizontal, .showsIndicators = false, .clipsContent = false},
                      HStack(HStackOptions{.alignment = VerticalAlignment::top,
                                           .spacing = TarvikDrawnNumbers::length(scroll.spacing, 0)},
                             children(scroll.children))
                          .padding(EdgeInsets{6, 2, 6, 2}));
}

View TarvikElementView::Drawing::card(const TarvikElement::Card& card) const
{
    // At night `cardShadowOpacity` is 0, so the stronger outline is what sets a card apart from
    // the background.
    const double outline = theme.ground == TarvikTheme::Ground::night ? 0.14 : 0.06;
    return fullWidth(
               VStack(VStackOptions{.alignment = HorizontalAlignment::leading, .spacing = 10}, children(card.children)))
        .padding(16)
        .background(cardSurface())
        .overlay(RoundedRectangle(corner()).stroke(theme.inkSoft.opacity(outline), 1))
        .shadow(Color::black.opacity(theme.cardShadowOpacity()), 14, 0, 6);
}

View TarvikElementView::Drawing::gap(const TarvikElement::Gap& gap) const
{
    // A colour has no size of its own: it takes the width offered, and the frame fixes just the
    // height.
    return View(Color::clear).frame({.height = TarvikDrawnNumbers::length(gap.length, 0)});
}

View TarvikElementView::Drawing::textElement(const TarvikElement::Text& element) const
{
    std::string shown = text(element.source);
    // Upper-casing happens after the source is resolved, so it applies to stored values as well as
    // to fixed text.
    if (element.style == TarvikElement::Style::eyebrow)
        shown = tarvik::text::uppercased(shown);
    // Fixing the vertical size alone lets long text wrap within the width offered and grow in
    // height instead of being cut short.
    return fullWidth(View(Text(std::move(shown)).tracking(tracking(element.style)))
                         .font(font(element.style, theme))
                         .foregroundStyle(ink(element.style, theme))
                         .multilineTextAlignment(TextAlignment::leading)
                         .fixedSize(false, true));
}

View TarvikElementView::Drawing::icon(const TarvikElement::Icon& icon) const
{
    return DocumentSymbol(icon.symbol)
        .font(Font::system(20, Font::Weight::medium))
        .foregroundStyle(theme.accent)
        .fixedSize();
}

View TarvikElementView::Drawing::avatar(const TarvikElement::Avatar& avatar) const
{
    // The first 44 stands in for a missing size; the second goes to the check of the number
    // itself. Glyph and letters scale with the result: at 44 the symbol is 18.48 points and the
    // initials are 14.96.
    const double size = TarvikDrawnNumbers::length(avatar.size.value_or(44), 44);
    // A symbol wins over the initials, but an empty one counts as none. The source is resolved
    // just when the initials are shown.
    const bool showsSymbol = avatar.symbol && !avatar.symbol->empty();
    const View face = showsSymbol ? DocumentSymbol(*avatar.symbol)
                                        .font(Font::system(size * 0.42, Font::Weight::medium))
                                        .foregroundStyle(theme.accent)
                                  : View(Text(initials(text(avatar.source))))
                                        .font(Font::system(size * 0.34, Font::Weight::semibold, theme.design))
                                        .foregroundStyle(theme.accent)
                                        .fixedSize();
    return ZStack({Circle().fill(theme.accent.opacity(0.16)), face}).frame({.width = size, .height = size});
}

View TarvikElementView::Drawing::badge(const TarvikElement::Badge& badge) const
{
    // The fixed size at the end keeps the label on one line at its natural width, so the capsule
    // fits closely around it.
    return Text(tarvik::text::uppercased(text(badge.source)))
        .font(Font::system(11, Font::Weight::bold, theme.design))
        .tracking(0.5)
        .foregroundStyle(toneInk(badge.tone, theme))
        .padding(EdgeInsets{4, 9, 4, 9})
        .background(Capsule().fill(badgeFill(badge.tone, theme)))
        .fixedSize();
}

View TarvikElementView::Drawing::metric(const TarvikElement::Metric& metric) const
{
    // Built as a list because the symbol is optional; without one, no empty slot or extra spacing
    // is left above the value.
    std::vector<View> items;
    if (metric.symbol && !metric.symbol->empty())
        items.push_back(DocumentSymbol(*metric.symbol)
                            .font(Font::system(16, Font::Weight::semibold))
                            .foregroundStyle(theme.accent));
    // The value is resolved as text, not as a number, so it may carry a unit or be no number at
    // all.
    items.push_back(View(TarvikAnimateDigits{.value = text(metric.value)})
                        .font(Font::system(30, Font::Weight::bold, theme.design))
                        .foregroundStyle(theme.ink));
    items.push_back(
        Text(metric.label).font(Font::system(12, Font::Weight::regular, theme.design)).foregroundStyle(theme.inkSoft));
    // Framed like `card`, but its outline keeps the same faint opacity on every ground.
    return fullWidth(VStack(VStackOptions{.alignment = HorizontalAlignment::leading, .spacing = 6}, std::move(items)))
        .padding(16)
        .background(cardSurface())
        .overlay(RoundedRectangle(corner()).stroke(theme.inkSoft.opacity(0.06), 1))
        .shadow(Color::black.opacity(theme.cardShadowOpacity()), 12, 0, 5);
}

View TarvikElementView::Drawing::illustration(const TarvikElement::Illustration& illustration) const
{
    // Without a tint the panel uses the card surface colour. Its height is fixed while its width
    // fills what is offered, so the symbol stays centred at any width.
    return ZStack({
                      RoundedRectangle(corner()).fill(illustration.tint ? theme.accent.opacity(0.12) : theme.surface),
                      DocumentSymbol(illustration.symbol)
                          .font(Font::system(46, Font::Weight::light))
                          .foregroundStyle(theme.accent.opacity(0.85)),
                  })
        .frame({.height = 140, .maxWidth = infinity});
}
