/*
 * Describes a shell-command tool to the model in two variants, one for the cloud machine and one
 * for the person's own, and reads the command back out of a call. Both variants share one name and
 * one argument schema, so Call::command reads either, and the name in a call does not tell which
 * machine was meant. That has to be known from the tool that was offered.
 */
#include "TarvikMacApp/Pipeline/Tooling.hpp"

#include "TarvikKit/Model/WireJson.hpp"
#include "TarvikPlatform/Text.hpp"

namespace TarvikMacTooling {

namespace {

using tarvik::json::Value;
using tarvik::wire::stringMember;

// Gives an object schema with a single required string, "command". The key under "properties", the
// entry in "required" and the key read in Call::command must stay the same word.
Value toolingCommandSchema()
{
    Value command = Value::object();
    command["type"] = "string";
    command["description"] = "The shell command to run, as one line.";
    Value properties = Value::object();
    properties["command"] = std::move(command);
    Value schema = Value::object();
    schema["type"] = "object";
    schema["properties"] = std::move(properties);
    schema["required"] = Value::array({"command"});
    return schema;
}

} // namespace

const Tool& runCommand()
{
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid.
    static const Tool tool{
        "run_command",
        "Run a shell command on the Cloud Computer — a real Linux machine reserved for this conversation, separate "
        "from the person's own computer. Use it when running something is the honest way to answer: checking what "
        "is installed, trying code you wrote, reading a file you made. The command and everything it prints are "
        "shown to the person, so there is no need to repeat the output back to them.",
        toolingCommandSchema()};
    return tool;
}

Tool runCommandHere(std::string_view folder)
{
    // The folder is written into the text as given, so each folder yields its own description and
    // the tool is returned by value, not shared like the cloud one.
    std::string purpose = "Run a shell command on this computer, the person's own, in their folder ";
    purpose += folder;
    purpose += ", which is the only folder you may work in. This is ";
    purpose += "their real computer, not a sandbox: their tools are installed and the accounts they use are already "
               "signed in, so command line tools like vercel, gh or git will act as them without any signing in.";
    purpose += " Work as if you were sitting at their desk — check before you change, and prefer the command that "
               "shows you something over the one that assumes.";
    purpose += " Deleting, anything needing administrator rights, and anything outside the folder will stop and ask "
               "them first, so expect that and say why you need it.";
    purpose += " The command and everything it prints are shown to them, so there is no need to repeat the output "
               "back.\n\n";
    purpose += "Two things go wrong here if you are not told them. First, use the tools that are installed: plain "
               "`vercel`, `gh`, `git` — and not `npx vercel` or similar, because npx fetches a fresh copy that is "
               "signed in to nothing and will ask them to log in. Second, never write out what a command printed "
               "yourself: run it and wait for the real output. Inventing a plausible result is the one failure "
               "nobody can see from the outside.";
    // The name is taken from the cloud tool, which keeps the two equal if it is ever renamed.
    return Tool{runCommand().name, std::move(purpose), toolingCommandSchema()};
}

TarvikToolSchema Tool::schema() const
{
    return {name, purpose, tarvik::json::dump(arguments)};
}

std::optional<std::string> Call::command() const
{
    // The model wrote this text, so it may not parse as a JSON object; that counts as no command.
    const std::optional<Value> object = tarvik::wire::parseObject(arguments);
    if (!object)
        return std::nullopt;
    const std::string* command = stringMember(*object, "command");
    // Trimming serves the emptiness test only: a command of blanks gives nothing, while " ls "
    // comes back with its blanks.
    if (!command || tarvik::text::trimmingWhitespaceAndNewlines(*command).empty())
        return std::nullopt;
    // Returns a copy, since the pointer refers into the parsed object, which ends with this
    // function.
    return *command;
}

} // namespace TarvikMacTooling
