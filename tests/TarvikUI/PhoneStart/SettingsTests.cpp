/*
 * Drives the settings screen in a test host the size of a phone and checks what it shows, what its
 * rows call and what its controls write. A SettingsOwner supplies the screen's arguments:
 * callbacks that count themselves by name and bindings onto shared values, so a test taps
 * something and then reads the owner. Links leave by another way, through the shared UrlOpener,
 * which one test swaps for a recorder and then clears. The version lookup and the appearance's raw
 * names, colour schemes and JSON are checked without a host.
 */
#include "Support/TapInView.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/PhoneStart/Settings.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/UrlOpener.hpp"
#include "TarvikViews/Views.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace tarvik::testing {

using views::label;
using views::TestHost;
using views::text;
using views::View;

namespace settings_test {

// Counts every callback by name and holds the three bound values.
struct SettingsOwner {
    // Shared pointers let the closures made below hold the state itself instead of a pointer to
    // the owner, so a screen may outlive the SettingsOwner it came from. Copies of an owner share
    // the same counts and values.
    std::shared_ptr<std::map<std::string, int>> calls = std::make_shared<std::map<std::string, int>>();
    std::shared_ptr<TarvikAppearance> appearance = std::make_shared<TarvikAppearance>(TarvikAppearance::dark);
    std::shared_ptr<bool> haptics = std::make_shared<bool>(true);
    std::shared_ptr<bool> anyone = std::make_shared<bool>(false);

    template <class T>
    static views::Binding<T> bind(const std::shared_ptr<T>& value)
    {
        return views::Binding<T>([value] { return *value; }, [value](T next) { *value = next; });
    }

    // The name is captured by value, and a name not yet in the map starts at zero, so its first
    // call makes 1.
    std::function<void()> counting(const std::string& name) const
    {
        return [calls = calls, name] { ++(*calls)[name]; };
    }

    // Passing false leaves the delete callback an empty std::function, which is how the screen is
    // told to offer no deletion. The handle already starts with an @, and the first test relies on
    // that.
    TarvikSettingsScreen screen(bool canDelete = true) const
    {
        return TarvikSettingsScreen{
            .appearance = bind(appearance),
            .hapticsEnabled = bind(haptics),
            .accountName = "Ada Lovelace",
            .accountEmail = "ada@example.org",
            .accountHandle = "@ada",
            .onProfile = counting("profile"),
            .onUsage = counting("usage"),
            .onPairMac = counting("pair"),
            .anyoneCanAdd = bind(anyone),
            .accountPictureURL = std::nullopt,
            .creditsLeft = 42,
            .modelName = "Claude Opus 5",
            .modelEffort = "high",
            .version = "9.9 (77)",
            .onBack = counting("back"),
            .onOpenModels = counting("models"),
            .onOpenIntegrations = counting("integrations"),
            .onSignOut = counting("signOut"),
            .onDeleteAccount = canDelete ? counting("delete") : std::function<void()>(),
        };
    }

    int total() const
    {
        int sum = 0;
        for (const auto& [name, count] : *calls)
            sum += count;
        return sum;
    }
};

class SettingsLinkRecorder final : public views::UrlOpener {
public:
    bool open(const std::string& url) override
    {
        opened.push_back(url);
        return true;
    }
    std::vector<std::string> opened;
};

} // namespace settings_test

using namespace settings_test;

TEST(TarvikSettingsScreen, ShowsThePersonAndTheModelTextAsGiven)
{
    SettingsOwner owner;
    TarvikSettingsScreen given = owner.screen();
    // The separator belongs to the effort: it goes when the effort is empty, but stays when only
    // the name is empty.
    const struct {
        std::string name, effort, shown;
    } models[] = {{"Claude Opus 5", "high", "Claude Opus 5 \u00B7 high"},
                  {"Claude Opus 5", "", "Claude Opus 5"},
                  {"", "high", " \u00B7 high"}};
    for (const auto& model : models) {
        given.modelName = model.name;
        given.modelEffort = model.effort;
        TestHost host(View(given), {390, 844});
        EXPECT_TRUE(host.contains(text(model.shown))) << model.shown;
    }

    TestHost host(View(owner.screen()), {390, 844});
    EXPECT_TRUE(host.contains(text("Ada Lovelace")));
    EXPECT_TRUE(host.contains(text("@@ada"))) << "a handle given with its own @ gets another";
    EXPECT_TRUE(host.contains(text("ada@example.org")));
    EXPECT_TRUE(host.contains(text(TarvikL10n::s("usage.chip.low", {42}))));
    EXPECT_TRUE(host.contains(text("9.9 (77)")));

    // Start again from the owner, because the loop left the struct with an empty model name.
    given = owner.screen();
    given.accountHandle.clear();
    given.accountEmail.clear();
    TestHost bare(View(given), {390, 844});
    // Handle and email both contain an @, so both must be cleared for this to hold. It also rules
    // out a lone @ standing where the empty handle was.
    EXPECT_FALSE(bare.contains(views::textContaining("@")));
    EXPECT_TRUE(bare.contains(text("Ada Lovelace")));
}

