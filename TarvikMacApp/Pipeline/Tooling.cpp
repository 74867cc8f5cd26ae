#include "TarvikMacApp/Pipeline/Tooling.hpp"

#include "TarvikKit/Model/WireJson.hpp"
#include "TarvikPlatform/Text.hpp"

namespace TarvikMacTooling {

namespace {

using tarvik::json::Value;
using tarvik::wire::arrayMember;
using tarvik::wire::member;
using tarvik::wire::objectMember;
using tarvik::wire::stringMember;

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

// Calls `visit` with each object found under `key` in each element of the array `arrayKey`.
template <class Visit>
void toolingEachObjectIn(const Value& object, std::string_view arrayKey, std::string_view key, Visit&& visit)
{
    const Value* elements = arrayMember(object, arrayKey);
    if (!elements)
        return;
    for (const Value& element : *elements)
        if (const Value* inner = objectMember(element, key))
            visit(*inner);
}

} // namespace

const Tool& runCommand()
{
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
    std::string purpose = "Run a shell command on the person's own Mac, in their folder ";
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
    return Tool{runCommand().name, std::move(purpose), toolingCommandSchema()};
}

Value declaration(const Tool& tool, Kind kind)
{
    Value declared = Value::object();
    switch (kind) {
    case Kind::anthropicMessages:
        declared["name"] = tool.name;
        declared["description"] = tool.purpose;
        declared["input_schema"] = tool.arguments;
        break;
    case Kind::chatCompletions: {
        Value function = Value::object();
        function["name"] = tool.name;
        function["description"] = tool.purpose;
        function["parameters"] = tool.arguments;
        declared["type"] = "function";
        declared["function"] = std::move(function);
        break;
    }
    case Kind::openAIResponses:
        declared["type"] = "function";
        declared["name"] = tool.name;
        declared["description"] = tool.purpose;
        declared["parameters"] = tool.arguments;
        break;
    case Kind::geminiContents:
        declared["name"] = tool.name;
        declared["description"] = tool.purpose;
        declared["parameters"] = tool.arguments;
        break;
    }
    return declared;
}

void attach(const std::vector<Tool>& tools, Value& body, Kind kind)
{
    if (tools.empty() || !body.is_object())
        return;
    Value declarations = Value::array();
    for (const Tool& tool : tools)
        declarations.push_back(declaration(tool, kind));
    if (kind == Kind::geminiContents) {
        Value group = Value::object();
        group["functionDeclarations"] = std::move(declarations);
        body["tools"] = Value::array({std::move(group)});
    } else {
        body["tools"] = std::move(declarations);
    }
}

void Collector::read(const Value& event, Kind kind)
{
    switch (kind) {
    case Kind::anthropicMessages:
        if (const Value* block = objectMember(event, "content_block")) {
            const std::string* type = stringMember(*block, "type");
            const std::string* toolName = stringMember(*block, "name");
            if (type && *type == "tool_use" && toolName) {
                name = *toolName;
                arguments.clear();
            }
        }
        if (const Value* delta = objectMember(event, "delta")) {
            const std::string* type = stringMember(*delta, "type");
            const std::string* partial = stringMember(*delta, "partial_json");
            if (type && *type == "input_json_delta" && partial)
                arguments += *partial;
        }
        break;
    case Kind::chatCompletions:
        toolingEachObjectIn(event, "choices", "delta", [this](const Value& delta) {
            toolingEachObjectIn(delta, "tool_calls", "function", [this](const Value& function) {
                if (const std::string* toolName = stringMember(function, "name"); toolName && !toolName->empty())
                    name = *toolName;
                if (const std::string* piece = stringMember(function, "arguments"))
                    arguments += *piece;
            });
        });
        break;
    case Kind::openAIResponses: {
        const std::string* type = stringMember(event, "type");
        if (!type)
            break;
        if (*type == "response.output_item.added") {
            const Value* item = objectMember(event, "item");
            const std::string* itemType = item ? stringMember(*item, "type") : nullptr;
            const std::string* toolName = item ? stringMember(*item, "name") : nullptr;
            if (itemType && *itemType == "function_call" && toolName) {
                name = *toolName;
                arguments.clear();
            }
        } else if (*type == "response.function_call_arguments.delta") {
            if (const std::string* piece = stringMember(event, "delta"))
                arguments += *piece;
        } else if (*type == "response.function_call_arguments.done") {
            if (const std::string* whole = stringMember(event, "arguments"); whole && arguments.empty())
                arguments = *whole;
        }
        break;
    }
    case Kind::geminiContents:
        toolingEachObjectIn(event, "candidates", "content", [this](const Value& content) {
            toolingEachObjectIn(content, "parts", "functionCall", [this](const Value& call) {
                if (const std::string* toolName = stringMember(call, "name"))
                    name = *toolName;
                if (const Value* args = member(call, "args"))
                    arguments = tarvik::json::dump(*args);
            });
        });
        break;
    }
}

std::optional<std::string> Call::command() const
{
    const std::optional<Value> object = tarvik::wire::parseObject(arguments);
    if (!object)
        return std::nullopt;
    const std::string* command = stringMember(*object, "command");
    if (!command || tarvik::text::trimmingWhitespaceAndNewlines(*command).empty())
        return std::nullopt;
    return *command;
}

} // namespace TarvikMacTooling
