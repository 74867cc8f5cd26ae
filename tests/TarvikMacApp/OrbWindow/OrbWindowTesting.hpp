#pragma once

#include "ChosenFiles.hpp"
#include "HostedSupport/HostedClientFixture.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/OrbWindow/OrbWindow.hpp"
#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikViews/TestHost.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tarvik::testing {

// The window's view state held by the test, so a test can set and read it while the window shows.
struct OrbWindowFields {
    using Screen = TarvikOrbWindow::Screen;
    using AgentSheet = TarvikOrbWindow::AgentSheet;

    views::Tracked<std::string> draft;
    views::Tracked<bool> composing{false};
    views::Tracked<Screen> screen{Screen::chat()};
    views::Tracked<std::optional<std::string>> selectedAgent{std::optional<std::string>("orb")};
    views::Tracked<std::vector<std::string>> mentioned;
    views::Tracked<bool> showsAgentPicker{false};
    views::Tracked<bool> showsComputer{false};
    views::Tracked<bool> searching{false};
    views::Tracked<std::vector<std::string>> attached;
    views::Tracked<bool> showsModels{false};
    views::Tracked<std::optional<AgentSheet>> openAgent;

    // A window over `model` whose fields are these.
    TarvikOrbWindow window(TarvikMacModel& model);
};

// Shows a window's content over the fields it was given.
struct OrbWindowShown {
    TarvikOrbWindow window;
    // Reads the focus field, so that setting it draws the window again, as setting the window's
    // own state does.
    views::View body() const
    {
        static_cast<void>(window.composing.get());
        return window.content();
    }
};

// A scratch central model on the local backend, and the window's fields.
class OrbWindowTest : public HostedClientFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    void signInDirectly(const std::string& email = "ada@example.com");
    // A host showing the window over `fields`.
    std::unique_ptr<views::TestHost> show(views::Size size = {1100, 760});
    void render(views::TestHost& host, const std::string& name);
    // Pumps the queue until the folder being opened has its brain (or its absence) in place.
    void settleFolderReading();

    ManualMonotonicClock monotonic;
    MainQueue queue{monotonic};
    std::unique_ptr<TarvikMacModel> model;
    OrbWindowFields fields;
};

} // namespace tarvik::testing
