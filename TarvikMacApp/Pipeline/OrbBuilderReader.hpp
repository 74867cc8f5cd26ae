#pragma once

#include "TarvikKit/Agent/Domain.hpp"
#include "TarvikMacApp/Pipeline/ChatRun.hpp"
#include "TarvikPlatform/Json.hpp"

#include <exception>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

// Has a model write a new agent from the one-sentence brief a person typed, and reads its answer.
// Whatever the model leaves out or gets wrong is filled by keyword rules over the brief, so a usable
// agent comes back whenever the answer holds a JSON object with a name. Keeps no state.
struct TarvikOrbBuilderReader {
    // The agent as the model wrote it, gaps filled.
    struct Written {
        std::string name;
        // One lower-case word for what it is.
        std::string role;
        std::string summary;
        // Its standing brief, written as instructions to it.
        std::string mission;
        // At most five: the model's, in its order, or words of the brief when the model gave none.
        std::vector<std::string> skills;
        // Notes only for names that are in `skills`.
        std::map<std::string, std::string> skillNotes;
        TarvikDomain domain = TarvikDomain::custom;

        friend bool operator==(const Written&, const Written&) = default;
    };

    // Why no agent came back, as a full sentence for the person.
    class Refused : public std::exception {
    public:
        explicit Refused(std::string message) : message(std::move(message)) {}
        const char* what() const noexcept override { return message.c_str(); }

        std::string message;
    };

    static constexpr const char* systemText = "You write agent definitions. You answer with JSON and nothing else.";
    static constexpr const char* notADefinition =
        "The model answered with something that was not a definition. Try describing the job in a sentence or two.";
    static constexpr const char* noName = "The model did not give the agent a name. Try again.";
    static constexpr const char* signInAgain = "Sign in again — the session expired.";

    // One model call through the backend's build function. Blocking: call it on a worker thread.
    // `brief` is already trimmed. Throws Refused; a stop request ends the call with
    // tarvik::http::Error of kind cancelled.
    static Written written(std::string_view brief, const std::optional<std::string>& token, std::string_view model,
                           std::stop_token stop = {},
                           const TarvikMacChatRun::Connection& connection = TarvikMacChatRun::Connection::standard());

    // The user turn the model is given for `brief`.
    static std::string prompt(std::string_view brief);
    // Reads a model's answer; throws Refused when it holds no object or the object has no name.
    static Written read(std::string_view answer, std::string_view brief);

    // The first balanced object from the first "{" (braces inside strings, and escaped characters,
    // not counted), when it parses as a JSON object.
    static std::optional<tarvik::json::Value> json(std::string_view answer);

    // The keyword rules over a brief.
    static TarvikDomain domain(std::string_view brief);
    static std::string role(std::string_view brief, TarvikDomain domain);
    static std::vector<std::string> skills(std::string_view brief);
    // Sorted, each once.
    static std::vector<std::string> capabilities(std::string_view brief, TarvikDomain domain);
};
