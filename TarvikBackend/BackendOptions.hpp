#pragma once

#include "TarvikBackend/Computer/ComputerSettings.hpp"
#include "TarvikBackend/Tables.hpp"
#include "TarvikPlatform/RequestLimits.hpp"
#include "TarvikPlatform/Time.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tarvik::backend {

// Where each provider's interface lives; tests point them at loopback.
struct ProviderEndpoints {
    std::string anthropic = "https://api.anthropic.com/v1/messages";
    std::string openAIChat = "https://api.openai.com/v1/chat/completions";
    std::string openAIResponses = "https://api.openai.com/v1/responses";
    // Gemini's own interface; the model and the operation follow as "/models/<model>:<operation>".
    std::string gemini = "https://generativelanguage.googleapis.com/v1beta";
    std::string geminiChat = "https://generativelanguage.googleapis.com/v1beta/openai/chat/completions";
    std::string xaiResponses = "https://api.x.ai/v1/responses";
    std::string xaiChat = "https://api.x.ai/v1/chat/completions";
    std::string moonshotChat = "https://api.moonshot.ai/v1/chat/completions";
};

// The provider keys the server holds, from its environment.
struct ProviderKeys {
    std::optional<std::string> anthropic;
    std::optional<std::string> openAI;
    std::optional<std::string> gemini;
    std::optional<std::string> xai;
    std::optional<std::string> moonshot;
    // A chat-completions address of the person's own model server, and its optional key.
    std::optional<std::string> compatibleURL;
    std::optional<std::string> compatibleKey;

    bool any() const { return anthropic || openAI || gemini || xai || moonshot || compatibleURL; }
};

// An OAuth 2.0 client of an account provider; without a client id and secret the provider is not
// offered.
struct OAuthProvider {
    std::string displayName;
    std::string authorizeURL;
    std::string tokenURL;
    std::optional<std::string> clientID = std::nullopt;
    std::optional<std::string> clientSecret = std::nullopt;

    bool isConfigured() const { return clientID && clientSecret; }
};

// The account providers a person can connect, by the name the sign-in asks for.
struct OAuthProviders {
    OAuthProvider google{"Google", "https://accounts.google.com/o/oauth2/v2/auth",
                         "https://oauth2.googleapis.com/token"};
    OAuthProvider azure{"Microsoft", "https://login.microsoftonline.com/common/oauth2/v2.0/authorize",
                        "https://login.microsoftonline.com/common/oauth2/v2.0/token"};
};

struct MailSettings {
    // "smtp://host:port" or "smtps://…"; without it codes are printed to the console.
    std::optional<std::string> smtpURL;
    std::string from = "tarvik-backend@localhost";
    std::optional<std::string> user;
    std::optional<std::string> password;
};

// What the device link's relay lets its clients hold. It takes no key, so each limit is per client
// address or for the relay as a whole.
struct LinkLimits {
    std::size_t rooms = 1024;
    // Large enough for the biggest frame as Base64 text.
    std::size_t messageBytes = 12 * 1024 * 1024;
    // What may wait for one side that does not read before it is cut off.
    std::size_t queuedBytes = 16 * 1024 * 1024;
    // Every byte the relay holds, read or waiting to be written; past it a side that starts a new
    // message waits, and one in the middle of a message is closed.
    std::size_t heldBytes = 64 * 1024 * 1024;
    // A write a side has not taken in this long cuts it off.
    std::chrono::seconds writeTimeout{30};
    // Sides one client address holds at once, and the joins it may make in a minute.
    std::size_t sidesPerClient = 8;
    std::size_t joinsPerMinute = 30;
    // A guest the host has spoken to but not yet sent a sealed frame this long after has failed
    // its exchange, and gives its place to the next guest.
    std::chrono::seconds exchangeTime{15};
};

struct BackendOptions {
    std::string host = "127.0.0.1";
    // 0 picks a free port.
    std::uint16_t port = 54321;
    std::filesystem::path dataFolder;
    // Answer builds from the recordings in this folder instead of calling providers.
    std::optional<std::filesystem::path> replayFolder;
    // Folders of more keyed recordings beside those of `replayFolder` (a shape's folder in each,
    // holding only `<keyword>.sse`): recordings of tests, keyed by words too common to ship.
    std::vector<std::filesystem::path> moreReplayFolders;
    // The pause between two replayed events.
    std::chrono::milliseconds replayPace{40};
    ProviderKeys keys;
    ProviderEndpoints endpoints;
    // A search service answering GET <address>?q=<query> with [{"url", "title", "age"}].
    std::optional<std::string> searchURL;
    MailSettings mail;
    OAuthProviders accounts;
    // Lets the web function fetch from loopback; for tests only, never on by default.
    bool allowLoopbackFetch = false;
    // Loopback origins ("http://127.0.0.1:<port>") the web function may read, every other loopback
    // address still refused; for tests only, empty by default.
    std::vector<std::string> loopbackOriginsRead;
    ComputerSettings computer;
    LinkLimits link;
    // What the wallet of a new account starts with.
    std::int64_t startingCredits = 50;
    // What redeeming another person's invitation code adds to the redeemer's wallet.
    std::int64_t inviteCredits = 0;
    // How many apps one client address may share in an hour.
    std::size_t sharedAppInsertsPerHour = 120;
    // The pages of the tables' answers, and what shares, accounts and clients may write.
    TableLimits tables;

    int threads = 4;
    std::size_t maxBodyBytes = http::maxRequestBodyBytes;
    // The build function takes what a provider takes in one request: a long task, its files and
    // the turns before it.
    std::size_t maxBuildBodyBytes = std::size_t(32) << 20;
    std::size_t maxHeaderBytes = 16 << 10;
    std::chrono::milliseconds readTimeout{15'000};
    // The bytes of every answer written but not yet taken by its client, all connections together;
    // past it an answer is refused with 503 until clients take theirs or are cut off.
    std::size_t answerBytesInFlight = std::size_t(64) << 20;
    // A client that has not taken an answer, or a piece of a streamed one, within this time is cut
    // off, so one that never reads holds nothing for long.
    std::chrono::seconds writeTimeout{60};
    std::chrono::seconds accessTokenLifetime{3600};

    const Clock* clock = &SystemClock::shared();
    // Receives what the server says on its own console (the listening address, e-mail codes).
    std::function<void(const std::string& line)> console;

    // Keys, search and mail settings from the environment; the data folder under the XDG data folder.
    static BackendOptions fromEnvironment();
};

// Applies command-line arguments to `options`; a sentence naming the problem when they do not read.
std::variant<BackendOptions, std::string> parseArguments(const std::vector<std::string>& arguments,
                                                         BackendOptions options);

} // namespace tarvik::backend
