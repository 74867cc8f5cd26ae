#include "OrbWindowTesting.hpp"

#include "Support/TempFolder.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikViews/FilePanels.hpp"
#include "TarvikViews/Views.hpp"

#include <gtest/gtest.h>

namespace tarvik::testing {

using views::id;
using views::label;
using views::text;
using Screen = TarvikOrbWindow::Screen;

namespace orb_system_tests {

// A project of three modules, each importing the next.
void writeShop(const TempFolder& project)
{
    project.write("src/ui/App.jsx", "import checkout from '../services/checkout';\n");
    project.write("src/services/checkout.js", "import cart from '../models/cart';\n");
    project.write("src/models/cart.js", "export default {};\n");
}

} // namespace orb_system_tests

class OrbSystemTest : public OrbWindowTest {
protected:
    // Pumps the model's queue and the window's until `query` shows, or fails after about half a
    // minute: the folder is read on a worker, which a busy machine may keep waiting.
    void awaitShown(views::TestHost& host, const views::Query& query, bool shown = true)
    {
        for (int round = 0; round < 300 && host.contains(query) != shown; ++round) {
            queue.waitAndDrain(std::chrono::milliseconds(20));
            host.waitForPosted(std::chrono::milliseconds(80));
        }
        ASSERT_EQ(host.contains(query), shown) << query.value;
    }
};

TEST_F(OrbSystemTest, OpenAProjectShowsItsSystemScreenWhichTellsFilesEditedSinceAndRebuilds)
{
    signInDirectly();
    const TempFolder project;
    orb_system_tests::writeShop(project);
    views::FilePanels::setShared(std::make_shared<ChosenFiles>(std::vector<std::string>{project.path().string()}));
    auto host = show();
    host->find(text("Open a project")).tap();
    EXPECT_EQ(fields.screen.get(), Screen::system());
    settleFolderReading();
    const std::string usesCart = TarvikL10n::s("system.edge.verb.depends") + " cart";
    awaitShown(*host, text(usesCart));
    render(*host, "system");
    // A row opens its component's sheet over the window, and the sheet's close button closes it.
    host->find(text("cart")).tap();
    host->advance(1);
    const std::string what = TarvikL10n::s("system.component.what");
    ASSERT_TRUE(host->contains(text(what)));
    host->findAll(label("Close")).back().tap();
    host->advance(1);
    EXPECT_FALSE(host->contains(text(what)));
    EXPECT_EQ(fields.screen.get(), Screen::system());

    // Edited outside while the chat shows: the next appearance judges it against the file as it is.
    host->find(label("Close")).tap();
    EXPECT_EQ(fields.screen.get(), Screen::chat());
    project.write("src/models/cart.js", "export default { items: [] };\n");
    host->find(label("Add")).tap();
    host->find(text("System")).tap();
    EXPECT_EQ(fields.screen.get(), Screen::system());
    const std::string changed = TarvikL10n::s("system.state.unverified", {"working copy"});
    awaitShown(*host, text(changed));
    EXPECT_TRUE(host->contains(text(usesCart)));

    // The staleness line builds the brain again from the files as they are now.
    host->find(id("system.staleness")).tap();
    settleFolderReading();
    awaitShown(*host, text(changed), false);
    awaitShown(*host, text(TarvikL10n::s("system.unverified.none", {"working copy"})));
}

TEST_F(OrbSystemTest, AFolderWithoutCodeShowsTheEmptyScreen)
{
    signInDirectly();
    const TempFolder project;
    project.write("README.md", "# notes only\n");
    views::FilePanels::setShared(std::make_shared<ChosenFiles>(std::vector<std::string>{project.path().string()}));
    auto host = show();
    host->find(text("Open a project")).tap();
    settleFolderReading();
    awaitShown(*host, text(TarvikL10n::s("system.empty.title")));
    host->find(label("Close")).tap();
    EXPECT_EQ(fields.screen.get(), Screen::chat());
}

} // namespace tarvik::testing
