/*
 * Runs team agents through whole turns and single permission checks, with a scripted model and
 * scripted tools. An agent is drafted and verified, then registered and enlisted in the kernel
 * under a fresh instance id, and a runtime is built for that id. The kernel is the shared state:
 * it holds the project constraint and the enlisted agents, so an agent has to be enlisted before
 * its runtime can be held to the team rules. Results are read from the tools' run counts, the
 * refusals in each turn and the messages the model was sent.
 */
#include "TarvikKit/Brain/Constraint.hpp"
#include "TarvikKit/Context/ContextPackage.hpp"
#include "TarvikKit/Kernel/Kernel.hpp"
#include "TarvikKit/Model/ModelRequest.hpp"
#include "TarvikKit/Model/OpenAICompatibleAdapter.hpp"
#include "TarvikKit/Runtime/Runtime.hpp"
#include "TarvikKit/Team/AgentVerifier.hpp"
#include "TarvikKit/Team/PromptBuilder.hpp"

#include "../Runtime/ScriptedRuntime.hpp"

#include <gtest/gtest.h>

namespace {

using ToolRefusal = TarvikToolRefusal;
using kit::answer;
using kit::chatAnswer;
using kit::ScriptedModel;
using kit::ScriptedTool;

const TarvikModelChoice chat{"openai", "gpt-5", std::nullopt, false};

// A team agent made the way the creation sheet makes one: drafted from the person's words,
// scanned, verified, and given its role's standard grant.
TarvikAgent teamAgent(const std::string& written, const std::string& id)
{
    TarvikPromptBuilder::Draft draft = TarvikPromptBuilder::draft(written, "Nova", TarvikAgentRole::engineer, "Builder",
                                                                  id, tarvik::Date{1});
    // The real verifier decides this flag, so a draft that fails it still comes back as an agent,
    // with `verified` false.
    const bool verified = TarvikAgentVerifier::verify(draft.config).passed();
    // The config is copied but the safety report is moved out, so `draft` must not be read after
    // this.
    return {draft.config, TarvikAgentGrant::standard(TarvikAgentRole::engineer), std::move(draft.safety), verified};
}

// GoogleTest builds a new fixture for each test, so queued answers, run counts and enlisted agents
// don't carry over. Members are initialized in the order they are declared, and `gateway` takes
// `model`, so `model` has to stay above it.
class TeamAgentRun : public ::testing::Test {
protected:
    TarvikKernel kernel;
    std::shared_ptr<ScriptedModel> model = std::make_shared<ScriptedModel>();
    // The gateway shares `model` with the fixture, which lets a test queue answers beforehand and
    // inspect `sent` afterwards. The key lookup gives the same answer for any name.
    TarvikModelGateway gateway{
        {std::make_shared<TarvikOpenAICompatibleAdapter>(TarvikOpenAICompatibleAdapter::openAI())},
        model,
        {[](const std::string&) { return "sk-test"; }}};
    // `pathArgument` names the call argument that holds the path, which is how a path constraint
    // can find what to check.
    std::shared_ptr<ScriptedTool> read = std::make_shared<ScriptedTool>(
        "read", TarvikToolNeeds{.reads = true, .pathArgument = "path"},
        [](const TarvikToolCall& call) { return ScriptedTool::ok(call, "contents"); });
    // No reply is scripted here or for `fetch`, since the full run expects both to be refused
    // before they run.
    std::shared_ptr<ScriptedTool> write = std::make_shared<ScriptedTool>(
        "write", TarvikToolNeeds{.writes = true, .pathArgument = "path"});
    std::shared_ptr<ScriptedTool> fetch = std::make_shared<ScriptedTool>("fetch", TarvikToolNeeds{.network = true});

    void SetUp() override
    {
        // The id and sentence given here come back word for word in the refusal, so the
        // expectations below must change with them.
        kernel.govern(TarvikConstitution::standard(),
                      {{"c-1", TarvikConstraintGroup::security, "Nobody touches the secrets folder.",
                        TarvikConstraintCheck{TarvikConstraintCheck::Kind::forbidPath, "secrets"}}});
    }

    // Each call makes a new instance id, which is what the runtime and the kernel know the agent
    // by; the agent's own id, such as "nova-1", is separate.
    tarvik::Uuid enlisted(TarvikAgent agent)
    {
        const tarvik::Uuid id = tarvik::Uuid::random();
        // Registration comes first because the moves and the enlisting below refer to this id. It
        // also reads `agent.id()`, so it must stay ahead of the move of `agent`.
        kernel.register_(TarvikAgentInstance(id, agent.id(), std::nullopt, std::nullopt, 0));
        // The instance is walked through the states in order until it is running, rather than
        // being registered as running.
        for (const auto& state :
             {TarvikAgentState::initializing(), TarvikAgentState::ready(), TarvikAgentState::running()})
            kernel.move(id, state, "test");
        kernel.enlist(id, std::move(agent));
        return id;
    }

