/*
 * Checks the path of a #tag in a prompt: finding the tag being typed, offering matching
 * connectors, showing them in a picker, and turning finished tags into a block of wiring
 * instructions. Catalog entries carry a connected flag supplied by a callback, while the handoff
 * looks into the keychain itself. The central rule is that the handoff text contains placeholders
 * in place of tokens and keys.
 */
#include "TarvikUI/Connectors/PluginHash.hpp"
#include "TarvikUI/Connectors/PluginPicker.hpp"

#include "TarvikPlatform/MemorySecretStore.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <gtest/gtest.h>

namespace {

using ConnectorKind = TarvikConnectorKind;
using Active = TarvikHashQuery::Active;

// The keychain's store is shared by the whole process, so each test starts with an empty one in
// memory, and the swap afterwards keeps its secrets from reaching later tests.
class PluginHashTest : public ::testing::Test {
protected:
    void SetUp() override { TarvikKeychain::useStore(std::make_shared<tarvik::MemorySecretStore>()); }
    void TearDown() override { TarvikKeychain::useStore(std::make_shared<tarvik::MemorySecretStore>()); }
};

TEST(HashQuery, FindsTheTagBeingTypedAtTheEnd)
{
    // The number is the position of the # in bytes, not characters: in "pay —#str" four bytes
    // precede the dash and the dash takes three in UTF-8, giving 7. A # right after a letter, a
    // tag followed by a space and an opened quote are not tags being typed.
    const struct {
        std::string text;
        std::optional<Active> expected;
    } cases[] = {
        {"#", Active{0, ""}},
        {"wire it #str", Active{8, "str"}},
        {"pay (#str", Active{5, "str"}},
        {"pay —#str", Active{7, "str"}},
        {"line\u2028#gm", Active{7, "gm"}},
        {"C#", std::nullopt},
        {"#stripe ", std::nullopt},
        {"#\"Str", std::nullopt},
        {"#stripe and #res", Active{12, "res"}},
        {"no tag", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TarvikHashQuery::active(c.text), c.expected) << c.text;
}

TEST(HashQuery, CatalogFilterAndMentionsKeepTheCapabilityOrder)
{
    int asked = 0;
    const auto catalog = TarvikHashQuery::catalog([&asked](ConnectorKind kind) {
        ++asked;
        return kind == ConnectorKind::gmail;
    });
    // The callback is asked once for each of the five connectors that can be tagged.
    ASSERT_EQ(asked, 5);
    std::vector<std::string> ids;
    for (const auto& plugin : catalog)
        ids.push_back(plugin.id());
    EXPECT_EQ(ids, (std::vector<std::string>{"resend", "stripe", "supabase", "gmail", "outlook"}));
    EXPECT_TRUE(catalog[3].isConnected);
    EXPECT_EQ(catalog[3].insertToken(), "#gmail");

    // A query made only of whitespace filters nothing.
    EXPECT_EQ(TarvikHashQuery::filtered(catalog, " \n"), catalog);
    const auto byLetters = TarvikHashQuery::filtered(catalog, "S");
    EXPECT_EQ(byLetters.size(), 3u) << "resend, stripe, supabase";
    EXPECT_EQ(TarvikHashQuery::filtered(catalog, "MAIL"), (std::vector{catalog[3]}));

    // The result follows the catalog, so stripe comes before gmail although the text names them
    // the other way round. A tag outside the catalog, like #github, is ignored.
    EXPECT_EQ(TarvikHashQuery::mentioned("send with #gmail and charge with #STRIPE, read #github"),
              (std::vector{ConnectorKind::stripe, ConnectorKind::gmail}));
    // Quotes allow a tag with spaces or a display title. Google Calendar is recognisable as a name
    // but is not in the catalog, so only Resend is returned.
    EXPECT_EQ(TarvikHashQuery::mentioned("use #\"google calendar\" or #\"Resend\""),
              (std::vector{ConnectorKind::resend}));
}

TEST_F(PluginHashTest, TheHandoffNamesEachConnectorButNeverItsSecret)
{
    EXPECT_EQ(TarvikPluginHandoff::resolve("no tags here"), "no tags here");
    TarvikKeychain::set("anon-secret-1", "connector.supabase");
    TarvikKeychain::set("https://p.supabase.co", "connector.supabase.site");
    TarvikKeychain::set("gmail-token-1", "connector.gmail");
    TarvikKeychain::set("gmail-refresh-1", "connector.gmail.refresh");
    TarvikKeychain::set("", "connector.stripe");
    EXPECT_EQ(TarvikHashQuery::missingCredentials("#stripe #supabase #gmail #outlook"),
              (std::vector{ConnectorKind::stripe, ConnectorKind::outlook}));

    const std::string block = TarvikPluginHandoff::resolve("Build a shop #supabase #gmail #stripe");
    // The person's text stays unchanged at the front, tags included, and the block is appended
    // after it.
    EXPECT_TRUE(block.starts_with("Build a shop #supabase #gmail #stripe\n\n— Plugins to wire into this project —\n"));
    for (const char* secret : {"anon-secret-1", "gmail-token-1", "gmail-refresh-1"})
        EXPECT_EQ(block.find(secret), std::string::npos) << secret;
    // The project URL is written out, whereas the anon key appears only as the name of an
    // environment variable.
    EXPECT_NE(block.find("- Supabase (#supabase): CONNECTED. Project URL: https://p.supabase.co. Anon key: "
                         "${SUPABASE_ANON_KEY}. Use these as the generated app's backend."),
              std::string::npos);
    EXPECT_NE(block.find("  provider_token: ${GMAIL_PROVIDER_TOKEN}\n  refresh_token: ${GMAIL_REFRESH_TOKEN}"),
              std::string::npos);
    EXPECT_NE(block.find("- Stripe (#stripe): TAGGED BUT NOT CONNECTED."), std::string::npos);
    EXPECT_LT(block.find("Supabase (#supabase)"), block.find("Gmail (#gmail)"));

    // The refresh line depends on a stored refresh token; without one the placeholder would name a
    // variable that has no value.
    TarvikKeychain::remove("connector.gmail.refresh");
    EXPECT_EQ(TarvikPluginHandoff::resolve("#gmail").find("refresh_token"), std::string::npos);
}

TEST(PluginPicker, HighlightsTheFirstRowUntilThePointerEntersAnotherAndReportsClicks)
{
    using tarvik::views::TestHost;
    using tarvik::views::text;
    using tarvik::views::View;
    std::vector<TarvikPluginRef> picked;
    const auto catalog = TarvikHashQuery::catalog([](ConnectorKind kind) { return kind != ConnectorKind::outlook; });
    TestHost host(
        View(TarvikPluginPicker{catalog, [&picked](const TarvikPluginRef& plugin) { picked.push_back(plugin); }}),
        {360, 420});
    // Renders afresh on every call, so it sees the current hover state. The sample lies 4 units
    // from the left edge at the row's middle height, where it shows the row's background, and the
    // last argument repeats the scale set above.
    const auto rowInk = [&host](const std::string& title) {
        host.setScale(2);
        const auto image = host.render();
        const auto frame = host.find(text(title)).frame();
        return tarvik::testing::pixelAt(image, 4, frame.y + frame.height / 2, 2);
    };
    const QColor highlight = rowInk("Resend");
    EXPECT_NE(highlight, rowInk("Stripe"));
    tarvik::testing::writeRender(host, "plugin-picker");

    host.find(text("Supabase")).hover();
    // Moves the pointer outside the picker, which must not send the highlight back to the first
    // row.
    host.hover({-10, -10});
    EXPECT_EQ(rowInk("Supabase"), highlight) << "the last row entered stays highlighted";
    EXPECT_NE(rowInk("Resend"), highlight);

    host.find(text("Outlook")).tap();
    ASSERT_EQ(picked.size(), 1u);
    // A connector that is not connected can still be picked; the callback receives it with the
    // flag false.
    EXPECT_EQ(picked[0], (TarvikPluginRef{ConnectorKind::outlook, false}));
    EXPECT_TRUE(host.contains(text("Not connected")));

    TestHost empty(View(TarvikPluginPicker{{}, [](const TarvikPluginRef&) {}}), {360, 120});
    EXPECT_TRUE(empty.contains(text("No connector matches.")));
}

} // namespace
