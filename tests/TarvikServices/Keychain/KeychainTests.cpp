/*
 * Checks the keychain wrapper against an in-memory store: writing, replacing and removing secrets,
 * reading bytes that are not text, and moving old values out of the user defaults. The wrapper's
 * store is shared static state, so the fixture swaps in its own before each test and replaces it
 * afterwards.
 */
#include "TarvikServices/Keychain/Keychain.hpp"

#include "Support/TarvikHome.hpp"
#include "TarvikPlatform/MemorySecretStore.hpp"
#include "TarvikPlatform/UserDefaults.hpp"

#include <gtest/gtest.h>

class KeychainTest : public ::testing::Test {
protected:
    // The fixture keeps its own pointer to the store, so tests can read or plant raw entries
    // behind the wrapper's back.
    void SetUp() override { TarvikKeychain::useStore(secrets); }
    // Leaves a fresh, empty store behind, so no secret leaks into later tests.
    void TearDown() override { TarvikKeychain::useStore(std::make_shared<tarvik::MemorySecretStore>()); }

    std::shared_ptr<tarvik::MemorySecretStore> secrets = std::make_shared<tarvik::MemorySecretStore>();
};

TEST_F(KeychainTest, WritesReplaceAndEmptyWritesRemove)
{
    EXPECT_EQ(TarvikKeychain::get("connector.github"), std::nullopt);
    // Removing an account that was never set must do no harm.
    TarvikKeychain::remove("connector.github");

    // The value comes first and the account second; both are strings, so swapped arguments would
    // still compile.
    TarvikKeychain::set("first", "connector.github");
    TarvikKeychain::set("ghp_second — naïve", "connector.github");
    EXPECT_EQ(TarvikKeychain::get("connector.github"), "ghp_second — naïve");
    EXPECT_EQ(secrets->get(TarvikKeychain::service, "connector.github"), "ghp_second — naïve");
    EXPECT_EQ(TarvikKeychain::value("connector.github").get(), "ghp_second — naïve");

    TarvikKeychain::set(std::string(), "connector.github");
    EXPECT_EQ(TarvikKeychain::get("connector.github"), std::nullopt);
    // Stored again so that the nullopt write has something to remove.
    TarvikKeychain::set("again", "connector.github");
    TarvikKeychain::set(std::nullopt, "connector.github");
    EXPECT_EQ(TarvikKeychain::get("connector.github"), std::nullopt);
}

TEST_F(KeychainTest, BytesThatAreNotUtf8ReadAsNothing)
{
    // Written straight to the store; the byte 0xff never occurs in valid UTF-8.
    secrets->set(TarvikKeychain::service, "agent.openai", "\xff\xfe key");
    EXPECT_EQ(TarvikKeychain::get("agent.openai"), std::nullopt);
}

TEST_F(KeychainTest, MovingFromDefaultsKeepsAnExistingSecret)
{
    tarvik::testing::TarvikHome home;
    auto defaults = tarvik::UserDefaults::standard();

    // An empty default is not migrated, and its key stays where it was.
    defaults->setString("legacy.empty", "");
    TarvikKeychain::migrateFromDefaults("legacy.empty", "agent.xai");
    EXPECT_TRUE(defaults->contains("legacy.empty"));
    EXPECT_EQ(TarvikKeychain::get("agent.xai"), std::nullopt);

    defaults->setString("legacy.key", "from-defaults");
    TarvikKeychain::migrateFromDefaults("legacy.key", "agent.kimi");
    EXPECT_EQ(TarvikKeychain::get("agent.kimi"), "from-defaults");
    EXPECT_FALSE(defaults->contains("legacy.key"));

    // The secret already stored wins, yet the old default is still deleted, so its value is gone
    // afterwards.
    TarvikKeychain::set("kept", "agent.anthropic");
    defaults->setString("legacy.other", "ignored");
    TarvikKeychain::migrateFromDefaults("legacy.other", "agent.anthropic");
    EXPECT_EQ(TarvikKeychain::get("agent.anthropic"), "kept");
    EXPECT_FALSE(defaults->contains("legacy.other"));
}
