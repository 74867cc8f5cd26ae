/*
 * Builds the ground that the window tests stand on: a new model for each test, and view hosts laid
 * over a raw pointer to it. SetUp gives the model pointers to the fixture's own queue and clock,
 * and TearDown drops the model while both are still alive. A host made with environment() sends
 * folder choices to a scripted answer, which a test sets beforehand and checks afterwards through
 * the recorded options.
 */
#pragma once

#include "TarvikMacApp/ClassicWindow/MacWindow.hpp"
#include "TarvikMacApp/Library/MacEnvironment.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikPlatform/CurlHttpClient.hpp"
#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace classic_testing {

// A scratch central model with its own queue and a clock that stands still, and the classic
// window over it with a scripted open panel that answers `panelAnswer`.
class ClassicFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        model = TarvikMacModel::scratch({&queue, std::make_shared<tarvik::http::CurlHttpClient>(), &clock,
                                         TarvikMacChatRun::Connection::standard()});
    }
    void TearDown() override { model.reset(); }

    // The closure keeps the fixture's pointer and reads panelAnswer when the panel is asked, so a
    // test may change the answer after building its host.
    tarvik::views::EnvironmentValues environment()
    {
        return tarvik::views::EnvironmentValues{}.with<tarvik::views::OpenPanelKey>(
            [this](const tarvik::views::OpenPanelOptions& options) {
                asked.push_back(options);
                return panelAnswer;
            });
    }

    std::unique_ptr<tarvik::views::TestHost> window(tarvik::views::Size size = {1240, 800})
    {
        return std::make_unique<tarvik::views::TestHost>(tarvik::views::View(TarvikMacWindow{model.get()}), size,
                                                         environment());
    }

    // A folder and chats with fixed ids, put straight into the library.
    TarvikMacFolder folder(const std::string& name, std::vector<TarvikMacChat> chats = {}, bool expanded = true)
    {
        TarvikMacFolder made;
        made.id = tarvik::Uuid::random();
        made.name = name;
        made.chats = std::move(chats);
        made.isExpanded = expanded;
        return made;
    }
    static TarvikMacChat chat(const std::string& title, TarvikRunLocation run = TarvikRunLocation::thisMac(),
                              std::optional<std::string> repoPath = std::nullopt)
    {
        TarvikMacChat made;
        made.id = tarvik::Uuid::random();
        made.title = title;
        made.run = std::move(run);
        made.repoPath = std::move(repoPath);
        return made;
    }

    // The queue and the clock are declared before the model, so they outlive it even when the
    // members are destroyed without TearDown.
    tarvik::MainQueue queue;
    tarvik::ManualClock clock{tarvik::Date{5000}};
    std::unique_ptr<TarvikMacModel> model;
    // Nullopt, the starting value, plays a panel that was cancelled.
    std::optional<std::vector<std::string>> panelAnswer;
    // Holds one entry for each time the panel was asked, in order.
    std::vector<tarvik::views::OpenPanelOptions> asked;
};

} // namespace classic_testing