TEST(TarvikSettingsScreen, RowsCallTheirOwnCallbackOnlyAndChipsWriteOnlyTheirCase)
{
    SettingsOwner owner;
    TestHost host(View(owner.screen()), {390, 844});
    const struct {
        std::string key;
        const char* callback;
    } rows[] = {{"settings.profile", "profile"},
                {"settings.mac", "pair"},
                {"settings.usage", "usage"},
                {"model.sheet.title", "models"},
                {"settings.integrations", "integrations"}};
    // Two counts together pin the call: the row's own count is 1, and the total rose by just one,
    // so no other callback ran.
    for (const auto& row : rows) {
        const int before = owner.total();
        tarvik::testing::tapScrolledIntoView(host, text(TarvikL10n::s(row.key)));
        EXPECT_EQ((*owner.calls)[row.callback], 1) << row.key;
        EXPECT_EQ(owner.total(), before + 1) << row.key;
    }
    const int before = owner.total();
    for (const char* still : {"settings.notifications", "settings.language", "settings.version"})
        tarvik::testing::tapScrolledIntoView(host, text(TarvikL10n::s(still)));
    EXPECT_EQ(owner.total(), before) << "these rows call nothing";
    EXPECT_EQ(*owner.appearance, TarvikAppearance::dark);

    // Appearance starts dark, haptics on and anyone off, so this tap must change the first and
    // leave the other two as they were.
    tarvik::testing::tapScrolledIntoView(host, text(TarvikL10n::s("settings.appearance.light")));
    EXPECT_EQ(*owner.appearance, TarvikAppearance::light);
    EXPECT_TRUE(*owner.haptics);
    EXPECT_FALSE(*owner.anyone);
    EXPECT_EQ(owner.total(), before);
    tarvik::testing::tapScrolledIntoView(host, label(TarvikL10n::s("settings.haptics")));
    EXPECT_FALSE(*owner.haptics);
    EXPECT_FALSE(*owner.anyone);
    tarvik::testing::tapScrolledIntoView(host, label(TarvikL10n::s("common.close")));
    EXPECT_EQ((*owner.calls)["back"], 1);
}

TEST(TarvikSettingsScreen, EachConfirmationCallsOncePerChoiceAndCancelCallsNothing)
{
    SettingsOwner owner;
    TestHost host(View(owner.screen()), {390, 844});
    const struct {
        std::string button, confirm, cancel;
        const char* callback;
    } dialogs[] = {
        {"settings.signout", "settings.signout", "common.cancel", "signOut"},
        {"account.delete", "account.delete.confirm", "account.delete.cancel", "delete"},
    };
    for (const auto& dialog : dialogs) {
        tarvik::testing::tapScrolledIntoView(host, text(TarvikL10n::s(dialog.button)));
        host.findAll(text(TarvikL10n::s(dialog.cancel))).back().tap();
        // Time has to pass so that the dialog is gone before the row is tapped again.
        host.advance(1);
        EXPECT_EQ((*owner.calls)[dialog.callback], 0) << dialog.callback;

        tarvik::testing::tapScrolledIntoView(host, text(TarvikL10n::s(dialog.button)));
        auto choices = host.findAll(text(TarvikL10n::s(dialog.confirm)));
        // The last match is taken as the dialog's own button, after anything behind it with the
        // same text. This matters for signing out, where the row and the confirming button share
        // one key.
        auto choice = choices.back();
        choice.tap();
        if (choice.exists())
            choice.tap(); // a second tap while the dialog closes
        host.advance(1);
        EXPECT_EQ((*owner.calls)[dialog.callback], 1) << dialog.callback;
    }
    // One sign-out and one deletion: the two cancels and any second taps added nothing.
    EXPECT_EQ(owner.total(), 2);

    TestHost withoutDelete(View(owner.screen(false)), {390, 844});
    EXPECT_FALSE(withoutDelete.contains(text(TarvikL10n::s("account.delete"))));
    EXPECT_TRUE(withoutDelete.contains(text(TarvikL10n::s("settings.signout"))));
}

