/*
 * Builds the settings screen as a tree of views, and holds the text forms of the appearance choice
 * and the version, site and mail strings the screen uses. The body reads two pairs of named flags
 * from the view context, assembles sections from the small row and card helpers, and hangs two
 * confirmation dialogs on the result. Data comes in through the screen's fields and goes back out
 * through bindings (appearance, haptics, auto-add) and callbacks, so the body itself changes no
 * setting. Sign-out and deletion take two steps: a button opens a dialog, and the dialog's
 * destructive choice runs the owner's callback. The raw value of an appearance links several
 * parts: it is the saved JSON text, the end of the localization key and the identity of its chip.
 */
#include "TarvikUI/PhoneStart/Settings.hpp"

#include "TarvikPlatform/Http.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/Supabase/SupabaseConfig.hpp"
#include "TarvikUI/Account/Avatar.hpp"
#include "TarvikUI/DesignSystem/Chip.hpp"
#include "TarvikUI/DesignSystem/GlassControls.hpp"
#include "TarvikUI/DesignSystem/Row.hpp"
#include "TarvikUI/DesignSystem/RowButtonStyle.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/DesignSystem/TopBar.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"
#include "TarvikViews/UrlOpener.hpp"

#include <utility>
#include <vector>

using namespace tarvik::views;
using tarvik::themed;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

namespace TarvikAppearanceCases {

// These texts are written to JSON by encode and end the keys that localizedName looks up, so
// changing one makes earlier saved values undecodable and needs a matching localization key.
std::string_view rawValue(TarvikAppearance appearance)
{
    switch (appearance) {
    case TarvikAppearance::system: return "system";
    case TarvikAppearance::light: return "light";
    case TarvikAppearance::dark: return "dark";
    }
    // Reached when the enum holds a number outside its enumerators, which a cast can produce; such
    // a value is treated as the system appearance. Leaving out a default case lets the compiler
    // warn when a new enumerator is not handled above.
    return "system";
}

// The inverse of rawValue, found by comparing against its results, so the two cannot drift apart.
// The match is exact: "dark" gives the dark appearance, while "Dark" and an empty text give
// nullopt. An enumerator left out of allCases could be written but not read back.
std::optional<TarvikAppearance> fromRawValue(std::string_view raw)
{
    for (const TarvikAppearance appearance : allCases)
        if (rawValue(appearance) == raw)
            return appearance;
    return std::nullopt;
}

std::string localizedName(TarvikAppearance appearance)
{
    // The dark appearance, for example, looks up "settings.appearance.dark".
    return TarvikL10n::s("settings.appearance." + std::string(rawValue(appearance)));
}

std::string_view symbol(TarvikAppearance appearance)
{
    switch (appearance) {
    case TarvikAppearance::system: return "circle.lefthalf.filled";
    case TarvikAppearance::light: return "sun.max";
    case TarvikAppearance::dark: return "moon";
    }
    return "circle.lefthalf.filled";
}

// The system appearance maps to nullopt, meaning no scheme is chosen here, so a caller must treat
// an empty result as a valid answer and not as a failure.
std::optional<ColorScheme> colorScheme(TarvikAppearance appearance)
{
    switch (appearance) {
    case TarvikAppearance::system: return std::nullopt;
    case TarvikAppearance::light: return ColorScheme::light;
    case TarvikAppearance::dark: return ColorScheme::dark;
    }
    return std::nullopt;
}

} // namespace TarvikAppearanceCases

namespace tarvik::json {

Value Coding<TarvikAppearance>::encode(TarvikAppearance appearance)
{
    // The view is copied into a string so that the JSON value owns its text.
    return std::string(TarvikAppearanceCases::rawValue(appearance));
}

// Fails in two distinct ways: a value that is not text, such as 3, is a type mismatch, while text
// that names no appearance, such as "blue", is corrupted data. The second helper must leave by
// throwing, because no return follows it.
TarvikAppearance Coding<TarvikAppearance>::decode(const Value& value, const Path& path)
{
    if (!value.is_string())
        throwMismatch(value, path, expected);
    // The reference points into the JSON value and avoids a copy. The type check has to come
    // first, since a string reference cannot be taken from another kind of value.
    const auto& raw = value.get_ref<const std::string&>();
    if (const auto appearance = TarvikAppearanceCases::fromRawValue(raw))
        return *appearance;
    throwCorrupted(path, expected, "Cannot initialize TarvikAppearance from invalid String value " + raw);
}

} // namespace tarvik::json

