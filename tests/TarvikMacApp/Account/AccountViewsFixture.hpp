#pragma once

#include "HostedSupport/HostedClientFixture.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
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

// A scratch central model over the local backend, with an in-memory keychain, for the account
// menu and the profile and usage sheets. The clock stands at noon UTC on Sunday 14 December 2025,
// so every day the tests name is the same day in any time zone within eleven hours of UTC.
class AccountViewsTest : public HostedClientFixture {
protected:
    static constexpr double day = 86400;

    void SetUp() override;

    void changeSettings(const std::function<void(TarvikMacSettings&)>& change);
    // A metered run `daysAgo` days before now; `reported` says whether it had a token count.
    void recordRun(double daysAgo, bool reported);
    // Sets Ada's wallet row, and her credit ledger to one row per (days ago, change) pair.
    void seedWallet(std::int64_t credits, const std::vector<std::pair<double, std::int64_t>>& entries);
    // Reads the wallet as Ada, or with a token the backend refuses, and waits for the answer.
    void refreshWallet(bool refused = false);

    // Writes the screen at scale 2 in light and dark, for a look by eye.
    static void render(const views::View& view, views::Size size, const std::string& name);

    ManualMonotonicClock monotonic;
    MainQueue queue{monotonic};
    SignedIn ada;
    std::unique_ptr<TarvikMacModel> model;
};

} // namespace tarvik::testing
