/*
 * Draws the appearance part of the settings and writes what the person picks there into the shared
 * settings record. One evaluation reads the record into a local copy and hands that copy to the
 * drawing helpers, so the parts agree on theme and font. The controls do not write that copy:
 * their actions go through the binding, and the buttons read the record again at the moment of the
 * click. Picking a picture runs through the open panel from the environment and the sheet's shared
 * picture helper, and ends as a path in the record.
 */
#include "TarvikMacApp/MacSettings/MacAppearanceSection.hpp"

#include "TarvikMacApp/AgentArt/PictureFiles.hpp"
#include "TarvikMacApp/MacChrome/MacControls.hpp"
#include "TarvikMacApp/MacChrome/MacPalette.hpp"
#include "TarvikMacApp/MacChrome/MacSurfaces.hpp"
#include "TarvikMacApp/MacChrome/MacTones.hpp"
#include "TarvikMacApp/MacSettings/MacFontPicker.hpp"
#include "TarvikMacApp/MacSettings/MacSettingsSheet.hpp"
#include "TarvikUI/DesignSystem/Glass.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/LoadedImage.hpp"
#include "TarvikViews/RangeControls.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <cmath>
#include <filesystem>
#include <limits>

using namespace tarvik::views;

namespace {

// The person's look: theme, translucency, background picture and interface font. Holds no state;
// every control writes the settings at once.
struct TarvikMacAppearanceSection {
    // The one member, a binding to the whole record. Copying the section copies the binding, so a
    // copy held by a button still reads and writes the same settings.
    Binding<TarvikMacSettings> settings;

