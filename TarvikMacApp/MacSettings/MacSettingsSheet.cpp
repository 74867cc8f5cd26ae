/*
 * Draws the settings sheet: a list of sections at the side and the chosen section in a scrolling
 * pane. The selected section is view state shared by the list, which sets it, and the pane, which
 * switches on it. Settings are read once for each evaluation and passed down for drawing, while
 * edits go back through the binding. The static helpers at the end hold the common look of labels,
 * fields and buttons and the picture choice, and the appearance section uses some of them too.
 */
#include "TarvikMacApp/MacSettings/MacSettingsSheet.hpp"

#include "TarvikKit/Team/Handle.hpp"
#include "TarvikMacApp/Library/MacEnvironment.hpp"
#include "TarvikMacApp/MacChrome/MacAvatar.hpp"
#include "TarvikMacApp/MacChrome/MacControls.hpp"
#include "TarvikMacApp/MacChrome/MacSurfaces.hpp"
#include "TarvikMacApp/MacChrome/MacTones.hpp"
#include "TarvikMacApp/MacIntegrations/MacIntegrationsView.hpp"
#include "TarvikMacApp/MacSettings/MacAppearanceSection.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Toolbar.hpp"

using namespace tarvik::views;
using Section = TarvikMacSettingsSheet::Section;

namespace {

// Everything known about one section, kept in one row so that its raw value, title and symbol
// cannot drift apart.
struct SettingsSectionRow {
    Section::Case value;
    // The text that `fromRawValue` looks for and `rawValue` returns. It must differ from row to
    // row, because the first match wins.
    std::string_view raw;
    std::string_view title;
    // The name handed to `SystemImage` for the icon in the section list.
    std::string_view symbol;
};

// Rows must stand in the numeric order of `Section::Case`, because the lookup below uses the
// case's number as the index. A row out of place would give a section another one's title, symbol
// and raw value.
constexpr std::array<SettingsSectionRow, 4> settingsSectionRows{{
    {Section::Case::profile, "profile", "Profile", "person.crop.circle"},
    {Section::Case::appearance, "appearance", "Appearance", "paintbrush"},
    {Section::Case::work, "work", "Work", "hammer"},
    {Section::Case::integrations, "integrations", "Integrations", "puzzlepiece.extension"},
}};

// Indexes directly and does no search or range check, so a new case needs its row in the table
// before it is used here.
const SettingsSectionRow& settingsSectionRow(Section::Case value)
{
    return settingsSectionRows[static_cast<std::size_t>(value)];
}

} // namespace

// Matches the exact text, letter case included: "work" gives the work section, while "Work" or an
// unknown text gives nothing.
std::optional<Section> Section::fromRawValue(std::string_view raw)
{
    for (const auto& row : settingsSectionRows)
        if (row.raw == raw)
            return Section(row.value);
    return std::nullopt;
}

// This order is the one the section list shows. It is written out separately from the table, so a
// new section has to be added in both.
std::array<Section, 4> Section::allCases()
{
    return {Case::profile, Case::appearance, Case::work, Case::integrations};
}

std::string_view Section::rawValue() const
{
    return settingsSectionRow(m_case).raw;
}

std::string_view Section::title() const
{
    return settingsSectionRow(m_case).title;
}

std::string_view Section::symbol() const
{
    return settingsSectionRow(m_case).symbol;
}

// Reads the selection, the settings and the open panel here and hands them to the helpers, which
// get no view context of their own. The selection starts at the profile section.
View TarvikMacSettingsSheet::body(ViewContext& context) const
{
    const Binding<Section> section = context.state<Section>("section", Section::Case::profile);
    const TarvikMacSettings current = settings.get();
    const View pane = ScrollView({.axis = Axis::vertical, .showsIndicators = true},
                                 detail(current, section.get(), context.env<OpenPanelKey>()));
    return HStack({.alignment = VerticalAlignment::center, .spacing = 0},
                  {sectionList(current, section),
                   Divider().overlay(View(macTone(TarvikMacTone::hairline, current.theme))), pane})
        .frame({.width = 720, .height = 560})
        .background(TarvikMacBackground(current))
        // The kit's own controls inside read the record from the environment.
        .transformEnvironment(
            [current](const EnvironmentValues& environment) { return withMacSettings(environment, current); });
}

