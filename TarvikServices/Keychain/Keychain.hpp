#pragma once

#include "TarvikPlatform/SecretStore.hpp"

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The one place the application keeps text secrets (connector keys and tokens, sign-in refresh
// tokens, the person's own provider keys), one item per account name under one service. A missing,
// refused or undecodable item reads as nothing, so callers treat "nothing" as "not set"; a write
// says whether it was kept, and a refused one is kept nowhere else.
class TarvikKeychain {
public:
    static constexpr std::string_view service = "app.tarvik.connectors";

    // Starts finding out on a worker, once, where this machine keeps secrets (the keyring, or the
    // private file when no keyring answers within `answerWithin`), so that start-up goes on
    // meanwhile; the operations wait for that answer.
    static void prepare(std::chrono::milliseconds answerWithin = tarvik::secretServiceAnswerWithin);
    // Whether secrets go to the private file because no keyring answered. Waits for that answer:
    // ask it on a worker.
    static bool noKeyring();

    static std::optional<std::string> get(std::string_view account);
    // Whether the account has an item, found without reading its value; false when the store refused.
    static bool holds(std::string_view account);
    // An absent or empty value removes the account's item instead. False when the store refused.
    static bool set(const std::optional<std::string>& value, std::string_view account);
    static void remove(std::string_view account);
    // `get` on a worker, so the caller's thread never waits for the keyring.
    static std::future<std::optional<std::string>> value(std::string account);
    // Moves a text from the standard user defaults; a text already in the keychain wins.
    static void migrateFromDefaults(std::string_view key, std::string_view account);

    // `text` with every secret this process has read from or kept in the keychain taken out by
    // its value, whatever its form: what a service or a tool echoes back reaches neither a model
    // nor the screen with the person's key in it.
    static std::string withoutStoredSecrets(std::string text);

    // The store behind every operation; by default the machine's secret store, made on first use.
    // Tests put an in-memory store here so the person's keyring is never touched.
    static void useStore(std::shared_ptr<tarvik::SecretStore> store);
    // That store itself, for a caller that must know whether a secret was kept.
    static std::shared_ptr<tarvik::SecretStore> store();
};
