#pragma once

#include "TarvikKit/Model/ToolSchema.hpp"
#include "TarvikPlatform/Json.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Tools on the way to a model and back: what is offered, and the command one tool call carries.
// Nothing here fails: input of an unexpected form is passed over unchanged.
namespace TarvikMacTooling {

// A tool offered to the model; `arguments` is the JSON Schema object of its arguments.
struct Tool {
    std::string name;
    std::string purpose;
    tarvik::json::Value arguments;

    // As the request writer declares it.
    TarvikToolSchema schema() const;

    friend bool operator==(const Tool&, const Tool&) = default;
};

// One tool call read back from an answer; `arguments` is the JSON text as the model wrote it.
struct Call {
    std::string name;
    std::string arguments;

    // The shell command the arguments carry, untrimmed, or nothing when there is none.
    std::optional<std::string> command() const;

    friend bool operator==(const Call&, const Call&) = default;
};

// Runs a command on the cloud computer reserved for the conversation.
const Tool& runCommand();
// Runs a command on this machine, in the one folder the person chose.
Tool runCommandHere(std::string_view folder);

} // namespace TarvikMacTooling