// Builds the side column: heading, one row for each section, and the Close button pushed to the
// bottom by the spacer.
View TarvikMacSettingsSheet::sectionList(const TarvikMacSettings& current, Binding<Section> section) const
{
    // The button holds its own copy of the callback, so it does not depend on this sheet value
    // still existing when it is clicked.
    const std::function<void()> close = onClose;
    std::vector<View> items{
        HStack({macText("Settings", current, 22, Font::Weight::semibold, TarvikMacTone::primary), Spacer()})
            .padding(EdgeInsets{.top = 18, .leading = 12, .bottom = 10, .trailing = 12})};
    // Each row is identified by its section and not by its place in the column.
    for (const Section row : Section::allCases())
        items.push_back(sectionRow(current, section, row).id(std::string(row.id())));
    items.push_back(Spacer());
    items.push_back(Button(
                        [close] {
                            // The sheet may be built without a callback, and calling an empty
                            // `std::function` would throw.
                            if (close)
                                close();
                        },
                        macText("Close", current, 12, Font::Weight::regular, TarvikMacTone::secondary))
                        .buttonStyle(TarvikMacButtonStyle{})
                        // Escape closes the sheet exactly as the button does, wherever the focus is.
                        .keyboardShortcut(KeyboardShortcut::cancelAction())
                        .padding(EdgeInsets{.leading = 12, .bottom = 14, .trailing = 12}));
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 2}, std::move(items))
        .padding(EdgeInsets{.leading = 8, .trailing = 8})
        .frame({.width = 186});
}

// Draws one entry of the side column and selects its section when clicked. The same shape serves
// for the click area and the selection mark, so the two cover the same ground.
View TarvikMacSettingsSheet::sectionRow(const TarvikMacSettings& current, Binding<Section> section, Section row) const
{
    const bool isCurrent = section.get() == row;
    const Shape shape = RoundedRectangle(8);
    const View label =
        HStack({.alignment = VerticalAlignment::center, .spacing = 8},
               {SystemImage(std::string(row.symbol())).font(Font::system(12)).frame({.width = 16}),
                Text(std::string(row.title())).font(current.font.font(13, Font::Weight::medium)), Spacer(0)})
            .foregroundColor(macTone(isCurrent ? TarvikMacTone::primary : TarvikMacTone::secondary, current.theme))
            .padding(EdgeInsets{.leading = 10, .trailing = 10})
            .frame({.height = 30})
            .contentShape(shape);
    return Button([section, row] { section.set(row); }, macSelection(label, isCurrent, current, shape))
        .buttonStyle(TarvikMacButtonStyle{});
}

View TarvikMacSettingsSheet::detail(const TarvikMacSettings& current, Section section,
                                    const OpenPanelKey::Value& openPanel) const
{
    // Each section has its own identity, so a section's own state starts afresh when it is shown.
    View content;
    // There is no default case, so a compiler that warns about unhandled enum values can point
    // here when a section is added. A value without a case would leave the pane with an empty
    // view.
    switch (section.value()) {
    case Section::Case::profile:
        content = VStack({.alignment = HorizontalAlignment::leading, .spacing = 18},
                         {profileSection(current, openPanel)});
        break;
    case Section::Case::appearance:
        content = VStack({.alignment = HorizontalAlignment::leading, .spacing = 22}, {macAppearanceSection(settings)});
        break;
    case Section::Case::work:
        content = VStack({.alignment = HorizontalAlignment::leading, .spacing = 22}, {workSection(current)});
        break;
    case Section::Case::integrations: content = TarvikMacIntegrationsView{settings}; break;
    }
    // The section's id is put on the content and not on the outer stack, so the padding and width
    // around it belong to the pane whichever section is shown.
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 22}, {content.id(std::string(section.id()))})
        .frame({.maxWidth = infinity, .alignment = Alignment::leading})
        .padding(22);
}