namespace {

// A text value of the information keys, when the key is there and holds text.
std::optional<std::string> settingsInfoText(const TarvikSettingsScreen::BundleInfo& info, const char* key)
{
    // The order matters: the optional is tested before it is dereferenced, and the lookup below
    // needs an object.
    if (!info || !info->is_object())
        return std::nullopt;
    const auto found = info->find(key);
    // A key that holds a number or null counts as absent, so callers fall back to their default
    // instead of meeting a conversion error.
    if (found == info->end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

// Opens an address when it is one; anything else is dropped without a word.
void settingsOpen(const std::string& address)
{
    if (isOpenableUrl(address))
        UrlOpener::shared().open(address);
}

// Puts a title above a card that stacks the given rows without gaps. The title's inset of 24
// against the card's 12 starts it 12 points inside the card's edge. The background and the clip
// use the same radius, so anything a row draws is cut to the card's rounded corners; change both
// together.
View settingsSection(const ViewContext& context, const std::string& title, std::vector<View> content)
{
    return VStack(
        {.alignment = HorizontalAlignment::leading, .spacing = 8},
        {Text(title)
             .font(Typography::sectionLabel())
             .foregroundColor(themed(context, Colors::textSecondary()))
             .padding(Edge::horizontal, 24),
         VStack({.alignment = HorizontalAlignment::center, .spacing = 0}, std::move(content))
             .background(RoundedRectangle(TarvikTokens::Radii::card).fill(themed(context, Colors::fillOnCanvas())))
             .clipShape(RoundedRectangle(TarvikTokens::Radii::card))
             .padding(Edge::horizontal, 12)});
}

// A line one point high that starts after the given inset. Rows with an icon use 54, which is 20
// of edge padding, 22 of icon and 12 of spacing, so the line begins under the title. Changing any
// of those three numbers means changing the inset too.
View settingsHairline(const ViewContext& context, double inset)
{
    return Rectangle()
        .fill(themed(context, Colors::separator()))
        .frame({.height = 1, .maxWidth = infinity})
        .padding(Edge::leading, inset);
}

View settingsIcon(const ViewContext& context, const std::string& symbol)
{
    return SystemImage(symbol)
        .frame({.width = 22, .height = 22})
        .foregroundColor(themed(context, Colors::textPrimary()));
}

// Takes texts that are already localized, unlike settingsRow, which takes keys. The binding goes
// straight to the toggle, so a flip writes to the owner's value without a callback here.
View settingsToggleRow(const ViewContext& context, const std::string& icon, const std::string& title,
                       const std::optional<std::string>& subtitle, Binding<bool> isOn, bool showsHairline)
{
    std::vector<View> lines{
        Text(title).font(Typography::rowTitle()).foregroundColor(themed(context, Colors::textPrimary()))};
    // Without a subtitle the title stands alone, and the minimum height below keeps the row at 72
    // points or more either way.
    if (subtitle)
        lines.push_back(
            Text(*subtitle).font(Typography::rowSubtitle()).foregroundColor(themed(context, Colors::textSecondary())));
    View row = HStack({.alignment = VerticalAlignment::center, .spacing = 12},
                      {settingsIcon(context, icon),
                       VStack({.alignment = HorizontalAlignment::leading, .spacing = 2}, std::move(lines)), Spacer(8),
                       View(TarvikGlassToggle{title, isOn})})
                   .padding(Edge::horizontal, 20)
                   .frame({.minHeight = 72});
    // An overlay draws the line over the row's bottom edge without adding to its height, so rows
    // with and without a line keep the same size.
    if (showsHairline)
        row = row.overlay(settingsHairline(context, 54), Alignment::bottom);
    return row;
}

// Looks up both keys itself, so callers must pass keys and not finished text. A null action is
// replaced by one that does nothing, because calling an empty std::function throws; this is what
// lets the version row pass nullptr and lets the owner leave a callback unset.
View settingsRow(const ViewContext& context, const std::string& symbol, const std::string& titleKey,
                 std::optional<std::string> subtitleKey, TarvikRowTrailing trailing, bool showsHairline,
                 std::function<void()> action)
{
    return View(TarvikRow{
        .icon = settingsIcon(context, symbol),
        .title = TarvikL10n::s(titleKey),
        .subtitle = subtitleKey ? std::optional(TarvikL10n::s(*subtitleKey)) : std::nullopt,
        .trailing = std::move(trailing),
        .showsHairline = showsHairline,
        .isDisabled = false,
        .edgePadding = 20,
        .showsPressedBackground = false,
        .onEllipsisTap = nullptr,
        .action = action ? std::move(action) : [] {},
    });
}

// The sign-out and delete-account buttons: a symbol and a title on a card of their own.
View settingsActionButton(const ViewContext& context, const std::string& symbol, const std::string& titleKey,
                          std::function<void()> action)
{
    const Color primary = themed(context, Colors::textPrimary());
    // The content shape makes the whole rectangle take taps, including the empty stretch left by
    // the spacer; otherwise only the symbol and the title might respond. The color is set on the
    // stack so that both share it.
    return Button(std::move(action), HStack({.alignment = VerticalAlignment::center, .spacing = 12},
                                            {SystemImage(symbol).frame({.width = 22, .height = 22}),
                                             Text(TarvikL10n::s(titleKey)).font(Typography::rowTitle()), Spacer()})
                                         .foregroundColor(primary)
                                         .padding(Edge::horizontal, 20)
                                         .frame({.maxWidth = infinity, .minHeight = 56})
                                         .contentShape(Rectangle()))
        .buttonStyle(TarvikRowButtonStyle{false, false, TarvikFeedback::press})
        .background(RoundedRectangle(20).fill(themed(context, Colors::fillOnCanvas())))
        .padding(Edge::horizontal, 20);
}

// A dialog's presentation over its flag. The destructive choice acts only while `armed` holds and
// disarms it, so a second tap while the dialog closes calls nothing; any way out disarms it too.
struct SettingsConfirmation {
    Binding<bool> shown;
    Binding<bool> armed;

    void open() const
    {
        // Armed before the dialog is shown, so a dialog that is on screen already accepts its
        // destructive choice.
        armed.set(true);
        shown.set(true);
    }
    std::function<void()> choose(std::function<void()> action) const
    {
        // Captures copies of the binding and the action, not this object, which is a local of the
        // body and is gone by the time someone taps. The copied binding still reaches the same
        // stored flag.
        return [armed = armed, action] {
            if (!armed.get())
                return;
            // Disarmed before the action runs, so the guard already holds if the action leads back
            // here. Traced: open sets true, the first tap reads true, sets false and acts, and a
            // second tap reads false and returns. An unset action still disarms.
            armed.set(false);
            if (action)
                action();
        };
    }
    std::function<void()> cancel() const
    {
        return [armed = armed] { armed.set(false); };
    }
};

// The account's picture, name, handle and address at the top.
View settingsIdentity(const ViewContext& context, const TarvikSettingsScreen& screen)
{
    const Color primary = themed(context, Colors::textPrimary());
    // The picture and the name are in every case part of the block, while an empty handle or
    // address adds no line, so no blank gap appears. The "@" is added below, so the handle is
    // expected without one.
    std::vector<View> identity{View(TarvikAvatar{screen.accountName, screen.accountPictureURL, 76}),
                               Text(screen.accountName).font(Typography::rowTitle()).foregroundColor(primary)};
    if (!screen.accountHandle.empty())
        identity.push_back(Text("@" + screen.accountHandle)
                               .font(Typography::rowSubtitle())
                               .foregroundColor(themed(context, Colors::textSecondary())));
    if (!screen.accountEmail.empty())
        identity.push_back(Text(screen.accountEmail)
                               .font(Typography::caption())
                               .foregroundColor(themed(context, Colors::textTertiary())));
    return VStack({.alignment = HorizontalAlignment::center, .spacing = 8}, std::move(identity))
        .frame({.maxWidth = infinity})
        .padding(Edge::vertical, 16);
}

// The appearance row with a chip for each appearance, the chosen one selected.
View settingsAppearance(const ViewContext& context, const Binding<TarvikAppearance>& appearance)
{
    const Color primary = themed(context, Colors::textPrimary());
    std::vector<View> chips;
    // One chip for each entry of allCases, in that order. The tap handler copies the binding and
    // the loop value, because both the reference parameter and the loop variable end before a tap
    // can come. The raw value serves as identity since it stays the same when the language, and
    // with it the title, changes.
    for (const TarvikAppearance each : TarvikAppearanceCases::allCases)
        chips.push_back(View(TarvikChip{.title = TarvikAppearanceCases::localizedName(each),
                                        .icon = SystemImage(std::string(TarvikAppearanceCases::symbol(each))),
                                        .isSelected = appearance.get() == each,
                                        .isDisabled = false,
                                        .feedback = TarvikFeedback::selection,
                                        .action = [chosen = appearance, each] { chosen.set(each); }})
                            .fixedSize(true, false)
                            .id(std::string(TarvikAppearanceCases::rawValue(each))));
    // Takes up the remaining width, so the chips keep their own size and gather at the leading
    // edge.
    chips.push_back(Spacer());
    // The chips' leading padding of 34 is the icon's 22 plus the spacing of 12. With the outer
    // padding of 20 they start at 54, in line with the title and the hairline.
    return VStack(
               {.alignment = HorizontalAlignment::leading, .spacing = 8},
               {HStack(
                    {.alignment = VerticalAlignment::center, .spacing = 12},
                    {settingsIcon(context, "paintpalette"),
                     Text(TarvikL10n::s("settings.appearance")).font(Typography::rowTitle()).foregroundColor(primary),
                     Spacer()}),
                HStack({.alignment = VerticalAlignment::center, .spacing = 8}, std::move(chips))
                    .padding(Edge::leading, 34)})
        .padding(EdgeInsets{.top = 12, .leading = 20, .bottom = 12, .trailing = 20})
        .overlay(settingsHairline(context, 54), Alignment::bottom);
}

// Help, feedback, privacy, terms, and the version.
View settingsAbout(const ViewContext& context, const std::string& version)
{
    // Each address is built when its row is tapped, not when the screen is drawn, so the mail
    // subject is looked up in the strings in force at that moment. The version row comes last, so
    // it has no hairline, and its null action makes a tap do nothing.
    return settingsSection(
        context, TarvikL10n::s("settings.section.about"),
        {settingsRow(context, "questionmark.circle", "settings.help", std::nullopt, TarvikRowTrailing::chevron(), true,
                     [] { settingsOpen(TarvikSettingsScreen::sitePage("/help")); }),
         settingsRow(context, "envelope", "settings.feedback", std::nullopt, TarvikRowTrailing::chevron(), true,
                     [] { settingsOpen(TarvikSettingsScreen::feedbackMail()); }),
         settingsRow(context, "hand.raised", "settings.privacy", std::nullopt, TarvikRowTrailing::chevron(), true,
                     [] { settingsOpen(TarvikSettingsScreen::sitePage("/privacy")); }),
         settingsRow(context, "doc.text", "settings.terms", std::nullopt, TarvikRowTrailing::chevron(), true,
                     [] { settingsOpen(TarvikSettingsScreen::sitePage("/terms")); }),
         settingsRow(context, "info.circle", "settings.version", std::nullopt, TarvikRowTrailing::valueOnly(version),
                     false, nullptr)});
}

} // namespace

const TarvikSettingsScreen::BundleInfo& TarvikSettingsScreen::mainBundleInfo()
{
    // Built once, on the first call, and kept for the life of the program, so the returned
    // reference stays valid. The keys must match those that bundleVersion and
    // bundleVersionWithBuild look up, or their defaults appear instead.
    static const BundleInfo info = tarvik::json::Value{{"CFBundleShortVersionString", TARVIK_APP_VERSION},
                                                       {"CFBundleVersion", "1"}};
    return info;
}

// Falls back to "1.0" when there is no information, when the key is missing or when its value is
// not text.
std::string TarvikSettingsScreen::bundleVersion(const BundleInfo& info)
{
    return settingsInfoText(info, "CFBundleShortVersionString").value_or("1.0");
}

std::string TarvikSettingsScreen::bundleVersionWithBuild(const BundleInfo& info)
{
    // The two parts fall back separately: empty information gives "1.0 (1)", and a version of
    // "2.3" with no build gives "2.3 (1)".
    return bundleVersion(info) + " (" + settingsInfoText(info, "CFBundleVersion").value_or("1") + ")";
}

// Joins the two texts as they are, adding no slash and escaping nothing, so the path must bring
// its own leading slash, as "/help" does.
std::string TarvikSettingsScreen::sitePage(std::string_view path)
{
    return std::string(TarvikSupabaseConfig::makerSite) + std::string(path);
}

std::string TarvikSettingsScreen::feedbackMail()
{
    const std::string address = TarvikSupabaseConfig::supportAddress;
    // The address is split at its last "@" and each half is escaped separately, so the separator
    // stays a literal "@" whatever the escaping does to that character. An address without one is
    // escaped whole.
    const auto at = address.rfind('@');
    const std::string recipient = at == std::string::npos
                                      ? tarvik::http::escapePathSegment(address)
                                      : tarvik::http::escapePathSegment(address.substr(0, at)) + "@" +
                                            tarvik::http::escapePathSegment(address.substr(at + 1));
    // The subject carries the version and build, which contain a space and parentheses, as in "1.0
    // (1)", so it has to be escaped before it joins the query.
    const std::string subject = TarvikL10n::s("settings.feedback.subject", {bundleVersionWithBuild()});
    return "mailto:" + recipient + "?subject=" + tarvik::http::escapePathSegment(subject);
}

View TarvikSettingsScreen::body(ViewContext& context) const
{
    // The names are the keys of state held by the context, which lets an open dialog survive the
    // next evaluation of the body. The four names must stay distinct: a shared one would tie the
    // two dialogs together.
    const SettingsConfirmation signOut{context.state<bool>("confirmSignOut", false),
                                       context.state<bool>("signOutArmed", false)};
    const SettingsConfirmation deletion{context.state<bool>("confirmDelete", false),
                                        context.state<bool>("deleteArmed", false)};

    const View accountSection = settingsSection(
        context, TarvikL10n::s("settings.section.account"),
        {settingsRow(context, "person.crop.circle", "settings.profile", "settings.profile.detail",
                     TarvikRowTrailing::chevron(), true, onProfile),
         settingsHairline(context, 20),
         settingsRow(context, "desktopcomputer", "settings.mac", "settings.mac.detail", TarvikRowTrailing::chevron(),
                     true, onPairMac),
         settingsHairline(context, 20),
         settingsRow(
             context, "circle.lefthalf.filled", "settings.usage", std::nullopt,
             TarvikRowTrailing::valueChevron(TarvikL10n::s("usage.chip.low", {static_cast<long long>(creditsLeft)})),
             false, onUsage)});

    const View securitySection = settingsSection(
        context, TarvikL10n::s("settings.section.security"),
        {settingsToggleRow(context, "person.badge.shield.checkmark", TarvikL10n::s("settings.security.autoadd"),
                           TarvikL10n::s("settings.security.autoadd.detail"), anyoneCanAdd, false)});

    // This application has no system settings page of its own to open.
    const std::function<void()> systemSettings = [] {};
    const View preferencesSection = settingsSection(
        context, TarvikL10n::s("settings.section.preferences"),
        {settingsAppearance(context, appearance),
         settingsToggleRow(context, "hand.tap", TarvikL10n::s("settings.haptics"),
                           TarvikL10n::s("settings.haptics.detail"), hapticsEnabled, true),
         settingsRow(context, "bell", "settings.notifications", "settings.system.detail", TarvikRowTrailing::chevron(),
                     true, systemSettings),
         settingsRow(context, "character.bubble", "settings.language", "settings.system.detail",
                     TarvikRowTrailing::chevron(), false, systemSettings)});

    // With a model "A" and an effort "high" the row shows "A · high"; an empty effort leaves the
    // name alone, without a trailing separator.
    const std::string modelText = modelEffort.empty() ? modelName : modelName + " \u00B7 " + modelEffort;
    const View defaultsSection = settingsSection(
        context, TarvikL10n::s("settings.section.defaults"),
        {settingsRow(context, "sparkles", "model.sheet.title", std::nullopt, TarvikRowTrailing::valueChevron(modelText),
                     true, onOpenModels),
         settingsRow(context, "puzzlepiece.extension", "settings.integrations", std::nullopt,
                     TarvikRowTrailing::chevron(), false, onOpenIntegrations)});

    // The order here is the order on screen. The sign-out button captures its confirmation by
    // value, since the handler outlives this call, and it only opens the dialog; onSignOut waits
    // for the choice made there.
    std::vector<View> blocks{settingsIdentity(context, *this),
                             accountSection,
                             securitySection,
                             preferencesSection,
                             defaultsSection,
                             settingsAbout(context, version),
                             settingsActionButton(context, "rectangle.portrait.and.arrow.right", "settings.signout",
                                                  [signOut] { signOut.open(); })};
    // The delete button exists only when the owner supplied a callback. The deletion dialog is
    // attached below in either case, but this button is the one place that opens it, so without
    // the callback it stays closed.
    if (onDeleteAccount)
        blocks.push_back(settingsActionButton(context, "trash", "account.delete", [deletion] {
                             deletion.open();
                         }).id("account.delete"));

    // The top bar sits outside the scroll view, so it stays in place while the blocks move beneath
    // it. An unset onBack is replaced by an empty function, which leaves the close button without
    // effect.
    const View screen =
        VStack({.alignment = HorizontalAlignment::center, .spacing = 0},
               {View(TarvikTopBar{
                    .pill = TarvikBarPill::none(),
                    .rightGlyph = std::nullopt,
                    .overContent = false,
                    .leadingGlyph = TarvikIconGlyph::system("xmark"),
                    .onMenu = onBack ? onBack : [] {},
                    .onPill = [] {},
                    .onRight = [] {},
                }),
                ScrollView({.axis = Axis::vertical, .showsIndicators = true},
                           VStack({.alignment = HorizontalAlignment::leading, .spacing = 24}, std::move(blocks))
                               .padding(EdgeInsets{.top = 8, .bottom = 48}))})
            .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::top})
            .background(View(themed(context, Colors::groupedCanvas())).ignoresSafeArea());

    const auto deleteAccount = onDeleteAccount;
    // Each dialog follows its own shown flag. The handlers carry copies of the owner's callbacks,
    // so they do not depend on this screen value still existing when a choice is made. Cancel only
    // disarms and calls nothing of the owner's.
    return screen
        .confirmationDialog(
            TarvikL10n::s("settings.signout.confirm"), signOut.shown,
            {AlertButton{TarvikL10n::s("settings.signout"), ButtonRole::destructive, signOut.choose(onSignOut)},
             AlertButton{TarvikL10n::s("common.cancel"), ButtonRole::cancel, signOut.cancel()}},
            {}, Visibility::visible)
        .confirmationDialog(
            TarvikL10n::s("account.delete.explain"), deletion.shown,
            {AlertButton{TarvikL10n::s("account.delete.confirm"), ButtonRole::destructive,
                         deletion.choose(deleteAccount)},
             AlertButton{TarvikL10n::s("account.delete.cancel"), ButtonRole::cancel, deletion.cancel()}},
            {}, Visibility::visible);
}
