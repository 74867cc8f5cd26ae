#pragma once

#include "Support/TarvikHome.hpp"
#include "TarvikMacApp/Agents/OrbCopy.hpp"
#include "TarvikMacApp/Library/MacLibraryStore.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikPlatform/CurlHttpClient.hpp"
#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikPlatform/MemorySecretStore.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// A central model over a private home folder, with its own main queue and a clock that stands
// still, so that every file it writes lands in the test's folder.
class MacModelTest : public ::testing::Test {
protected:
    // Secrets of its own: the GitHub token is one item for the whole machine.
    void SetUp() override { TarvikKeychain::useStore(std::make_shared<tarvik::MemorySecretStore>()); }
    void TearDown() override { TarvikOrbCopy::extra().clear(); }

    TarvikMacModel::Services services()
    {
        return {&queue, std::make_shared<tarvik::http::CurlHttpClient>(), &clock,
                TarvikMacChatRun::Connection::standard()};
    }

    // The application's model: the shared library file, the guest stores, and the kept sign-in
    // and its library taken up (on a worker, handed back through the queue).
    std::unique_ptr<TarvikMacModel> makeModel()
    {
        auto model = std::make_unique<TarvikMacModel>(TarvikMacLibraryStore::url(), std::nullopt, services());
        while (model->restoring.peek() && queue.waitAndDrain(std::chrono::seconds(60)) > 0) {}
        EXPECT_FALSE(model->restoring.peek());
        return model;
    }

    static void signIn(TarvikMacModel& model, const std::string& email)
    {
        model.auth.setStage(TarvikOrbAuth::Stage::signedIn(email));
    }

    // Adopts the signed-in account, and waits for its library to open when another one is open.
    void adopt(TarvikMacModel& model)
    {
        model.adoptAccount();
        while (model.switchingLibrary.peek() && queue.waitAndDrain(std::chrono::seconds(60)) > 0) {}
        EXPECT_FALSE(model.switchingLibrary.peek());
    }

    tarvik::testing::TarvikHome home;
    tarvik::MainQueue queue;
    tarvik::ManualClock clock{tarvik::Date{5000}};
};
