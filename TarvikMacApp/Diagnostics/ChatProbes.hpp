#pragma once

#include "TarvikKit/Usage/UsageLedger.hpp"
#include "TarvikMacApp/Pipeline/MacReply.hpp"
#include "TarvikMacApp/Pipeline/Routing.hpp"
#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikPlatform/WorkHandoff.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TarvikMacModel;
struct TarvikLinkTurn;

// The probes of the chat side: "-askprobe", "-routeprobe", "-handoffprobe", "-toolprobe", "-runprobe"
// and "-wiredump". Each runs on the main thread, does its waiting on workers or on the timer,
// prints its report on standard output and ends the process through `end`.
namespace TarvikMacChatProbes {

// What the chat probes work with, kept by their owner for as long as they may run.
struct Context {
    // The application's central model: its sign-in and its settings' model.
    TarvikMacModel& model;
    // Where "-askprobe" keeps its throw-away model while it asks; its owner keeps it to the end.
    std::unique_ptr<TarvikMacModel>& scratch;
    tarvik::WorkHandoff& work;
    // Re-armed while "-askprobe" waits for its reply.
    tarvik::MainQueue::Timer& wait;
    std::function<void(int status)> end;
};

// How long "-askprobe" waits for its reply: once a second, at most `askWaits` times.
struct AskPatience {
    std::chrono::milliseconds every{1000};
    int waits = 600;

    // Ten minutes, or the number of one-second waits TARVIK_ASKPROBE_WAITS names (1 to 600), so
    // that a run under test need not wait that long for a reply that never comes.
    static AskPatience standard();
};

void askProbe(const Context& context, const std::string& text, const std::optional<std::string>& model,
              const std::optional<std::string>& agent, AskPatience patience = AskPatience::standard());
void routeProbe(const Context& context, const std::string& task, const std::vector<std::string>& team);
void handoffProbe(const Context& context, const std::string& agent, const std::string& question,
                  const std::vector<std::string>& team);
void toolProbe(const Context& context, const std::string& model);
void runProbe(const Context& context, const std::string& text, const std::optional<std::string>& model);
void wireDump(const Context& context, const std::string& model, bool whole);

// The conversation of one question from the person, kept out of any library.
std::vector<TarvikLinkTurn> oneTurn(const std::string& question);
// "orb" first, then the team as given.
std::vector<std::string> roster(const std::vector<std::string>& team);
// The roster without `agent`, in order.
std::vector<std::string> colleagues(const std::vector<std::string>& roster, const std::string& agent);

// The report's lines, each probe's after its reply.
std::vector<std::string> askLines(const std::string& lastTurn, const TarvikUsageLedger& ledger);
std::vector<std::string> routeLines(const std::optional<TarvikMacRouting::Decision>& decision);
std::vector<std::string> handoffLines(const std::string& reply, const std::vector<std::string>& roster);
std::vector<std::string> toolLines(const TarvikMacReply& reply);
std::vector<std::string> runLines(std::int64_t chunks, const TarvikMacReply& reply);

} // namespace TarvikMacChatProbes
