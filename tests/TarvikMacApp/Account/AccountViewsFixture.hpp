#pragma once

#include "Support/TarvikHome.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikPlatform/CurlHttpClient.hpp"
#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikPlatform/MemorySecretStore.hpp"
#include "TarvikUI/Connectors/Keychain.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace tarvik::testing {

// Counts the changes of the central model's library that reach its observers.
struct LibraryChanges {
    TarvikMacModel* model = nullptr;
    std::shared_ptr<int> count;

    views::View body() const
    {
        (void)model->library.get();
        ++*count;
        return views::EmptyView();
    }
};

// A scratch central model in a temporary home, with an in-memory keychain and a clock the test
// sets, for the account menu and the profile and usage sheets.
class AccountViewsTest : public ::testing::Test {
protected:
    void SetUp() override { TarvikKeychain::useStore(std::make_shared<MemorySecretStore>()); }

    void changeSettings(const std::function<void(TarvikMacSettings&)>& change)
    {
        TarvikMacLibrary library = model->library.peek();
        change(library.settings);
        model->library = std::move(library);
    }

    // Writes the screen at scale 2 in light and dark, for a look by eye.
    static void render(const views::View& view, views::Size size, const std::string& name)
    {
        std::filesystem::create_directories("renders");
        for (const auto scheme : {views::ColorScheme::light, views::ColorScheme::dark}) {
            views::ImageHost host(view, size, 2, views::EnvironmentValues().with<views::ColorSchemeKey>(scheme));
            EXPECT_TRUE(host.writePng("renders/" + name + (scheme == views::ColorScheme::dark ? "-dark" : "-light") +
                                      "@2x.png"));
        }
    }

    TarvikHome home;
    ManualMonotonicClock monotonic;
    MainQueue queue{monotonic};
    ManualClock clock{Date::fromUnix(1'741'780'800)}; // Wednesday 12 March 2025, noon UTC
    std::unique_ptr<TarvikMacModel> model = TarvikMacModel::scratch(
        {&queue, std::make_shared<http::CurlHttpClient>(), &clock, TarvikMacChatRun::Connection::standard()});
};

} // namespace tarvik::testing
