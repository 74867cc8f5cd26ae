/*
 * Drives the Figma import sheet as a person would: type a key, load the frames, tap one and
 * receive it through the callback. Loading finishes through work posted to the host, so each step
 * waits for its text before the next one starts. The second sheet shares only the stored key and
 * recent files with the first.
 */
#include "TarvikUI/Connectors/FigmaImportSheet.hpp"

#include "ServiceFixture.hpp"
#include "Support/TarvikHome.hpp"
#include "TarvikUI/Connectors/FigmaConnector.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

namespace {

using tarvik::views::TestHost;
using tarvik::views::text;
using tarvik::views::View;

class FigmaImportSheetTest : public tarvik::testing::ServiceFixture {
protected:
    FigmaImportSheetTest() : ServiceFixture(TarvikConnectorKind::figma) {}

    static void waitFor(TestHost& host, const std::string& shown)
    {
        // Stops as soon as the text appears and gives up after 50 rounds. The assertion then
        // leaves only this helper, so the calling test carries on.
        for (int attempt = 0; attempt < 50 && !host.contains(text(shown)); ++attempt)
            host.waitForPosted();
        ASSERT_TRUE(host.contains(text(shown))) << shown;
    }

    tarvik::testing::TarvikHome home;
    std::vector<TarvikConnectorItem> picked;
    // Declared last so that it is destroyed first, while the list its callback writes to still
    // exists.
    TestHost host{
        View(TarvikFigmaImportSheet{[this](const TarvikConnectorItem& item) { picked.push_back(item); }, [] {}}),
        {390, 760}};
};

TEST_F(FigmaImportSheetTest, LoadsTheFramesOfALinkAndHandsBackThePickedOne)
{
    EXPECT_FALSE(host.find(text("Load frames")).isEnabled());
    // A bare key of 18 characters, long enough to be accepted without a link.
    host.find(tarvik::views::kind("TextField")).type("AbC123xyzAbC123xyz");
    host.find(text("Load frames")).tap();
    waitFor(host, "This service is not connected. Connect it in Connectors first.");
    EXPECT_TRUE(server.requests().empty());

    storeKey("figd_token");
    server.reply(
        "/v1/files/AbC123xyzAbC123xyz",
        json(
            R"({"name":"Landing","document":{"name":"Document","type":"DOCUMENT","children":[{"name":"Cover","type":"CANVAS","children":[
                      {"name":"Hero","type":"FRAME"},{"name":"Footer","type":"FRAME"}]}]}})"));
    host.find(text("Load frames")).tap();
    waitFor(host, "2 frames");
    tarvik::testing::writeRender(host, "figma-import-sheet");
    host.find(text("Footer")).tap();
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0].id, "AbC123xyzAbC123xyz:Footer");
    EXPECT_EQ(TarvikFigmaConnector::recentFiles().front().key, "AbC123xyzAbC123xyz");

    // A recent file reloads through its design address.
    TestHost again(View(TarvikFigmaImportSheet{}), {390, 760});
    again.find(text("Landing")).tap();
    waitFor(again, "2 frames");
    // The first 28 characters are the 10 of "/v1/files/" and the 18 of the key, which leaves the
    // query out of the comparison.
    EXPECT_EQ(server.requests().back().target.substr(0, 28), "/v1/files/AbC123xyzAbC123xyz");
}

} // namespace
