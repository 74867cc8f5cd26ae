#pragma once

#include "TarvikKit/Agent/AgentDefinition.hpp"
#include "TarvikKit/Model/ModelGateway.hpp"
#include "TarvikKit/Model/ModelMessage.hpp"
#include "TarvikKit/Model/ToolSchema.hpp"
#include "TarvikKit/Runtime/AgentTool.hpp"
#include "TarvikKit/Runtime/PermissionPolicy.hpp"
#include "TarvikKit/Runtime/ToolRefusal.hpp"
#include "TarvikKit/Runtime/Turn.hpp"
#include "TarvikKit/Trust/Instruction.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

class TarvikKernel;
class TarvikModelFailure;
struct TarvikContextPackage;
struct TarvikModelChoice;
struct TarvikWorkItem;

// Runs one agent on one work item: asks the model, vets and runs the tool calls of each answer,
// and hands the results back, until an answer without tool calls, a failed model call or the turn
// limit. Operations are serialised; `allow` may come from another thread while a run waits.
class TarvikAgentRuntime {
public:
    struct Settings {
        std::int64_t maxCallsPerTurn; // must not be negative
        std::int64_t maxTurns;        // model calls over the runtime's life
        std::int64_t maxOutputTokens;
        std::int64_t contextWindow; // for sizing the context package; the loop does not read it

        static Settings standard() { return {12, 24, 8192, 200000}; }
    };

    // The answer of `permit`: the tool to run, or why not.
    struct Permit {
        std::shared_ptr<TarvikAgentTool> tool; // set when allowed
        std::optional<TarvikToolRefusal> refusal;
        bool isAllowed() const { return tool != nullptr; }
    };

    // Tool names must be distinct. The kernel and the clock must outlive the runtime.
    TarvikAgentRuntime(TarvikAgentDefinition definition, tarvik::Uuid instanceID, TarvikModelGateway gateway,
                       TarvikKernel& kernel, const std::vector<std::shared_ptr<TarvikAgentTool>>& tools,
                       TarvikPermissionPolicy permissions, Settings settings,
                       const tarvik::Clock& clock = tarvik::SystemClock::shared());

    const TarvikAgentDefinition& definition() const { return m_definition; }
    const tarvik::Uuid& instanceID() const { return m_instanceID; }
    const Settings& settings() const { return m_settings; }
    TarvikPermissionPolicy permissions() const;
    std::vector<TarvikModelMessage> transcript() const;
    std::int64_t turnsTaken() const;

    // Never throws: a failed model call ends the run as a turn, a kernel move, or both. A stop
    // request reaches the model call and the tools, which then fail.
    std::vector<TarvikTurn> run(const TarvikWorkItem& work, const TarvikContextPackage& context,
                                const TarvikModelChoice& model, std::stop_token stop = {});

    // The schemas of the tools the grant covers, sorted by name.
    std::vector<TarvikToolSchema> offeredTools() const;
    Permit permit(const TarvikToolCall& call);
    // Never throws: a tool that throws gives a `failed` result.
    TarvikToolResult execute(TarvikAgentTool& tool, const TarvikToolCall& call, std::stop_token stop = {});
    // With `always`, the request's kind becomes a standing permission for later calls.
    void allow(const TarvikFileRequest& request, bool always);

    std::string identityText() const;
    std::vector<TarvikInstruction> instructions(const TarvikContextPackage& context) const;
    static std::string opening(const TarvikWorkItem& work, const TarvikContextPackage& context);
    // A model call's arguments as strings: strings as they are, numbers in decimal, other values
    // as compact JSON; nothing for anything but a JSON object, so that such a call never runs.
    static std::optional<std::map<std::string, std::string>> arguments(std::string_view argumentsJSON);
    static std::string sentence(const TarvikModelFailure& failure);
    // Looks at the text only: absolute, home-relative and ".."-climbing paths are outside.
    static bool isInsideProject(std::string_view path);

private:
    // The runtime guard's answer for a team agent's call, asked as this runtime's own instance
    // whatever agent the call names; none when the call may go on.
    std::optional<TarvikToolRefusal> guarded(const TarvikToolCall& call, const TarvikToolNeeds& needs) const;

    struct Entry {
        std::shared_ptr<TarvikAgentTool> tool;
        TarvikToolNeeds needs;
    };

    const TarvikAgentDefinition m_definition;
    const tarvik::Uuid m_instanceID;
    const TarvikModelGateway m_gateway;
    TarvikKernel& m_kernel;
    std::map<std::string, Entry> m_tools;
    std::map<std::string, TarvikToolSchema> m_schemas;
    const Settings m_settings;
    const tarvik::Clock& m_clock;

    mutable std::mutex m_mutex;
    TarvikPermissionPolicy m_permissions;
    std::vector<TarvikModelMessage> m_transcript;
    std::int64_t m_turnsTaken = 0;
};
