/*
 * Checks the cloud computer panel by drawing it over a scratch model and reading back the texts,
 * buttons and switch it shows. A test sets the model's fields or the chooser's next answer, builds
 * a host with panel(), taps, and then looks at three places: the drawn views, the model's workHere
 * value and the folder TarvikMacHere reports. The chooser records the options of every request, so
 * a test can also tell when the panel asked for a folder and when it did not. Folders are real
 * ones inside a temporary directory, because the panel's answer depends on what exists on disk.
 */
#include "Support/ScopedEnvironment.hpp"
#include "Support/TarvikHome.hpp"
#include "Support/TempFolder.hpp"
#include "TarvikMacApp/Model/ComputerTesting.hpp"
#include "TarvikMacApp/OrbWindow/OrbComputerPanel.hpp"
#include "TarvikPlatform/MemorySecretStore.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace tarvik::views;
using tarvik::testing::writeRender;
using State = TarvikComputerSession::State;

namespace {

// No state means no session at all, which the panel shows as "Off"; that differs from an ended
// session, which still has its id.
std::optional<TarvikComputerSession> computerPanelSession(std::optional<State> state, bool screen = false)
{
    if (!state)
        return std::nullopt;
    return TarvikComputerSession{"sbx-7f3a9c2e", *state, tarvik::Date{},
                                 screen ? std::optional<std::string>("http://127.0.0.1:6080/vnc") : std::nullopt};
}

} // namespace

// The panel over a scratch central model, with a folder chooser that answers as the test says.
class OrbComputerPanelTest : public ::testing::Test {
protected:
    TestHost panel()
    {
        // The answer is read from `chosen` at the moment of the tap, not when the host is built,
        // so a test can change it between taps on one host. The closure holds `this`, so a host
        // must not outlive the fixture.
        const OpenPanelKey::Value chooser = [this](const OpenPanelOptions& options) {
            asked.push_back(options);
            return chosen;
        };
        return TestHost(View(TarvikOrbComputerPanel(*harness.model)), {280, 420},
                        EnvironmentValues{}.with<OpenPanelKey>(chooser));
    }

    void render(TestHost& host, const std::string& name) { writeRender(host, "computer-panel-" + name); }

    TarvikMacModel& model() { return *harness.model; }

    tarvik::testing::TarvikHome home;
    tarvik::testing::TempFolder work;
    tarvik::ManualClock clock;
    // Built from `clock`, so it has to stay declared after it.
    ComputerModelHarness harness{clock};
    // Grows by one for each time the chooser opens and is not cleared within a test, so its size
    // counts all requests so far.
    std::vector<OpenPanelOptions> asked;
    // Empty stands for a person cancelling the chooser, which is also how each test starts.
    std::optional<std::vector<std::string>> chosen;
};

TEST_F(OrbComputerPanelTest, EachSessionStateHasItsWordDescriptionAndButtons)
{
    const struct {
        const char* name;
        std::optional<State> state;
        bool screen;
        const char* badge;
        std::vector<std::string> buttons;
        bool spinner;
    } cases[] = {
        {"off", std::nullopt, false, "Off", {"Start"}, false},
        {"starting", State::creating(), false, "Starting…", {}, true},
        {"running", State::running(), false, "Running", {"Open screen", "Pause", "Stop"}, false},
        {"running-screen", State::running(), true, "Running", {"Open again", "Pause", "Stop"}, false},
        {"paused", State::paused(), false, "Paused", {"Resume", "Stop"}, false},
        {"ended", State::ended("idle"), false, "Ended", {"Start"}, false},
    };
    // Every title the panel can show in these cases. Each case checks the whole list, so a button
    // it does not name must be absent: "paused" wants Resume and Stop and fails if Pause shows
    // too. A title missing from this list would go unchecked.
    const std::vector<std::string> everyButton{"Start", "Open screen", "Open again", "Pause", "Resume", "Stop"};
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        // Set before the host is built, so each case is judged on a fresh panel and not on a
        // change from the previous state.
        model().computer = computerPanelSession(entry.state, entry.screen);
        auto host = panel();
        EXPECT_TRUE(host.contains(text("Cloud Computer")));
        EXPECT_TRUE(host.contains(text(entry.badge)));
        EXPECT_EQ(host.contains(text("sbx-7f3a9c2e")), entry.state.has_value());
        EXPECT_EQ(host.contains(textContaining("Starting one costs credits")), !entry.state.has_value());
        EXPECT_EQ(host.contains(text("Running. Agents can run commands on it and see its screen.")),
                  entry.state.has_value());
        for (const auto& title : everyButton) {
            const bool shown = std::find(entry.buttons.begin(), entry.buttons.end(), title) != entry.buttons.end();
            EXPECT_EQ(host.contains(text(title)), shown) << title;
        }
        EXPECT_EQ(host.contains(kind("ProgressView")), entry.spinner);
        render(host, entry.name);
    }
}

TEST_F(OrbComputerPanelTest, WhileBusyOnlyTheComputerButtonsAreOff)
{
    model().computer = computerPanelSession(State::running());
    model().computerBusy = true;
    model().computerError = "The machine did not answer in time.";
    auto host = panel();
    for (const char* title : {"Open screen", "Pause", "Stop"})
        EXPECT_FALSE(host.find(text(title)).isEnabled()) << title;
    EXPECT_TRUE(host.find(label("Work on this computer")).isEnabled());
    EXPECT_TRUE(host.find(text("Choose…")).isEnabled());
    EXPECT_TRUE(host.contains(text("The machine did not answer in time.")));
    render(host, "busy");

    // The same host is kept here, which shows that the buttons come back on after a redraw without
    // building the panel again.
    model().computerBusy = false;
    host.frame();
    EXPECT_TRUE(host.find(text("Pause")).isEnabled());
}

