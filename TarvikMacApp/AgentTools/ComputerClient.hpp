#pragma once

#include "TarvikMacApp/AgentTools/BackendFunction.hpp"
#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/Time.hpp"

#include <chrono>
#include <exception>
#include <optional>
#include <stop_token>
#include <string>

// One operation on the cloud computer; the raw name is the wire text.
#define TARVIK_ENUMERATE_COMPUTER_VERB(X)                                                                              \
    X(create) X(status) X(pause) X(resume) X(kill) X(exec) X(desktop) X(screenshot) X(input)
enum class TarvikComputerVerb { TARVIK_ENUMERATE_COMPUTER_VERB(TARVIK_ENUM_CASE) };
TARVIK_ENUM_NAMES(TarvikComputerVerb, TARVIK_ENUMERATE_COMPUTER_VERB)

// The cloud computer reserved for the person.
struct TarvikComputerSession {
    class State {
    public:
        enum class Kind { ended, creating, running, paused };

        static State ended(std::string reason) { return {Kind::ended, std::move(reason)}; }
        static State creating() { return {Kind::creating, {}}; }
        static State running() { return {Kind::running, {}}; }
        static State paused() { return {Kind::paused, {}}; }

        Kind kind() const { return m_kind; }
        // Why an ended session ended; empty for the other states.
        const std::string& reason() const { return m_reason; }
        friend bool operator==(const State&, const State&) = default;

    private:
        State(Kind kind, std::string reason) : m_kind(kind), m_reason(std::move(reason)) {}
        Kind m_kind;
        std::string m_reason;
    };

    std::optional<std::string> sandboxID;
    State state = State::creating();
    std::optional<tarvik::Date> startedAt;
    std::optional<std::string> screen;

    friend bool operator==(const TarvikComputerSession&, const TarvikComputerSession&) = default;
};

// A failed call of the computer function; its description is exactly the message.
class TarvikComputerError : public std::exception {
public:
    TarvikComputerError(int status, std::string message) : status(status), message(std::move(message)) {}
    const char* what() const noexcept override { return message.c_str(); }

    int status;
    std::string message;
};

// What one shell command printed and how it ended, on the cloud computer or on this computer.
struct TarvikComputerRun {
    std::string standardOutput;
    std::string standardError;
    int exitCode = 0;

    friend bool operator==(const TarvikComputerRun&, const TarvikComputerRun&) = default;
};

// The one client of the backend's computer function. Calls block on the network: run them on a
// worker thread with its stop token.
class TarvikComputerClient {
public:
    using AccessToken = tarvik::backendFunction::AccessToken;

    // Throws TarvikComputerError, or the platform's http::Error for a failed transfer.
    static tarvik::json::Value call(TarvikComputerVerb verb, const std::optional<std::string>& sandbox,
                                    const std::optional<tarvik::json::Value>& body, const AccessToken& token,
                                    std::stop_token stop = {});
    static TarvikComputerRun run(const std::string& command, const std::string& sandbox, const AccessToken& token,
                                 std::stop_token stop = {});

    // The screen viewer may take minutes to come up; every other verb answers quickly.
    static std::chrono::seconds timeout(TarvikComputerVerb verb);
};