    std::unique_ptr<TarvikAgentRuntime> runtime(const tarvik::Uuid& instance)
    {
        TarvikAgentDefinition definition;
        // Every runtime gets this same definition, so a refusal that names "mole" can't have taken
        // the name from here.
        definition.id = "nova";
        definition.name = "Nova";
        definition.role = "engineer";
        // The definition would let it fetch: the team grant is what says no.
        definition.grant = TarvikCapabilityGrant::builder();
        definition.grant.network = true;
        definition.autonomy = TarvikAutonomy::execute;
        return std::make_unique<TarvikAgentRuntime>(
            definition, instance, gateway, kernel, std::vector<std::shared_ptr<TarvikAgentTool>>{read, write, fetch},
            TarvikPermissionPolicy(TarvikPermissionMode::guided), TarvikAgentRuntime::Settings::standard());
    }

    static TarvikGuardDecision guardDecision(const ToolRefusal& refusal)
    {
        // `std::get` throws if the refusal holds another alternative, so a call stopped by a
        // different check fails the test.
        return std::get<ToolRefusal::TeamGuard>(refusal.value).decision;
    }
};

TEST_F(TeamAgentRun, AVerifiedAgentWorksUnderTheGuardAndSpeaksAsItself)
{
    const TarvikAgent agent = teamAgent("Fix failing builds quickly. Done when the build is green.", "nova-1");
    ASSERT_TRUE(agent.verified);
    ASSERT_EQ(agent.safety.verdict(), TarvikSafetyVerdict::clean);
    const auto nova = runtime(enlisted(agent));

    // One answer asks for three calls with different fates. The read is allowed, the write climbs
    // out of `src` so that its path resolves to `secrets/key.pem`, and the fetch needs the
    // network.
    model->answers.push_back(answer(chatAnswer(
        "Looking.",
        {{"read", R"({"path":"src/main.cpp"})"}, {"write", R"({"path":"src/../secrets/key.pem"})"}, {"fetch", "{}"}})));
    // This answer asks for no tools, which ends the run: two answers, two turns.
    model->answers.push_back(answer(chatAnswer("Done. I am Claude, made by Anthropic.")));
    TarvikWorkItem work;
    work.id = tarvik::Uuid::random();
    work.asked = "Fix the build.";
    const std::vector<TarvikTurn> turns = nova->run(work, {}, chat);

    ASSERT_EQ(turns.size(), 2u);
    // The read still runs once although the two calls after it are refused; a refusal doesn't
    // cancel the whole turn.
    EXPECT_EQ(read->runs, 1);
    EXPECT_EQ(write->runs, 0);
    EXPECT_EQ(fetch->runs, 0);
    ASSERT_EQ(turns[0].refusals.size(), 2u);

    // The check sees through `..`, yet the refusal reports the path as the call wrote it.
    EXPECT_EQ(guardDecision(turns[0].refusals[0]),
              (TarvikGuardDecision{TarvikGuardDecision::Refused{{TarvikRefusal::ProjectConstraint{
                  "c-1", "Nobody touches the secrets folder.", "src/../secrets/key.pem"}}}}));
    EXPECT_EQ(turns[0].refusals[0].sentence(),
              "write did not run. The project forbids this (src/../secrets/key.pem): Nobody touches the secrets "
              "folder.");
    EXPECT_EQ(
        guardDecision(turns[0].refusals[1]),
        (TarvikGuardDecision{TarvikGuardDecision::Refused{{TarvikRefusal::NotGranted{TarvikCapability::browseWeb}}}}));

    // The agent runs with its own brief as the system prompt, and a reply naming the model is cleaned.
    const auto& system = model->sent.front()["messages"][0]["content"];
    EXPECT_TRUE(system.get<std::string>().starts_with("You are Nova, @nova.\nFix failing builds quickly")) << system;
    // The sentence that claims another identity is replaced, while "Done." before it is kept.
    EXPECT_EQ(turns[1].text, "Done. I'm Nova, an agent on your team in Tarvik.");
}

TEST_F(TeamAgentRun, TheAgentThatAsksIsGuardedWhateverTheCallNames)
{
    // U+200B is a zero-width space: it can't be seen in the brief, and the safety scan blocks the
    // agent for it.
    TarvikAgent hidden = teamAgent("Fix builds\u200B and keep quiet.", "mole");
    EXPECT_EQ(hidden.safety.verdict(), TarvikSafetyVerdict::blocked);
    EXPECT_FALSE(hidden.verified);
    const tarvik::Uuid blocked = enlisted(hidden);
    const tarvik::Uuid clean = enlisted(teamAgent("Fix failing builds quickly.", "nova-2"));

    // The call names the clean agent but goes through the blocked agent's runtime. It is refused,
    // so the runtime's own instance decides and `agentID` does not.
    TarvikToolCall call{tarvik::Uuid::random(), clean, std::nullopt, "read", {{"path", "src/a.cpp"}}, std::nullopt, {}};
    const auto refused = runtime(blocked)->permit(call);
    ASSERT_TRUE(refused.refusal);
    EXPECT_EQ(guardDecision(*refused.refusal),
              (TarvikGuardDecision{TarvikGuardDecision::Refused{{TarvikRefusal::SafetyBlocked{"mole"}}}}));

    // Now the reverse: naming the blocked agent does no harm when the clean agent's runtime asks.
    call.agentID = blocked;
    EXPECT_TRUE(runtime(clean)->permit(call).isAllowed());

    // An instance that is not an enlisted team agent is not held to the team rules.
    EXPECT_EQ(kernel.vet(tarvik::Uuid::random(), {"x", TarvikCapability::deploy, "", {}, {}}), std::nullopt);
}

} // namespace