TEST_F(OrbComputerPanelTest, TheSwitchNeedsAFolderAndTheChooserNeverFlipsIt)
{
    auto host = panel();
    EXPECT_TRUE(host.contains(text("No folder chosen")));
    EXPECT_TRUE(host.contains(textContaining("Your files and your logins")));

    // `chosen` is still empty, so this tap opens the chooser and gets a cancel.
    host.find(label("Work on this computer")).tap();
    ASSERT_EQ(asked.size(), 1u) << "switching on without a folder asks for one";
    EXPECT_FALSE(asked[0].canChooseFiles);
    EXPECT_TRUE(asked[0].canChooseDirectories);
    EXPECT_FALSE(asked[0].allowsMultipleSelection);
    EXPECT_EQ(asked[0].prompt, "Use this folder");
    EXPECT_EQ(asked[0].message, "Agents may work in this folder and nowhere else.");
    EXPECT_EQ(asked[0].directory, std::nullopt);
    EXPECT_FALSE(model().workHere.peek()) << "a cancelled chooser leaves the switch off";
    EXPECT_EQ(TarvikMacHere::folder(), std::nullopt);

    // The name is far wider than the 280 point panel, so it would wrap if the row allowed it.
    const auto project = work / "a-project-folder-with-a-rather-long-name-that-will-not-fit-on-its-row";
    std::filesystem::create_directories(project);
    chosen = std::vector<std::string>{project.string()};
    host.find(label("Work on this computer")).tap();
    EXPECT_TRUE(model().workHere.peek());
    EXPECT_EQ(TarvikMacHere::folder(), project);
    EXPECT_TRUE(host.contains(textContaining("Agents run commands here instead")));
    EXPECT_TRUE(host.contains(text("Change")));
    const auto name = host.find(text(project.filename().string())).frame();
    const auto change = host.find(text("Change")).frame();
    // A second line would push the bottom of the name below the bottom of the button beside it;
    // the 1 allows for rounding and small differences in text height.
    EXPECT_LE(name.y + name.height, change.y + change.height + 1) << "the long name stays on one line";
    render(host, "work-here");

    host.find(label("Work on this computer")).tap();
    EXPECT_FALSE(model().workHere.peek());
    EXPECT_EQ(TarvikMacHere::folder(), project) << "switching off keeps the folder";
    host.find(label("Work on this computer")).tap();
    EXPECT_TRUE(model().workHere.peek());
    // The two requests are the cancelled one and the one that returned `project`; switching off
    // and on again added none.
    EXPECT_EQ(asked.size(), 2u) << "with a folder chosen the switch asks nothing";

    // Cancelling a change must leave both the folder and the switch as they were.
    chosen = std::nullopt;
    host.find(text("Change")).tap();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[2].directory, project.string()) << "the chooser starts in the current folder";
    EXPECT_EQ(TarvikMacHere::folder(), project);
    EXPECT_TRUE(model().workHere.peek());

    const auto other = work / "other";
    std::filesystem::create_directories(other);
    chosen = std::vector<std::string>{other.string()};
    host.find(text("Change")).tap();
    EXPECT_TRUE(host.contains(text("other"))) << "a new folder shows at once";

    // Deleting the folder changes no value in the model, so a new panel is built to look at the
    // disk again. The switch was left on, which is why the text says so while no folder is shown.
    std::filesystem::remove_all(other);
    auto later = panel();
    EXPECT_TRUE(later.contains(textContaining("Switched on, but there is no folder to work in")));
    EXPECT_TRUE(later.contains(text("No folder chosen")));
    EXPECT_TRUE(later.contains(text("Choose…")));
    render(later, "folder-gone");
}

TEST_F(OrbComputerPanelTest, SaysSoWhenNoBoundaryIsInPlace)
{
    const std::string sentence = "No boundary is in place on this computer (bubblewrap cannot run here), so every "
                                 "command asks you first and runs with your full rights.";
    {
        // With only the scratch folder on the search path bubblewrap cannot be found, so the
        // sentence must show on any machine. The path is put back at the end of this block, before
        // the real check below.
        tarvik::testing::ScopedEnvironment path("PATH", work.path().string());
        EXPECT_TRUE(panel().contains(text(sentence)));
    }
    // The opposite case needs a machine where bubblewrap works. The skip comes after the first
    // half, so that half is checked everywhere.
    if (!TarvikMacHere::boundaryAvailable())
        GTEST_SKIP() << "bubblewrap cannot run here";
    EXPECT_FALSE(panel().contains(text(sentence)));
}

TEST_F(OrbComputerPanelTest, TheHomeFolderCannotBeChosen)
{
    const auto personHome = work / "person";
    std::filesystem::create_directories(personHome / "project");
    // Must be in place before any folder is picked, since the refusal depends on where the home
    // folder is.
    tarvik::testing::ScopedEnvironment homeVariable("HOME", personHome.string());
    auto host = panel();
    // Both the home folder itself and the folder that contains it are refused, as either would
    // open the whole home to agents. The switch stays off after a refusal, so the next tap asks
    // again on the same host.
    for (const auto& folder : {personHome, work.path()}) {
        chosen = std::vector<std::string>{folder.string()};
        host.find(label("Work on this computer")).tap();
        EXPECT_FALSE(model().workHere.peek()) << folder;
        EXPECT_EQ(TarvikMacHere::folder(), std::nullopt);
    }
    // A folder below the home is accepted, so the rule is not a ban on everything under it.
    chosen = std::vector<std::string>{(personHome / "project").string()};
    host.find(label("Work on this computer")).tap();
    EXPECT_TRUE(model().workHere.peek());
    EXPECT_EQ(TarvikMacHere::folder(), personHome / "project");
}
