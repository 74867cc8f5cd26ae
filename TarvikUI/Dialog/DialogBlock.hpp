#pragma once

#include "TarvikPlatform/Uuid.hpp"
#include "TarvikServices/Builder/AgentActivity.hpp"
#include "TarvikServices/Builder/AgentBuildResult.hpp"
#include "TarvikServices/Toolbox/Tool.hpp"
#include "TarvikServices/Toolbox/ToolArtifact.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// One step of a plan or a build. Its fields never change once made.
class TarvikBuildStep {
public:
    struct Done {
        // Already formatted for display.
        std::string duration;
    };
    struct Failed {
        std::string reason;
    };
    struct Running {};
    struct Pending {};
    using State = std::variant<Done, Failed, Running, Pending>;

    TarvikBuildStep(tarvik::Uuid id, std::string title, State state)
        : m_id(id), m_title(std::move(title)), m_state(std::move(state))
    {}

    const tarvik::Uuid& id() const { return m_id; }
    const std::string& title() const { return m_title; }
    const State& state() const { return m_state; }

private:
    tarvik::Uuid m_id;
    std::string m_title;
    State m_state;
};

// One block of a project conversation, in the order the owner wants it read. Every case leads with
// the block's identity: the screen keys its rows, its feedback and every callback by it, so a block
// rebuilt under the same identity keeps its row's state. Blocks are only identified, never compared.
struct TarvikDialogBlock {
    struct UserText {
        tarvik::Uuid id;
        std::string text;
    };
    struct AgentText {
        tarvik::Uuid id;
        std::string text;
    };
    // Markdown.
    struct AgentNote {
        tarvik::Uuid id;
        std::string text;
    };
    struct AgentThought {
        tarvik::Uuid id;
        std::string text;
        // Absent while the agent is still thinking.
        std::optional<std::int64_t> seconds = std::nullopt;
        std::optional<TarvikAgentActivity> activity = std::nullopt;
    };
    struct AgentPlan {
        tarvik::Uuid id;
        std::vector<TarvikBuildStep> steps;
        bool collapsed = false;
    };
    struct AgentWorkPlan {
        tarvik::Uuid id;
        std::vector<std::string> todos;
        bool confirmed = false;
    };
    struct AgentQuestions {
        tarvik::Uuid id;
        std::vector<TarvikAgentQuestion> questions;
        // Question id to the index of the option chosen, for the questions already answered.
        std::map<tarvik::Uuid, std::int64_t> answered{};
    };
    struct AgentMade {
        tarvik::Uuid id;
        std::string title;
        bool focused = false;
    };
    struct BuildSteps {
        tarvik::Uuid id;
        std::vector<TarvikBuildStep> steps;
        bool collapsed = false;
        std::optional<std::string> summary = std::nullopt;
    };
    struct PreviewCard {
        tarvik::Uuid id;
        std::string label;
        bool showsActions = false;
    };
    struct AgentOutputActions {
        tarvik::Uuid id;
    };
    struct Code {
        tarvik::Uuid id;
        std::string text;
    };
    struct Error {
        tarvik::Uuid id;
        std::string text;
    };
    struct ToolRunning {
        tarvik::Uuid id;
        TarvikTool tool;
        bool done = false;
        std::optional<std::string> summary = std::nullopt;
    };
    // `id` is the block's own identity, not the artifact's.
    struct ToolArtifact {
        tarvik::Uuid id;
        TarvikToolArtifact artifact;
    };

    using Case =
        std::variant<UserText, AgentText, AgentNote, AgentThought, AgentPlan, AgentWorkPlan, AgentQuestions, AgentMade,
                     BuildSteps, PreviewCard, AgentOutputActions, Code, Error, ToolRunning, ToolArtifact>;

    Case value;

    template <typename Kind>
    requires std::is_constructible_v<Case, Kind&&> TarvikDialogBlock(Kind&& kind) : value(std::forward<Kind>(kind)) {}

    const tarvik::Uuid& id() const
    {
        return std::visit([](const auto& kind) -> const tarvik::Uuid& { return kind.id; }, value);
    }
    template <typename Kind>
    const Kind* as() const
    {
        return std::get_if<Kind>(&value);
    }
};

// The whole conversation as one shared value: changing one block makes a new list, but a screen
// handed the list never copies the blocks' payloads.
using TarvikDialogBlocks = std::shared_ptr<const std::vector<TarvikDialogBlock>>;

// What the person does with an agent's reply.
enum class TarvikAgentMessageAction { copy, share, like, dislike, regenerate };
