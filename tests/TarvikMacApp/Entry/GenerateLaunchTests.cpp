/*
 * Runs the built application as a child process with a -generate command line and checks its exit
 * code, its output and what it leaves in the library; a separate table checks which links may be
 * kept. The fixture's server and home folder tie the runs together: launch() points the child at
 * both through its environment, while the test writes the secrets file and reads the library back
 * from disk. The steps of the image test depend on their order, since the run without a key has to
 * come before the key is stored.
 */
#include "BackendSupport/BackendFixture.hpp"
#include "TarvikMacApp/Entry/GenerateLaunch.hpp"
#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/FileSecretStore.hpp"
#include "TarvikPlatform/Folders.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Process.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikServices/Toolbox/KieConfig.hpp"

#include <gtest/gtest.h>

namespace generateLaunchTests {

using tarvik::Process;

// The built application run without a window as from a shell, with nothing but the address of the
// local backend, which answers from its recordings: the generation service is its stand-in then.
class GenerateLaunchTest : public tarvik::testing::BackendFixture {
protected:
    // Comes before each test body because launch() dereferences the server to get its address.
    void SetUp() override { start(shippedRecordings()); }

    // Only builds the options and starts nothing, so a test can run the program several times
    // against the same home and server.
    Process::Options launch(std::vector<std::string> arguments)
    {
        Process::Options options;
        // The program's own path has to be the first argument, so {"-generate", "image", "A
        // lighthouse at dusk"} becomes four entries with "-generate" second.
        arguments.insert(arguments.begin(), TARVIK_VIRUVIREDARO);
        options.arguments = std::move(arguments);
        // Secrets are kept in a file so that a key written by the test process is found by the
        // child.
        options.environment = {{"TARVIK_HOME", home.path().string()},
                               {"TARVIK_SECRETS", "file"},
                               {"TARVIK_BACKEND_URL", server->url()},
                               {"TMPDIR", home.path().string()},
                               {"PATH", "/usr/bin:/bin"}};
        // LeakSanitizer's options are copied only when set: getenv returns null otherwise, and a
        // std::string must not be made from null.
        if (const char* leaks = std::getenv("LSAN_OPTIONS"))
            options.environment["LSAN_OPTIONS"] = leaks;
        options.timeout = std::chrono::seconds(100);
        return options;
    }

    // Reads the file anew on each call, so it sees what the last child wrote. A missing file and a
    // missing entry both give an empty array, which lets callers check the size without a special
    // case.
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
    // This has to hold before going on: the text after the listing is parsed as JSON, and substr
    // would throw if the output were shorter than the listing.
    ASSERT_TRUE(made.output.starts_with(listing)) << made.output;
    const auto artifact = tarvik::json::parse(made.output.substr(listing.size()));
    EXPECT_EQ(artifact.at("url"), link);
    EXPECT_EQ(artifact.at("kind"), "image");
    EXPECT_EQ(artifact.at("prompt"), "A lighthouse at dusk");

    const auto items = libraryItems();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items.at(0).at("tool"), "image");
    EXPECT_EQ(items.at(0).at("title"), "A lighthouse at dusk");

    // The key is stored by now, so a missing key cannot be the cause of this failure; exit code 2
    // also sets it apart from the 1 of the keyless run.
    const auto unknown = Process::run(launch({"-generate", "poem", "Roses"}));
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.output.find("There is no kind called \"poem\""), std::string::npos) << unknown.output;
}

// A generation service's answer names the links kept in the library, where a later fetch or a
// click would follow them: a cloud's metadata address or a port of this computer must not stay.
TEST(GenerateLaunchLinks, OnlyPublicHttpsLinksOrTheServicesOwnAreKept)
{
    const std::string cloud = "https://api.kie.ai";
    // Plain http and a loopback address are both refused for the cloud service, yet kept here when
    // they match the service itself. Port 4321 passes and 4322 does not, and "localhost" is
    // refused even with the right port.
    const std::string local = "http://127.0.0.1:4321/kie";
    const struct {
        std::string link;
        std::string service;
        bool kept;
    } cases[] = {
        {"https://tempfile.aiquickdraw.com/a.png", cloud, true},
        {"https://api.kie.ai/files/a.png", cloud, true},
        {"http://169.254.169.254/latest/meta-data/iam/security-credentials/", cloud, false},
        {"http://127.0.0.1:22/", cloud, false},
        {"https://127.0.0.1/a.png", cloud, false},
        {"https://10.0.0.5/a.png", cloud, false},
        {"https://[::1]/a.png", cloud, false},
        {"https://localhost/a.png", cloud, false},
        {"https://metadata.google.internal/computeMetadata/v1/", cloud, false},
        {"http://cdn.example.com/a.png", cloud, false},
        {"file:///etc/passwd", cloud, false},
        {"javascript:alert(1)", cloud, false},
        {"not a link", cloud, false},
        {"http://127.0.0.1:4321/kie/media/a.png", local, true},
        {"http://127.0.0.1:4322/kie/media/a.png", local, false},
        {"http://localhost:4321/kie/media/a.png", local, false},
    };
    for (const auto& [link, service, kept] : cases)
        EXPECT_EQ(TarvikGenerateLaunch::keepsLink(link, service), kept) << link << " from " << service;
}

} // namespace generateLaunchTests