    View body(ViewContext& context) const;
    // Each part is drawn with `current`, the settings read once for the whole section.
    View themeSwatch(TarvikMacTheme theme, const TarvikMacSettings& current) const;
    // Takes the open panel as an argument because it runs from a button action, where there is no
    // view context to ask.
    void chooseBackground(const OpenPanelKey::Value& openPanel) const;
    View backgroundThumbnail(const std::string& path, const TarvikMacSettings& current) const;
};

// Turns the stored fraction into a sentence with a whole percentage, cut off rather than rounded:
// 0.5 gives "50%", and 0.555 becomes 55.5 and then "55%". Below 0.08 the panels are called solid,
// so the smallest figure shown is 8%.
std::string translucencySentence(double translucency)
{
    // Written as a negated comparison so that a NaN, which fails every comparison, lands here too,
    // along with negative numbers. With a plain "less than" test a NaN would go on to the integer
    // conversion below.
    if (!(translucency >= 0.08))
        return "Panels are solid.";
    // An edited library file may hold any number; past what a whole number holds the sentence
    // stops at the largest one.
    const double percent = translucency * 100;
    // The largest long long has no exact double, so this rounds up to 2 to the power of 63, the
    // first value that no longer fits. The test below must therefore be "greater or equal"; it
    // also catches infinity.
    constexpr double largest = static_cast<double>(std::numeric_limits<long long>::max());
    // Converting a double that is out of range to an integer is undefined behaviour, so the limit
    // has to be tested before the cast.
    const long long whole = percent >= largest ? std::numeric_limits<long long>::max()
                                               : static_cast<long long>(std::trunc(percent));
    return "Panels let " + std::to_string(whole) + "% of what is behind them through.";
}

// The file name the person knows the picture by.
std::string pictureFileName(const std::string& path)
{
    // A path that ends in a slash has no file name of its own, so its parent is used: "/a/b.png/"
    // becomes "/a/b.png" and gives "b.png". An empty path stays empty and gives an empty name.
    std::filesystem::path file(path);
    if (!file.has_filename())
        file = file.parent_path();
    return file.filename().string();
}

// Draws a small sketch of a window in the given theme's own colours, not those of the current
// theme, so each swatch previews its choice. The pieces are the ground, a hairline border, a side
// panel 18 wide and one bar standing for text. The panel is clipped to the same radius of 8 as the
// ground, or its square corners would stick out. The bar's leading inset of 26 is the panel's 18
// plus a gap of 8.
View miniatureWindow(TarvikMacTheme theme)
{
    const Color textLine = macTone(TarvikMacTone::primary, theme).opacity(0.75);
    return ZStack({RoundedRectangle(8).fill(theme.ground()),
                   RoundedRectangle(8).stroke(macTone(TarvikMacTone::hairline, theme), 1),
                   HStack({.spacing = 0}, {View(theme.panel()).frame({.width = 18}), Spacer()})
                       .clipShape(RoundedRectangle(8)),
                   VStack({Spacer(), HStack({Capsule().fill(textLine).frame({.width = 24, .height = 3}), Spacer()})
                                         .padding(EdgeInsets{.leading = 26, .bottom = 10})})})
        .frame({.width = 74, .height = 50});
}

// Builds one clickable theme sample with its title and tool-tip. The sample wears the theme it
// offers, while the title is drawn with the current settings.
View TarvikMacAppearanceSection::themeSwatch(TarvikMacTheme theme, const TarvikMacSettings& current) const
{
    const bool isCurrent = current.theme == theme;
    View miniature = miniatureWindow(theme);
    if (isCurrent)
        miniature = miniature.overlay(RoundedRectangle(8).stroke(TarvikMacPalette::action, 2));
    // Captures the binding and the theme rather than `current`. The record is read at the click,
    // so changes made since this drawing are kept; writing back the drawn copy would undo them.
    const auto choose = [settings = settings, theme] {
        TarvikMacSettings changed = settings.get();
        changed.theme = theme;
        settings.set(std::move(changed));
    };
    const View title = macText(std::string(theme.title()), current, 11, Font::Weight::regular,
                               isCurrent ? TarvikMacTone::primary : TarvikMacTone::secondary);
    return Button(choose, VStack({.alignment = HorizontalAlignment::center, .spacing = 6}, {miniature, title})
                              .contentShape(Rectangle()))
        .buttonStyle(TarvikMacButtonStyle{})
        .help(std::string(theme.blurb()));
}

// Asks for a picture and stores its path as the background. Cancelling, or having no open panel,
// leaves the earlier background in place.
void TarvikMacAppearanceSection::chooseBackground(const OpenPanelKey::Value& openPanel) const
{
    const auto picture = TarvikMacSettingsSheet::chosenPicture(openPanel);
    if (!picture)
        return;
    // Read after the panel has returned, so a change made while it was open is not overwritten
    // with older values.
    TarvikMacSettings changed = settings.get();
    changed.backgroundPath = *picture;
    settings.set(std::move(changed));
}

// Shows the picture at the path, or the word "Missing" when none can be had from it. The path
// stays in the settings in that case, so the row keeps its name and its Remove button.
View TarvikMacAppearanceSection::backgroundThumbnail(const std::string& path, const TarvikMacSettings& current) const
{
    // Looked up at every evaluation, so a picture replaced or deleted at the same path shows as it is now.
    if (const auto image = tarvik::PictureFiles::shared().picture(path))
        return image->view(true).scaledToFill();
    return macText("Missing", current, 11, Font::Weight::regular, TarvikMacTone::tertiary);
}

View TarvikMacAppearanceSection::body(ViewContext& context) const
{
    // The one read of the record in this evaluation. What is drawn below uses this copy, while the
    // closures keep the binding.
    const TarvikMacSettings current = settings.get();

    std::vector<View> swatches;
    for (const TarvikMacTheme theme : TarvikMacTheme::allCases())
        swatches.push_back(themeSwatch(theme, current));
    swatches.push_back(Spacer(0));
    const View themes = TarvikGlassGroup(
        8, HStack({.alignment = VerticalAlignment::center, .spacing = 8}, std::move(swatches)));

    // The slider is bound to the field itself, while the sentence under it comes from `current`,
    // so the wording follows a drag when the section is evaluated again.
    const View translucency = VStack({.alignment = HorizontalAlignment::leading, .spacing = 5},
                                     {Slider(settings.field(&TarvikMacSettings::translucency))
                                          .tint(TarvikMacPalette::action)
                                          .frame({.maxWidth = 320}),
                                      macText(translucencySentence(current.translucency), current, 11,
                                              Font::Weight::regular, TarvikMacTone::tertiary)});

    // Holds one of two layouts: the thumbnail, name, Remove button and strength slider when a path
    // is set, or a single button for choosing a picture when none is. The strength slider is
    // therefore absent while there is nothing for it to act on.
    std::vector<View> background;
    if (current.backgroundPath) {
        // Resets the path and nothing else, so the chosen strength is still there when another
        // picture is picked.
        const auto clearPicture = [settings = settings] {
            TarvikMacSettings changed = settings.get();
            changed.backgroundPath.reset();
            settings.set(std::move(changed));
        };
        background = {
            HStack({.alignment = VerticalAlignment::center, .spacing = 10},
                   {backgroundThumbnail(*current.backgroundPath, current)
                        .frame({.width = 64, .height = 42})
                        .clipShape(RoundedRectangle(7)),
                    VStack({.alignment = HorizontalAlignment::leading, .spacing = 2},
                           {macText(pictureFileName(*current.backgroundPath), current, 13, Font::Weight::medium,
                                    TarvikMacTone::primary)
                                .lineLimit(1),
                            Button(clearPicture,
                                   macText("Remove", current, 11, Font::Weight::regular, TarvikMacTone::secondary))
                                .buttonStyle(TarvikMacButtonStyle{})}),
                    Spacer()}),
            Slider(settings.field(&TarvikMacSettings::backgroundStrength))
                .tint(TarvikMacPalette::action)
                .frame({.maxWidth = 320}),
            macText("ViruviRedaro keeps a veil of the theme's colour over your picture, so text stays readable however "
                    "strong you set it.",
                    current, 11, Font::Weight::regular, TarvikMacTone::tertiary)
                .fixedSize(false, true)
                .frame({.maxWidth = 420, .alignment = Alignment::leading}),
        };
    } else {
        // The button's action runs after this evaluation has ended, so it takes the section and
        // the panel function by value. Capturing `this` or `context` would leave it relying on
        // objects that may be gone by then.
        const TarvikMacAppearanceSection section = *this;
        const auto openPanel = context.env<OpenPanelKey>();
        background = {
            TarvikMacSettingsSheet::smallButton(current, "Choose a picture\u2026", "photo.on.rectangle",
                                                [section, openPanel] { section.chooseBackground(openPanel); })};
    }

    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 22},
                  {TarvikMacSettingsSheet::labelled(current, "Theme", themes),
                   TarvikMacSettingsSheet::labelled(current, "Translucency", translucency),
                   TarvikMacSettingsSheet::labelled(
                       current, "Background",
                       VStack({.alignment = HorizontalAlignment::leading, .spacing = 8}, std::move(background))),
                   TarvikMacSettingsSheet::labelled(current, "Font", TarvikMacFontPicker{settings})});
}

} // namespace

// The way into this file: the section type stays in the unnamed namespace, and callers get a plain
// view bound to their settings.
View macAppearanceSection(Binding<TarvikMacSettings> settings)
{
    return TarvikMacAppearanceSection{std::move(settings)};
}
