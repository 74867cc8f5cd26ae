/*
 * Builds the interface font chooser: a capsule that opens and closes a searchable list of
 * families. Opening it makes the body collect the installed fonts, put them in order, narrow them
 * by the search text and draw a row for each. The search text and the open flag live in view state
 * and are handed to the rows, because choosing a font changes both. The font itself goes into the
 * shared settings record, which is what the capsule shows.
 */
#include "TarvikMacApp/MacSettings/MacFontPicker.hpp"

#include "TarvikMacApp/Library/MacEnvironment.hpp"
#include "TarvikMacApp/MacChrome/MacControls.hpp"
#include "TarvikMacApp/MacChrome/MacSurfaces.hpp"
#include "TarvikMacApp/MacChrome/MacTones.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <algorithm>
#include <memory>
#include <unordered_set>

using namespace tarvik::views;

namespace {

// The row's tool-tip: the title, and why the family cannot be chosen when it cannot draw the sample.
std::string fontRowHelp(const TarvikMacFont& font, bool canDraw)
{
    return canDraw ? font.title() : font.title() + " has no glyphs for the interface language.";
}

} // namespace

std::vector<TarvikMacFont> TarvikMacFontPicker::ordered()
{
    return ordered(TarvikMacFont::installed());
}

// Builds the list in three steps: the system font, the suggestions that are installed, then the
// remaining families. If the suggestions were B, A and the installed families A, B, C, the result
// would be system, B, A, C.
std::vector<TarvikMacFont> TarvikMacFontPicker::ordered(const std::vector<TarvikMacFont>& installed)
{
    // Holds views into the family names of `installed` and not copies, so the set must not outlive
    // that list. Both last until this function returns.
    std::unordered_set<std::string_view> names;
    for (const TarvikMacFont& font : installed)
        names.insert(font.family);
    std::vector<TarvikMacFont> list{TarvikMacFont{}};
    std::unordered_set<std::string_view> pinned;
    // The order of the two tests matters: a suggestion is marked as pinned once it is known to be
    // installed. A failed insert means it was already added, so a name suggested twice gets one
    // row.
    for (const std::string_view suggestion : TarvikMacFont::suggested)
        if (names.contains(suggestion) && pinned.insert(suggestion).second)
            list.push_back(TarvikMacFont{std::string(suggestion)});
    // Leaves out what the list already holds, namely the system entry at its head and the pinned
    // suggestions.
    for (const TarvikMacFont& font : installed)
        if (!font.isSystem() && !pinned.contains(font.family))
            list.push_back(font);
    return list;
}

// Query and title are lower-cased by the same function, so letter case does not matter, and a
// match may sit anywhere in the title. " NEUE " becomes "neue" and finds a title such as
// "Helvetica Neue". The order of the list is kept.
std::vector<TarvikMacFont> TarvikMacFontPicker::filtered(const std::vector<TarvikMacFont>& ordered,
                                                         std::string_view query)
{
    const std::string needle = tarvik::text::lowercased(tarvik::text::trimmingWhitespace(query));
    // An empty needle would be found in every title, so the list is returned without lower-casing
    // each one.
    if (needle.empty())
        return ordered;
    std::vector<TarvikMacFont> kept;
    std::copy_if(ordered.begin(), ordered.end(), std::back_inserter(kept), [&](const TarvikMacFont& font) {
        return tarvik::text::lowercased(font.title()).find(needle) != std::string::npos;
    });
    return kept;
}

// Joins two interface strings that are looked up at each call, so the sample is taken from the
// translations in use at that moment.
std::string TarvikMacFontPicker::sampleText()
{
    return TarvikL10n::s("sidebar.newchat") + TarvikL10n::s("common.close");
}