// Lays out the picture, name, handle and email. Name and handle are edited through bindings to the
// record, while the email is shown as text that can be selected but not edited.
View TarvikMacSettingsSheet::profileSection(const TarvikMacSettings& current,
                                            const OpenPanelKey::Value& openPanel) const
{
    // A copy of the binding for the closures below, so they need not capture `this`.
    const Binding<TarvikMacSettings> record = settings;
    std::vector<View> pictureButtons{
        smallButton(current, "Choose a picture…", "photo", [record, openPanel] { choosePicture(record, openPanel); })};
    // The Remove button exists only while a picture is set. It clears the path in the record and
    // does nothing to the picture file.
    if (current.avatarPath)
        pictureButtons.push_back(Button([record] { record.field(&TarvikMacSettings::avatarPath).set(std::nullopt); },
                                        macText("Remove", current, 11, Font::Weight::regular, TarvikMacTone::secondary))
                                     .buttonStyle(TarvikMacButtonStyle{}));
    const View picture = HStack(
        {.alignment = VerticalAlignment::center, .spacing = 14},
        {TarvikMacAvatar{current, 62},
         VStack({.alignment = HorizontalAlignment::leading, .spacing = 6}, std::move(pictureButtons)), Spacer()});

    // The field edits through the cleaning binding, so the rules in the sentence below it are
    // applied to the typed text itself and no error message is needed.
    const View handle = VStack({.alignment = HorizontalAlignment::leading, .spacing = 5},
                               {textField(current, "handle", handleBinding(record)),
                                macText("Lowercase, starts with a letter, up to 20 characters.", current, 11,
                                        Font::Weight::regular, TarvikMacTone::tertiary)});

    // An empty email is what counts as signed out here; it changes both the wording and the tone
    // of the line.
    const bool signedIn = !current.email.empty();
    const View address = macText(signedIn ? current.email : "Not signed in", current, 13, Font::Weight::medium,
                                 signedIn ? TarvikMacTone::primary : TarvikMacTone::tertiary)
                             .textSelection(TextSelectability::enabled);
    const View email = VStack({.alignment = HorizontalAlignment::leading, .spacing = 4},
                              {address, macText("From the account you signed in with.", current, 11,
                                                Font::Weight::regular, TarvikMacTone::tertiary)});

    return Group(
        {picture,
         labelled(current, "Name", textField(current, "Your name", record.field(&TarvikMacSettings::displayName))),
         labelled(current, "Handle", handle), labelled(current, "Email", email)});
}

// Asks for a single image file and returns its path. No panel function, a cancelled panel and an
// empty selection all come back as no value, so callers have one case to handle.
std::optional<std::string> TarvikMacSettingsSheet::chosenPicture(const OpenPanelKey::Value& openPanel)
{
    // Must come before the call, since the environment may supply no panel and an empty function
    // cannot be called.
    if (!openPanel)
        return std::nullopt;
    const auto chosen = openPanel(OpenPanelOptions{.canChooseFiles = true,
                                                   .canChooseDirectories = false,
                                                   .allowsMultipleSelection = false,
                                                   .prompt = "Choose",
                                                   .allowedContentTypes = {"image/*"}});
    if (!chosen || chosen->empty())
        return std::nullopt;
    // Multiple selection is turned off in the options, so the first entry is the choice. The test
    // above guarantees that there is one.
    return chosen->front();
}

// Static, with the binding passed by value, so a button can run it without holding the sheet. With
// no picture chosen, the present avatar stays.
void TarvikMacSettingsSheet::choosePicture(Binding<TarvikMacSettings> settings, const OpenPanelKey::Value& openPanel)
{
    if (const auto picture = chosenPicture(openPanel))
        settings.field(&TarvikMacSettings::avatarPath).set(*picture);
}

