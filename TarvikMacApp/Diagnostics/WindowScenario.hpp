#pragma once

#include "TarvikKit/Link/LinkTurn.hpp"
#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikPlatform/WorkHandoff.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class TarvikMacModel;

// "-window": one question down the road a person's message takes in the main window, through the
// application's own model, then the conversation printed as the window shows it, with verdicts on
// empty bubbles, on how it ended and on whether the answer names its sources.
namespace TarvikMacScenario {

// What the scenario works with, kept by its owner for as long as it may run.
struct AskThrough {
    TarvikMacModel& model;
    // Where the waiting happens; its owner ends before the model.
    tarvik::WorkHandoff& work;
    // Re-armed while the scenario waits for the reply.
    tarvik::MainQueue::Timer& wait;
    // Runs once, on the main thread, when the scenario has returned.
    std::function<void()> done;
};

// Asks the "-question" of the router agent in its empty chat (after "-model" became the stored
// model), waits for the reply one second at a time, at most 300 times, and prints the report.
void askThrough(const AskThrough& run);

// Runs `then` on the main thread once the application's model has opened the library of the
// account it took up (the window adopts the account on workers after start), or after a minute.
void whenModelReady(TarvikMacModel& model, tarvik::MainQueue::Timer& wait, std::function<void()> then);

// The line that says a reply is still in flight after the wait.
std::string inFlightLine(const std::string& agent, const std::optional<std::string>& failure, const std::string& text);
// The transcript of `turns` as the window shows them (each turn's line starting with a line
// feed), the count of empty reply bubbles and whether the conversation ended with something to
// read. `turns` is not empty.
std::vector<std::string> transcriptLines(const std::vector<TarvikLinkTurn>& turns);
// Whether the last turn names its sources, given whether sources were gathered for the message
// still being answered.
std::vector<std::string> sourcesLines(const std::vector<TarvikLinkTurn>& turns, bool sourcesGathered);

} // namespace TarvikMacScenario
