#include "TarvikPlatform/FileSecretStore.hpp"
#include "TarvikPlatform/Folders.hpp"
#include "TarvikPlatform/MemorySecretStore.hpp"
#include "TarvikPlatform/Process.hpp"
#include "TarvikPlatform/SecretServiceStore.hpp"

#include "Support/ScopedEnvironment.hpp"
#include "Support/TarvikHome.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <sstream>

namespace fs = std::filesystem;
using tarvik::FileSecretStore;
using tarvik::MemorySecretStore;
using tarvik::SecretStore;
using tarvik::SecretStoreError;
using tarvik::testing::ScopedEnvironment;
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

    store->set(kService, "agent.anthropic", ""); // an empty value removes
    EXPECT_EQ(store->get(kService, "agent.anthropic"), std::nullopt);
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

// A session bus of its own, on which this process may take the Secret Service's name.
class PrivateSessionBus {
public:
    explicit PrivateSessionBus(const fs::path& folder)
    {
        tarvik::Process::Options options;
        options.arguments = {"dbus-daemon",     "--session",   "--fork",
                             "--print-address", "--print-pid", "--address=unix:path=" + (folder / "bus").string()};
        options.environment = {{"PATH", "/usr/bin:/bin"}};
        options.contained = false;
        const auto started = tarvik::Process::run(options);
        std::istringstream lines(started.output);
        std::getline(lines, address);
        lines >> m_pid;
    }
    ~PrivateSessionBus()
    {
        if (m_connection != nullptr) {
            g_dbus_connection_close_sync(m_connection, nullptr, nullptr);
            g_object_unref(m_connection);
        }
        if (m_pid > 0)
            ::kill(m_pid, SIGTERM);
    }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // Takes `name` on the bus; the bus library answers a ping to it from then on.
    bool own(const char* name)
    {
        const auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
        m_connection = g_dbus_connection_new_for_address_sync(address.c_str(), flags, nullptr, nullptr, nullptr);
        if (m_connection == nullptr)
            return false;
        GVariant* reply = g_dbus_connection_call_sync(
            m_connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            g_variant_new("(su)", name, 0u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        if (reply == nullptr)
            return false;
        g_variant_unref(reply);
        return true;
    }

    std::string address;

private:
    pid_t m_pid = 0;
    GDBusConnection* m_connection = nullptr;
};

TEST(SecretStore, FactoryUsesTheKeyringOnlyWhenOneAnswersAndElseThePrivateFile)
{
    TarvikHome home;
    ScopedEnvironment unset("TARVIK_SECRETS", std::nullopt);
    {
        ScopedEnvironment noBus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (home / "no-bus").string());
        auto machine = tarvik::makeSecretStore();
        auto* fileStore = dynamic_cast<FileSecretStore*>(machine.store.get());
        ASSERT_NE(fileStore, nullptr) << "no session bus at all";
        EXPECT_TRUE(machine.noKeyring);
        EXPECT_EQ(fileStore->file(), tarvik::folders::appFolder() / "secrets.json");
        machine.store->set(kService, "kie.api", "k");
        EXPECT_EQ(groupAndOthers(fileStore->file()), fs::perms::none);
    }
    PrivateSessionBus bus(home.path());
    ASSERT_FALSE(bus.address.empty()) << "dbus-daemon did not start";
    {
        ScopedEnvironment quietBus("DBUS_SESSION_BUS_ADDRESS", bus.address);
        auto machine = tarvik::makeSecretStore();
        EXPECT_NE(dynamic_cast<FileSecretStore*>(machine.store.get()), nullptr) << "a bus without a keyring";
        EXPECT_TRUE(machine.noKeyring);
        ASSERT_TRUE(bus.own("org.freedesktop.secrets"));
        machine = tarvik::makeSecretStore();
        EXPECT_NE(dynamic_cast<tarvik::SecretServiceStore*>(machine.store.get()), nullptr);
        EXPECT_FALSE(machine.noKeyring);
    }
    ScopedEnvironment file("TARVIK_SECRETS", "file");
    auto machine = tarvik::makeSecretStore();
    EXPECT_NE(dynamic_cast<FileSecretStore*>(machine.store.get()), nullptr);
    EXPECT_FALSE(machine.noKeyring) << "asked for, so nothing to tell";
}

} // namespace
