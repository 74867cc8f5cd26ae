/*
 * Builds the window that the window tests share, over a scratch model and view state the test
 * owns. SetUp starts the hosted client first and then makes the model on its session, show() draws
 * the window over `fields`, and TearDown takes things apart in the reverse order.
 */
#include "OrbWindowTesting.hpp"

#include "TarvikViews/FilePanels.hpp"
#include "TarvikViews/PixelTesting.hpp"

namespace tarvik::testing {

// Each binding leads to a field of this struct, so what a tap changes can be read there and what a
// test sets reaches the window. The fields must outlive the window.
TarvikOrbWindow OrbWindowFields::window(TarvikMacModel& model)
{
    TarvikOrbWindow shown(model);
    shown.draft = views::Binding<std::string>(draft);
    shown.composing = views::Binding<bool>(composing);
    shown.screen = views::Binding<Screen>(screen);
    shown.selectedAgent = views::Binding<std::optional<std::string>>(selectedAgent);
    shown.mentioned = views::Binding<std::vector<std::string>>(mentioned);
    shown.showsAgentPicker = views::Binding<bool>(showsAgentPicker);
    shown.showsComputer = views::Binding<bool>(showsComputer);
    shown.searching = views::Binding<bool>(searching);
    shown.attached = views::Binding<std::vector<std::string>>(attached);
    shown.showsModels = views::Binding<bool>(showsModels);
    shown.openAgent = views::Binding<std::optional<AgentSheet>>(openAgent);
    return shown;
}

void OrbWindowTest::SetUp()
{
    HostedClientFixture::SetUp();
    // The session exists only after the base SetUp, and the replacements must be made before the
    // model is built from them.
    auto services = TarvikMacModel::Services::standard();
    services.queue = &queue;
    services.session = session;
    services.clock = &clock;
    model = TarvikMacModel::scratch(services);
}

void OrbWindowTest::TearDown()
{
    // The model goes first, while the session and clock it was given still exist.
    model.reset();
    // Drops the chooser a test may have installed, so the next test does not inherit it.
    views::FilePanels::setShared(nullptr);
    HostedClientFixture::TearDown();
}

void OrbWindowTest::signInDirectly(const std::string& email)
{
    model->auth.setStage(TarvikOrbAuth::Stage::signedIn(email));
}

std::unique_ptr<views::TestHost> OrbWindowTest::show(views::Size size)
{
    auto host = std::make_unique<views::TestHost>(views::View(OrbWindowShown{fields.window(*model)}), size);
    host->frame();
    return host;
}

void OrbWindowTest::render(views::TestHost& host, const std::string& name)
{
    writeRender(host, "orb-window-" + name);
}

void OrbWindowTest::settleFolderReading()
{
    // Gives up after 600 waits of 100 ms, about a minute, without failing; the caller's next
    // expectation has to notice.
    for (int round = 0; round < 600 && model->folderReading.peek(); ++round)
        queue.waitAndDrain(std::chrono::milliseconds(100));
}

} // namespace tarvik::testing
