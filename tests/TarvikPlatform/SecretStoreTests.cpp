#include "TarvikPlatform/FileSecretStore.hpp"
#include "TarvikPlatform/Folders.hpp"
#include "TarvikPlatform/MemorySecretStore.hpp"
#include "TarvikPlatform/SecretServiceStore.hpp"

#include "Support/ScopedEnvironment.hpp"
#include "Support/SilentBus.hpp"
#include "Support/TarvikHome.hpp"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using tarvik::FileSecretStore;
using tarvik::MemorySecretStore;
using tarvik::SecretStore;
using tarvik::SecretStoreError;
using tarvik::testing::ScopedEnvironment;
using tarvik::testing::SilentBus;
using tarvik::testing::TarvikHome;

namespace {

constexpr auto kService = "app.tarvik.connectors";

fs::perms groupAndOthers(const fs::path& file)
{
    return fs::status(file).permissions() & (fs::perms::group_all | fs::perms::others_all);
}

class SecretStoreContract : public ::testing::TestWithParam<const char*> {
protected:
    std::unique_ptr<SecretStore> make()
    {
        if (std::string_view(GetParam()) == "file")
            return std::make_unique<FileSecretStore>(home / "Tarvik/secrets.json");
        return std::make_unique<MemorySecretStore>();
    }

    TarvikHome home;
};

TEST_P(SecretStoreContract, StoresReplacesAndRemovesByServiceAndAccount)
{
    auto store = make();
    EXPECT_EQ(store->get(kService, "agent.anthropic"), std::nullopt);

    store->set(kService, "agent.anthropic", "sk-ant-1");
    store->set(kService, "agent.openai", "sk-2");
    store->set("other.service", "agent.anthropic", "elsewhere");
    store->set(kService, "agent.anthropic", "sk-ant-3 \xC3\xA9\n");
    EXPECT_EQ(store->get(kService, "agent.anthropic"), "sk-ant-3 \xC3\xA9\n");
    EXPECT_EQ(store->get("other.service", "agent.anthropic"), "elsewhere");
    EXPECT_TRUE(store->contains(kService, "agent.openai"));
    EXPECT_FALSE(store->contains("other.service", "agent.openai"));

    store->set(kService, "agent.anthropic", ""); // an empty value removes
    EXPECT_EQ(store->get(kService, "agent.anthropic"), std::nullopt);
    EXPECT_FALSE(store->contains(kService, "agent.anthropic"));
    store->remove(kService, "agent.openai");
    store->remove(kService, "never.stored");
    EXPECT_EQ(store->get(kService, "agent.openai"), std::nullopt);
    EXPECT_EQ(store->get("other.service", "agent.anthropic"), "elsewhere");
}

INSTANTIATE_TEST_SUITE_P(BackEnds, SecretStoreContract, ::testing::Values("memory", "file"));

TEST(FileSecretStore, FileIsTheOwnersAloneAndSharedBetweenStores)
{
    TarvikHome home;
    fs::path file = home / "Tarvik/secrets.json";
    home.write("Tarvik/secrets.json", R"({"s": {"old": "v"}})");
    fs::permissions(file, fs::perms(0644));

    FileSecretStore first(file), second(file);
    first.set("s", "a", "1");
    EXPECT_EQ(groupAndOthers(file), fs::perms::none);
    EXPECT_EQ(second.get("s", "a"), "1");
    EXPECT_EQ(second.get("s", "old"), "v");
    second.set("s", "b", "2");
    EXPECT_EQ(first.get("s", "a"), "1");
    EXPECT_EQ(first.get("s", "b"), "2");
}

TEST(FileSecretStore, UnreadableFileIsKeptAsidePrivately)
{
    TarvikHome home;
    fs::path file = home.write("Tarvik/secrets.json", R"({"s": "not an object of accounts"})");
    fs::permissions(file, fs::perms(0600));
    FileSecretStore store(file);
    EXPECT_EQ(store.get("s", "a"), std::nullopt);

    store.set("s", "a", "1");
    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
        if (entry.path().filename().string().starts_with("secrets.json.unreadable-"))
            kept.push_back(entry.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(home.read(kept.front()), R"({"s": "not an object of accounts"})");
    EXPECT_EQ(groupAndOthers(kept.front()), fs::perms::none);
    EXPECT_EQ(store.get("s", "a"), "1");
}

TEST(FileSecretStore, ErrorsNameTheAccountButNeverTheValue)
{
    TarvikHome home;
    home.write("Tarvik", "a file where the folder should be");
    FileSecretStore store(home / "Tarvik/secrets.json");
    try {
        store.set(kService, "connector.github", "ghp_SECRETVALUE");
        FAIL() << "saved under a file";
    } catch (const SecretStoreError& error) {
        std::string message = error.what();
        EXPECT_EQ(error.account, "connector.github");
        EXPECT_EQ(error.operation, "save");
        EXPECT_NE(message.find("connector.github"), std::string::npos) << message;
        EXPECT_EQ(message.find("ghp_SECRETVALUE"), std::string::npos) << message;
    }
}

TEST(SecretStore, FactoryUsesThePrivateFileWhenNoKeyringAnswers)
{
    TarvikHome home;
    ScopedEnvironment unset("TARVIK_SECRETS", std::nullopt);
    const SilentBus silent(home / "silent-bus");
    const struct {
        const char* bus;
        std::string address;
    } buses[] = {
        {"no session bus at all", "unix:path=" + (home / "no-bus").string()},
        // Without a deadline the question would hang for good.
        {"a bus that never answers", silent.address()},
    };
    for (const auto& example : buses) {
        ScopedEnvironment bus("DBUS_SESSION_BUS_ADDRESS", example.address);
        auto machine = tarvik::makeSecretStore(std::chrono::milliseconds(200));
        auto* fileStore = dynamic_cast<FileSecretStore*>(machine.store.get());
        ASSERT_NE(fileStore, nullptr) << example.bus;
        EXPECT_TRUE(machine.noKeyring) << example.bus;
        EXPECT_EQ(fileStore->file(), tarvik::folders::appFolder() / "secrets.json");
        machine.store->set(kService, "kie.api", "k");
        EXPECT_EQ(groupAndOthers(fileStore->file()), fs::perms::none);
    }
    ScopedEnvironment file("TARVIK_SECRETS", "file");
    auto machine = tarvik::makeSecretStore();
    EXPECT_NE(dynamic_cast<FileSecretStore*>(machine.store.get()), nullptr);
    EXPECT_FALSE(machine.noKeyring) << "asked for, so nothing to tell";
}

} // namespace