// Wraps the handle field so that each write passes through `cleanHandle`, while reads return the
// stored handle unchanged. Typing "Ab c!" therefore stores "abc".
Binding<std::string> TarvikMacSettingsSheet::handleBinding(Binding<TarvikMacSettings> settings)
{
    const Binding<std::string> handle = settings.field(&TarvikMacSettings::handle);
    return Binding<std::string>([handle] { return handle.get(); },
                                [handle](std::string typed) { handle.set(cleanHandle(typed)); });
}

// Keeps the letters, numbers and underscores of the lower-cased text and drops the rest, without
// reporting what was dropped. "9Ab c!" becomes "abc": the 9 goes because nothing has been kept
// yet, the space and the "!" because they are not allowed. Text with no letter in it gives an
// empty handle.
std::string TarvikMacSettingsSheet::cleanHandle(std::string_view text)
{
    const std::string lowered = tarvik::text::lowercased(text);
    std::string kept;
    std::size_t count = 0;
    // Walks whole graphemes and not bytes, so a character stored in several bytes is kept or
    // dropped as one.
    for (const std::string_view character : tarvik::text::graphemes(lowered)) {
        const bool letter = tarvik::text::isLetter(character);
        if (!letter && !tarvik::text::isNumber(character) && character != "_")
            continue;
        // Nothing but a letter may start a handle.
        if (count == 0 && !letter)
            continue;
        kept += character;
        // Counts the characters that were kept, so dropped ones do not use up the limit. Stopping
        // after the append lets the handle reach exactly the maximum length.
        if (++count == TarvikHandle::maximumLength)
            break;
    }
    return kept;
}

// Puts a small upper-case heading over a part of a section. Callers pass the title in normal case,
// as in "Theme", and the change to capitals is made here.
View TarvikMacSettingsSheet::labelled(const TarvikMacSettings& settings, std::string title, View content)
{
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 7},
                  {Text(tarvik::text::uppercased(title))
                       .font(settings.font.font(11, Font::Weight::semibold))
                       .tracking(1.2)
                       .foregroundColor(macTone(TarvikMacTone::secondary, settings.theme)),
                   std::move(content)});
}

// Gives a text field the sheet's capsule look. The height is fixed at 32, while the width may
// shrink below its limit of 340.
View TarvikMacSettingsSheet::textField(const TarvikMacSettings& settings, std::string placeholder,
                                       Binding<std::string> text)
{
    const View field = TextField(std::move(placeholder), std::move(text))
                           .font(settings.font.font(14, Font::Weight::regular))
                           .foregroundColor(macTone(TarvikMacTone::primary, settings.theme))
                           .padding(EdgeInsets{.leading = 12, .trailing = 12})
                           .frame({.height = 32})
                           .frame({.maxWidth = 340, .alignment = Alignment::leading});
    return macControl(field, settings, Capsule());
}

// Makes a compact capsule button with an icon and a title. The content shape is set on the label
// before it becomes a button, so the padding around the text can be clicked too.
View TarvikMacSettingsSheet::smallButton(const TarvikMacSettings& settings, std::string title, std::string symbol,
                                         std::function<void()> action)
{
    const View label = HStack({.alignment = VerticalAlignment::center, .spacing = 5},
                              {SystemImage(std::move(symbol)).font(Font::system(11)),
                               Text(std::move(title)).font(settings.font.font(12, Font::Weight::regular))})
                           .foregroundColor(macTone(TarvikMacTone::primary, settings.theme))
                           .padding(EdgeInsets{.leading = 11, .trailing = 11})
                           .frame({.height = 28})
                           .contentShape(Capsule());
    return macControl(Button(std::move(action), label).buttonStyle(TarvikMacButtonStyle{}), settings, Capsule());
}
