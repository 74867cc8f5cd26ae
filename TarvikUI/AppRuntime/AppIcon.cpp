/*
 * Chooses a symbol for an app and draws it on a gradient of the app's accent. A document's own
 * icon wins; otherwise its name and tagline are searched for keywords, with a fixed symbol as the
 * last resort. The document constructor settles symbol and theme at once, so body() only draws
 * stored values and does not follow later changes to the document.
 */
#include "TarvikUI/AppRuntime/AppIcon.hpp"

#include "TarvikPlatform/Text.hpp"
#include "TarvikUI/AppRuntime/ResolvedTheme.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"

#include <initializer_list>

namespace views = tarvik::views;

namespace {

// Copying an initializer_list does not copy its elements, so a group has to be initialised in
// place, as in the static table below; one assigned from a temporary list would dangle.
struct SymbolGroup {
    std::initializer_list<std::string_view> keywords;
    std::string_view symbol;
};

// Tried in order; a keyword matches anywhere, inside longer words too.
const std::array<SymbolGroup, 15>& symbolGroups()
{
    // Order decides between matches: "Dream journal" gets the moon, because the sleep group comes
    // before the one with "journal". Short keywords reach far: "Carpet shop" contains "pet" and
    // gets the paw. Check both effects when adding or moving a word.
    static const std::array<SymbolGroup, 15> groups{{
        {{"paw", "pet", "dog", "groom", "vet", "puppy"}, "pawprint.fill"},
        {{"habit", "streak", "track", "goal"}, "checkmark.circle.fill"},
        {{"run", "fit", "workout", "gym", "train"}, "figure.run"},
        {{"sleep", "night", "dream", "rest"}, "moon.stars.fill"},
        {{"money", "budget", "expense", "bank", "wallet", "invoice", "pay"}, "creditcard.fill"},
        {{"recipe", "food", "cook", "meal", "kitchen"}, "fork.knife"},
        {{"book", "read", "library", "story"}, "books.vertical.fill"},
        {{"note", "journal", "diary", "write"}, "square.and.pencil"},
        {{"photo", "gallery", "camera", "picture"}, "camera.fill"},
        {{"music", "song", "audio", "podcast"}, "music.note"},
        {{"appointment", "salon", "schedule", "calendar", "book a"}, "calendar"},
        {{"shop", "store", "cart", "order", "delivery"}, "bag.fill"},
        {{"chat", "message", "social", "friend", "club", "team"}, "bubble.left.and.bubble.right.fill"},
        {{"travel", "trip", "map", "place", "city"}, "map.fill"},
        {{"plant", "garden", "green", "grow"}, "leaf.fill"},
    }};
    return groups;
}

} // namespace

std::string TarvikAppIconSymbol::infer(std::string_view text)
{
    // The text alone is lowered, so the keywords in the table must be written in lower case to
    // match.
    const std::string lowered = tarvik::text::lowercased(text);
    for (const auto& group : symbolGroups())
        for (const auto keyword : group.keywords)
            if (lowered.find(keyword) != std::string::npos)
                return std::string(group.symbol);
    return "sparkles";
}

std::string TarvikAppIconSymbol::resolve(const TarvikAppDocument& document)
{
    // An icon of nothing but whitespace counts as absent. Any other text is returned trimmed,
    // without a check that such a symbol exists.
    if (document.icon) {
        std::string icon = tarvik::text::trimmingWhitespaceAndNewlines(*document.icon);
        if (!icon.empty())
            return icon;
    }
    // The space keeps the end of the name and the start of the tagline from joining into a keyword
    // neither contains.
    return infer(document.name + " " + document.tagline.value_or(""));
}

TarvikAppIcon::TarvikAppIcon(const TarvikAppDocument& document, double size)
    : TarvikAppIcon(TarvikAppIconSymbol::resolve(document), TarvikResolvedTheme(document.effectiveTheme()), size)
{}

views::View TarvikAppIcon::body() const
{
    const views::LinearGradient fill{{{{theme.accent, 0}, {theme.accentDeep(), 1}}},
                                     views::UnitPoint::topLeading(),
                                     views::UnitPoint::bottomTrailing()};
    // The measures are fractions of the size, so the icon keeps its proportions: at 180 the
    // highlight reaches 153, the symbol is 79.2 and the corner radius about 40.3.
    const views::RadialGradient highlight{{{{views::Color::white.opacity(0.22), 0}, {views::Color::clear, 1}}},
                                          views::UnitPoint{0.22, 0.18},
                                          0,
                                          0.85 * size};
    // Listed from back to front: fill, highlight, symbol. The clip comes after the frame, so it
    // rounds the finished square. The icon is hidden from accessibility, so the view around it has
    // to name the app.
    return views::ZStack({
                             views::View(fill),
                             views::View(highlight),
                             views::DocumentSymbol(symbol)
                                 .font(views::Font::system(0.44 * size, views::Font::Weight::semibold))
                                 .foregroundColor(theme.onAccent)
                                 .shadow(views::Color::black.opacity(0.12), 0.02 * size, 0, 0.012 * size),
                         })
        .frame({.width = size, .height = size})
        .clipShape(views::RoundedRectangle(0.2237 * size, true))
        .accessibilityHidden();
}