// Draws the capsule and, while it is open, the panel with the search field and list. The search
// text and open flag are kept under the names "query" and "expanded", which must stay distinct
// within this view.
View TarvikMacFontPicker::body(ViewContext& context) const
{
    const Binding<std::string> query = context.state<std::string>("query", std::string());
    const Binding<bool> expanded = context.state<bool>("expanded", false);
    const TarvikMacSettings current = settings.get();
    const TarvikMacTheme theme = current.theme;

    const View toggleLabel =
        HStack({.alignment = VerticalAlignment::center, .spacing = 8},
               {macText(current.font.title(), current, 14, Font::Weight::regular, TarvikMacTone::primary), Spacer(0),
                SystemImage("chevron.up.chevron.down")
                    .font(Font::system(9, Font::Weight::semibold))
                    .foregroundColor(macTone(TarvikMacTone::tertiary, theme))})
            .padding(Edge::horizontal, 12)
            .frame({.height = 32})
            .frame({.maxWidth = 340})
            .contentShape(Capsule());
    // Flips the open flag and leaves the search text alone, so closing the list here and opening
    // it again brings back the same search.
    const View toggle = macControl(
        Button([expanded] { expanded.set(!expanded.get()); }, toggleLabel).buttonStyle(TarvikMacButtonStyle{}), current,
        Capsule());

    std::vector<View> parts{toggle};
    if (expanded.get()) {
        // Built afresh at every drawing: fonts installed while the picker is open show at once.
        const auto rows = filtered(ordered(), query.get());
        // A lazy stack may build rows after this function has returned, so the row builder holds
        // the picker by value. The settings sit behind a shared pointer, so copies of the builder
        // share one unchanging record.
        const TarvikMacFontPicker picker = *this;
        const auto shown = std::make_shared<const TarvikMacSettings>(current);
        const View list = ScrollView({.axis = Axis::vertical, .showsIndicators = true},
                                     LazyVStack({.alignment = HorizontalAlignment::leading, .spacing = 1},
                                                {ForEach(
                                                    rows, [](const TarvikMacFont& font) { return font.id(); },
                                                    [picker, shown, query, expanded](const TarvikMacFont& font) {
                                                        return picker.fontRow(font, *shown, query, expanded);
                                                    })})
                                         .padding(4))
                              .frame({.height = 190});
        parts.push_back(TarvikMacPanel(current, RoundedRectangle(12))
                            .apply(VStack({.alignment = HorizontalAlignment::center, .spacing = 6},
                                          {View(TarvikMacField{"Search fonts", query, "magnifyingglass"}), list})
                                       .padding(6)
                                       .frame({.maxWidth = 340})));
    }
    // Puts the settings into the environment of the whole picker. The search field is not handed
    // them as an argument, unlike the capsule, the panel and the rows.
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 8}, std::move(parts))
        .transformEnvironment(
            [current](const EnvironmentValues& environment) { return withMacSettings(environment, current); });
}

// Draws one family's row, with the title in that family's own face. A family that cannot draw the
// sample is dimmed and gets a note in the system font, and the current family gets a checkmark.
View TarvikMacFontPicker::fontRow(const TarvikMacFont& font, const TarvikMacSettings& current,
                                  Binding<std::string> query, Binding<bool> expanded) const
{
    const TarvikMacTheme theme = current.theme;
    const bool canDraw = font.canRender(sampleText());
    // Compares family names alone, so the mark follows the family in the record that was drawn.
    const bool isCurrent = current.font.family == font.family;

    std::vector<View> items{
        Text(font.title())
            .font(font.font(13, Font::Weight::regular))
            .foregroundColor(macTone(canDraw ? TarvikMacTone::primary : TarvikMacTone::tertiary, theme))
            .lineLimit(1)};
    if (!canDraw)
        items.push_back(Text("can't draw this language")
                            .font(Font::system(10))
                            .foregroundColor(macTone(TarvikMacTone::tertiary, theme)));
    items.push_back(Spacer(0));
    if (isCurrent)
        items.push_back(SystemImage("checkmark")
                            .font(Font::system(10, Font::Weight::semibold))
                            .foregroundColor(macTone(TarvikMacTone::primary, theme)));

    // The label stretches to the full width before its content shape is set, so the empty part of
    // the row belongs to the clickable area as well.
    const View label = macSelection(HStack({.alignment = VerticalAlignment::center, .spacing = 8}, std::move(items))
                                        .padding(Edge::horizontal, 9)
                                        .frame({.height = 26})
                                        .frame({.maxWidth = infinity, .alignment = Alignment::leading})
                                        .contentShape(RoundedRectangle(7)),
                                    isCurrent, current, RoundedRectangle(7));
    // Keeps its own copy of the font and of the drawing test's result, since the click comes after
    // the row was built. The button is not disabled for an unsuitable family, so the early return
    // is what prevents that choice. A valid choice is stored first, then the list closes and the
    // search is cleared, so the next opening starts with the full list.
    const auto choose = [settings = settings, font, canDraw, query, expanded] {
        if (!canDraw)
            return;
        TarvikMacSettings changed = settings.get();
        changed.font = font;
        settings.set(std::move(changed));
        expanded.set(false);
        query.set(std::string());
    };
    return Button(choose, label).buttonStyle(TarvikMacButtonStyle{}).help(fontRowHelp(font, canDraw));
}
