/*
 * Checks where the backend's address and key come from, and how its errors describe themselves.
 * Both settings are looked up in the environment first, then fall back: the address to a local
 * default, the key to a file in the application support folder. Each test sets the environment
 * through scoped objects, so the values are read again on each call and not kept from an earlier
 * one.
 */
#include "TarvikServices/Supabase/SupabaseConfig.hpp"

#include "Support/TarvikHome.hpp"
#include "TarvikPlatform/Folders.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using tarvik::testing::ScopedEnvironment;
using tarvik::testing::TarvikHome;

TEST(SupabaseConfig, ProjectAddressComesFromTheEnvironmentOrTheLocalDefault)
{
    struct Case {
        std::optional<std::string> configured;
        std::string project;
        std::string relay;
    };
    // A trailing slash is dropped before the relay path is added, and the relay follows the
    // scheme: https gives wss, http gives ws. A value with another scheme or no valid address is
    // ignored in favour of the local default.
    const Case cases[] = {
        {std::nullopt, "http://127.0.0.1:54321", "ws://127.0.0.1:54321/functions/v1/link"},
        {"https://backend.example.org/", "https://backend.example.org", "wss://backend.example.org/functions/v1/link"},
        {"http://127.0.0.1:4000", "http://127.0.0.1:4000", "ws://127.0.0.1:4000/functions/v1/link"},
        {"ftp://files.example.org", "http://127.0.0.1:54321", "ws://127.0.0.1:54321/functions/v1/link"},
        {"not an address", "http://127.0.0.1:54321", "ws://127.0.0.1:54321/functions/v1/link"},
    };
    for (const auto& testCase : cases) {
        ScopedEnvironment address("TARVIK_BACKEND_URL", testCase.configured);
        EXPECT_EQ(TarvikSupabaseConfig::projectURL(), testCase.project) << testCase.configured.value_or("(unset)");
        EXPECT_EQ(TarvikSupabaseConfig::linkRelayURL(), testCase.relay) << testCase.configured.value_or("(unset)");
    }
}

TEST(SupabaseConfig, KeyComesFromTheEnvironmentThenTheLocalBackendsKeyFile)
{
    TarvikHome home;
    // Unsets the variable for the whole test, so a key from the developer's own shell can't decide
    // the result.
    ScopedEnvironment noKey("TARVIK_BACKEND_KEY", std::nullopt);
    EXPECT_FALSE(TarvikSupabaseConfig::isConfigured());

    auto keyFolder = tarvik::folders::applicationSupport() / "tarvik-backend";
    std::filesystem::create_directories(keyFolder);
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is read. The line break at its end must not become part of the key.
    std::ofstream(keyFolder / "publishable-key") << "sb_publishable_fromTheLocalServer\n";
    EXPECT_EQ(TarvikSupabaseConfig::anonKey(), "sb_publishable_fromTheLocalServer");

    {
        ScopedEnvironment key("TARVIK_BACKEND_KEY", "sb_publishable_configured");
        EXPECT_EQ(TarvikSupabaseConfig::anonKey(), "sb_publishable_configured");
    }
    {
        // A build placeholder that was left unexpanded counts as no key, so the lookup goes on to
        // the file.
        ScopedEnvironment unexpanded("TARVIK_BACKEND_KEY", "$(TARVIK_SUPABASE_ANON_KEY)");
        EXPECT_EQ(TarvikSupabaseConfig::anonKey(), "sb_publishable_fromTheLocalServer");
    }
}

TEST(SupabaseConfig, ErrorsDescribeThemselves)
{
    EXPECT_EQ(TarvikSupabaseError::message("Sign-in failed.").errorDescription(), "Sign-in failed.");
    // Cancelling has no description, so callers have nothing to show to the user.
    EXPECT_EQ(TarvikSupabaseError::cancelled().errorDescription(), std::nullopt);
    auto unconfigured = TarvikSupabaseError::notConfigured().errorDescription();
    ASSERT_TRUE(unconfigured.has_value());
    // Getting the key back would mean that the string table lacks the text.
    EXPECT_NE(*unconfigured, "auth.supabase.unconfigured");
}
