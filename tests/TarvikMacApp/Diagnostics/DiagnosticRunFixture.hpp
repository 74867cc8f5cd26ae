#pragma once

#include "HostedSupport/HostedClientFixture.hpp"
#include "Support/TempFolder.hpp"
#include "TarvikMacApp/AccountStore/OrbAuth.hpp"
#include "TarvikPlatform/FileSecretStore.hpp"
#include "TarvikPlatform/Folders.hpp"
#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikPlatform/Process.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <stop_token>
#include <string>
#include <vector>

namespace tarvik::testing {

// The built application run with a diagnostic flag against the real backend on loopback, its
// data in the test's TARVIK_HOME and its secrets in the file there.
class DiagnosticRunTest : public HostedClientFixture {
protected:
    void SetUp() override
    {
        configureBackend = [this](backend::BackendOptions& options) {
            forwardModelsTo(provider, options);
            if (moreBackendOptions)
                moreBackendOptions(options);
        };
        HostedClientFixture::SetUp();
        std::filesystem::create_directories(runtime.path());
        std::filesystem::permissions(runtime.path(), std::filesystem::perms::owner_all);
    }

    // Signs `email` in through the application's sign-in object, with the code the server printed,
    // keeping the sign-in where the built application finds it.
    void signInAsTheApplicationDoes(const std::string& email)
    {
        const auto memory = TarvikKeychain::store();
        TarvikKeychain::useStore(std::make_shared<FileSecretStore>(folders::appFolder() / "secrets.json"));
        {
            MainQueue queue;
            TarvikOrbAuth auth(queue, session);
            const auto settle = [&] {
                for (int round = 0; round < 300 && auth.stage().kind == TarvikOrbAuth::Stage::Kind::working; ++round)
                    queue.waitAndDrain(std::chrono::milliseconds(200));
            };
            auth.sendCode(email);
            settle();
            auth.verify(codeFor(email));
            settle();
            ASSERT_EQ(auth.stage(), TarvikOrbAuth::Stage::signedIn(email));
            ASSERT_TRUE(auth.awaitKeychainWrites(std::chrono::seconds(60)));
            queue.drain();
        }
        TarvikKeychain::useStore(memory);
    }

    // `stop` interrupts the run as Ctrl+C would (SIGTERM).
    Process::Result run(std::vector<std::string> arguments, const std::string& backend = {},
                        std::stop_token stop = {}) const
    {
        arguments.insert(arguments.begin(), TARVIK_VIRUVIREDARO);
        Process::Options options;
        options.arguments = std::move(arguments);
        options.environment = {{"QT_QPA_PLATFORM", "offscreen"},
                               {"TARVIK_HOME", home.path().string()},
                               {"TARVIK_SECRETS", "file"},
                               {"TARVIK_BACKEND_URL", backend.empty() ? server->url() : backend},
                               {"TARVIK_BACKEND_KEY", server->publishableKey()},
                               {"XDG_RUNTIME_DIR", runtime.path().string()},
                               {"PATH", "/usr/bin:/bin"}};
        for (const auto& [name, value] : environment)
            options.environment[name] = value;
        if (const char* leaks = std::getenv("LSAN_OPTIONS"))
            options.environment["LSAN_OPTIONS"] = leaks;
        options.separateErrorOutput = true;
        options.timeout = std::chrono::seconds(120);
        return Process::run(options, stop);
    }

    // One build of `model` answered by the provider, as the application sends it.
    void build(const SignedIn& who, const std::string& model)
    {
        const json::Value envelope{
            {"model", model},
            {"stream", false},
            {"body", {{"model", model}, {"max_tokens", 64}, {"messages", {{{"role", "user"}, {"content", "hi"}}}}}}};
        const auto answer = call("POST", "/functions/v1/build", json::dump(envelope), who.access,
                                 {{"content-type", "application/json"}});
        ASSERT_EQ(answer.status, 200) << answer.body;
    }

    LoopbackServer provider;
    TempFolder runtime;
    // Set before SetUp: more of the backend's options (the shipped recordings, a fake's address).
    std::function<void(backend::BackendOptions&)> moreBackendOptions;
    // More variables of the application's environment (a service's root, a fake on PATH).
    std::map<std::string, std::string> environment;
};

} // namespace tarvik::testing
