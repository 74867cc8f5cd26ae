#pragma once

#include "TarvikMacApp/AgentTools/AgentTools.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <variant>
#include <vector>

// The steps of the reply loop and the tool loop between their suspensions. A step runs on the main
// thread until it needs slow work; that work runs on a worker and hands a continuation back to the
// main thread, which runs only while the model still exists.
struct TarvikMacModel::ReplyLoop {
    // What one reply step carries from the `answer` that started it.
    struct Step {
        std::string input;
        std::string agent;
        tarvik::Uuid chat;
        int hop = 0;
        // The chat's turns as they were when the step was started.
        tarvik::SharedVector<TarvikLinkTurn> turns;
        std::string model;
        std::stop_source task;
        // The bubble the step's partial texts are for.
        tarvik::Uuid bubble;
    };

    // The work a reply asks for, handed from the reply step to the tool and hand-off loop.
    struct Work {
        std::optional<std::string> command;
        std::optional<TarvikMacTooling::Call> toolCall;
        std::optional<TarvikMacRouting::Handoff> handoff;
        bool handoffAllowed = false;
        std::optional<std::string> computer;
        std::optional<std::filesystem::path> folder;
        std::string agent;
        tarvik::Uuid chat;
        int hop = 0;
        // "orb" and the hired agents when the step began: whom a hand-off line may name.
        std::shared_ptr<const std::vector<std::string>> team;
        // Whether the reply was stored as a turn; a blank one that starts nothing must say why.
        bool stored = false;
    };

    using Resume = TarvikMacModel::Resume;

    // Runs `work` on a worker thread and its continuation on the main thread. The work's stop token
    // is stopped by `task` when given, and always when the model goes.
    static void onWorker(TarvikMacModel& model, std::optional<std::stop_token> task,
                         std::function<Resume(std::stop_token)> work);
    static void onMain(TarvikMacModel& model, Resume job);

    // The reply step, from the access token to the reply, one function per stretch between waits.
    static void start(TarvikMacModel& model, Step step);
    static void tokenArrived(TarvikMacModel& model, const Step& step, const std::optional<std::string>& token);
    static void decided(TarvikMacModel& model, Step step, const std::string& token,
                        const std::optional<TarvikMacRouting::Decision>& decision);
    static void callModel(TarvikMacModel& model, Step step, const std::string& token, const std::string& agent);
    static void replied(TarvikMacModel& model, const Step& step, const std::string& agent, Work work,
                        const std::variant<TarvikMacReply, std::string>& outcome);
    // Adds a piece of streamed text at offset `at` of the reply's text to the bubble it was
    // produced for. Only the lines a hand-off or command may still take off are read again.
    static void showPartial(TarvikMacModel& model, const tarvik::Uuid& chat, const tarvik::Uuid& bubble,
                            const std::vector<std::string>& team, std::string_view piece, std::size_t at);

    // The tool and hand-off loop: what comes after a reply.
    static void carryOut(TarvikMacModel& model, const Work& work);
    static void runTool(TarvikMacModel& model, const TarvikMacTooling::Call& call, const Work& work);
    // Says why a reply that stored nothing started no work, and takes its bubble down.
    static void nothingToRun(TarvikMacModel& model, const Work& work);

    // A command for this computer on its way through the verdict, the person's consent and the run.
    struct HereCommand {
        std::string command;
        std::filesystem::path folder;
        std::string agent;
        tarvik::Uuid chat;
        int hop = 0;
        std::stop_source task;
        std::optional<tarvik::Uuid> bubble;
    };
    static void judged(TarvikMacModel& model, const HereCommand& here, const TarvikMacHere::Verdict& verdict);
    static void declined(TarvikMacModel& model, const HereCommand& here, const std::string& reason);
    static void runAllowed(TarvikMacModel& model, const HereCommand& here, TarvikMacHere::Boundary boundary);
    // The observation for a command the person did not let run, and what the model should do next.
    static std::string notAllowed(const std::string& command, const std::string& because);

    // Records an agent-side turn with its chat made the open one for the time of recording.
    static void recordLoopTurn(TarvikMacModel& model, TarvikLinkTurn turn);
    static void recordNote(TarvikMacModel& model, const tarvik::Uuid& chat, std::string text, std::string agent,
                           std::optional<std::string> evidence = std::nullopt);
    // One usage record for a reply, saved with the library.
    static void recordUsage(TarvikMacModel& model, const TarvikMacReply& reply, const std::string& agent,
                            const std::string& modelName);
    static std::string chatTitle(const TarvikMacModel& model, const tarvik::Uuid& chat);
    // The latest reply step as it is now; a stopped one when none is running.
    static std::stop_source currentTask(const TarvikMacModel& model);
    // Takes the bubble down when it is still the one given.
    static void takeDown(TarvikMacModel& model, const std::optional<tarvik::Uuid>& bubble);
    static std::optional<tarvik::Uuid> bubble(const TarvikMacModel& model);
    // The access token for tool calls, asked on the worker that makes them; workers end before the
    // sign-in object does.
    static tarvik::backendFunction::AccessToken tokenSource(TarvikOrbAuth& auth, std::stop_token stop);
    // "orb" followed by the hired agents: who may receive a hand-off.
    static std::vector<std::string> handoffTeam(const TarvikMacModel& model);
};