TEST(TarvikSettingsScreen, AboutLinksGoToTheMakersSiteAndTheMailKeepsItsSubjectWhole)
{
    auto opener = std::make_shared<SettingsLinkRecorder>();
    // The opener is shared, so the recorder goes in before the first tap. The test keeps its own
    // pointer and can still read the list after the shared one is cleared.
    views::UrlOpener::setShared(opener);
    SettingsOwner owner;
    TestHost host(View(owner.screen()), {390, 844});
    for (const char* key : {"settings.help", "settings.privacy", "settings.terms", "settings.feedback"})
        tarvik::testing::tapScrolledIntoView(host, text(TarvikL10n::s(key)));
    // Clear it before the checks, since a failing ASSERT_NE returns at once and would leave the
    // recorder in place for later tests.
    views::UrlOpener::setShared(nullptr);
    const std::string subject = TarvikL10n::s("settings.feedback.subject", {"0.1 (1)"});
    ASSERT_NE(subject.find(' '), std::string::npos);
    // Encodes just three characters: "0.1 (1)" becomes 0.1%20%281%29. Anything else is copied as
    // it is, so a subject text with other reserved characters needs a new case here.
    std::string encoded;
    for (const char c : subject)
        encoded += c == ' '   ? std::string("%20")
                   : c == '(' ? std::string("%28")
                   : c == ')' ? std::string("%29")
                              : std::string(1, c);
    EXPECT_EQ(opener->opened,
              (std::vector<std::string>{"https://viruviredaro.app/help", "https://viruviredaro.app/privacy",
                                        "https://viruviredaro.app/terms",
                                        "mailto:support@viruviredaro.app?subject=" + encoded}));
    EXPECT_EQ(owner.total(), 0);
}

TEST(TarvikSettingsScreen, VersionsFallBackWhenTheInformationKeysAreMissingOrNotText)
{
    // Each key falls back by itself, the version to 1.0 and the build to 1. A number or a boolean
    // counts as absent: 2 and true give 1.0 (1), while the text 2.3 alone gives 2.3 (1).
    const struct {
        TarvikSettingsScreen::BundleInfo info;
        std::string version;
    } cases[] = {
        {std::nullopt, "1.0 (1)"},
        {json::Value::object(), "1.0 (1)"},
        {json::Value{{"CFBundleShortVersionString", 2}, {"CFBundleVersion", true}}, "1.0 (1)"},
        {json::Value{{"CFBundleShortVersionString", "2.3"}}, "2.3 (1)"},
        {json::Value{{"CFBundleShortVersionString", "2.3"}, {"CFBundleVersion", "8"}}, "2.3 (8)"},
    };
    for (const auto& each : cases)
        EXPECT_EQ(TarvikSettingsScreen::bundleVersionWithBuild(each.info), each.version);
    EXPECT_EQ(TarvikSettingsScreen::bundleVersionWithBuild(), "0.1 (1)") << "this build's own";
}

TEST(TarvikAppearance, RawValuesSchemesAndJson)
{
    // Raw names are matched with their case, so Dark gives no value. An unknown name yields an
    // empty optional here, but throws when it is decoded from JSON. The system case has no colour
    // scheme of its own.
    EXPECT_FALSE(TarvikAppearanceCases::fromRawValue("Dark"));
    EXPECT_EQ(TarvikAppearanceCases::fromRawValue("light"), TarvikAppearance::light);
    EXPECT_EQ(TarvikAppearanceCases::colorScheme(TarvikAppearance::dark), views::ColorScheme::dark);
    EXPECT_FALSE(TarvikAppearanceCases::colorScheme(TarvikAppearance::system));
    EXPECT_EQ(json::decode<TarvikAppearance>(json::parse("\"system\"")), TarvikAppearance::system);
    EXPECT_EQ(json::dump(json::encode(TarvikAppearance::dark)), "\"dark\"");
    EXPECT_THROW(json::decode<TarvikAppearance>(json::parse("\"sepia\"")), json::DecodeError);
}

TEST(TarvikSettingsScreen, RendersLightAndDark)
{
    SettingsOwner owner;
    for (const auto colorScheme : {views::ColorScheme::light, views::ColorScheme::dark}) {
        TestHost host(View(owner.screen()), {390, 844},
                      views::EnvironmentValues().with<views::ColorSchemeKey>(colorScheme));
        const std::string name = colorScheme == views::ColorScheme::dark ? "dark" : "light";
        writeRender(host, "settings-top-" + name);
        // A distance of 2000 is more than twice the host's height, and advancing lets the
        // scrolling settle before the second image is written.
        host.scroll({195, 500}, 0, 2000);
        host.advance(1);
        writeRender(host, "settings-bottom-" + name);
    }
}

} // namespace tarvik::testing
