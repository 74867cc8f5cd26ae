#include "BackendSupport/BackendFixture.hpp"
#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/FileSecretStore.hpp"
#include "TarvikPlatform/Folders.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Process.hpp"
#include "TarvikUI/Connectors/Keychain.hpp"
#include "TarvikUI/Toolbox/KieConfig.hpp"

#include <gtest/gtest.h>

namespace generateLaunchTests {

using tarvik::Process;

// The built application run without a window as from a shell, with nothing but the address of the
// local backend, which answers from its recordings: the generation service is its stand-in then.
class GenerateLaunchTest : public tarvik::testing::BackendFixture {
protected:
    void SetUp() override { start(shippedRecordings()); }

    Process::Options launch(std::vector<std::string> arguments)
    {
        Process::Options options;
        arguments.insert(arguments.begin(), TARVIK_VIRUVIREDARO);
        options.arguments = std::move(arguments);
        options.environment = {{"TARVIK_HOME", home.path().string()},
                               {"TARVIK_SECRETS", "file"},
                               {"TARVIK_BACKEND_URL", server->url()},
                               {"TMPDIR", home.path().string()},
                               {"PATH", "/usr/bin:/bin"}};
        if (const char* leaks = std::getenv("LSAN_OPTIONS"))
            options.environment["LSAN_OPTIONS"] = leaks;
        options.timeout = std::chrono::seconds(100);
        return options;
    }

    tarvik::json::Value libraryItems() const
    {
        const auto suite = tarvik::readFileIfPresent(tarvik::folders::userDefaults() / "ViruviRedaro.json");
        if (!suite)
            return tarvik::json::Value::array();
        return tarvik::json::parse(*suite).value("tarvik.library.items", tarvik::json::Value::array());
    }
};

TEST_F(GenerateLaunchTest, AnImageIsMadeThroughTheAgentToolPrintedAndKeptInTheLibrary)
{
    const auto keyless = Process::run(launch({"-generate", "image", "A lighthouse at dusk"}));
    EXPECT_EQ(keyless.exitCode, 1) << keyless.output;
    EXPECT_EQ(keyless.output,
              "ViruviRedaro has no Kie.ai key. A person has to add one in Settings — retrying will not help.\n");
    EXPECT_TRUE(libraryItems().empty());

    tarvik::FileSecretStore store(tarvik::folders::appFolder() / "secrets.json");
    store.set(TarvikKeychain::service, TarvikKieConfig::keychainAccount, "kie-own-key");
    const auto made = Process::run(launch({"-generate", "image", "A lighthouse at dusk", "-aspect", "16:9"}));
    ASSERT_EQ(made.exitCode, 0) << made.output;
    const std::string link = server->url() + "/kie/media/sample.png";
    const std::string listing = "Made 1 image file(s):\n- " + link + "\n";
    ASSERT_TRUE(made.output.starts_with(listing)) << made.output;
    const auto artifact = tarvik::json::parse(made.output.substr(listing.size()));
    EXPECT_EQ(artifact.at("url"), link);
    EXPECT_EQ(artifact.at("kind"), "image");
    EXPECT_EQ(artifact.at("prompt"), "A lighthouse at dusk");

    const auto items = libraryItems();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items.at(0).at("tool"), "image");
    EXPECT_EQ(items.at(0).at("title"), "A lighthouse at dusk");

    const auto unknown = Process::run(launch({"-generate", "poem", "Roses"}));
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.output.find("There is no kind called \"poem\""), std::string::npos) << unknown.output;
}

} // namespace generateLaunchTests
