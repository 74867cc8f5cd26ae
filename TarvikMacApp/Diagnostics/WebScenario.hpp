#pragma once

#include "TarvikKit/Link/LinkTurn.hpp"
#include "TarvikMacApp/AgentTools/WebClient.hpp"
#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikPlatform/WorkHandoff.hpp"

#include <exception>
#include <functional>
#include <string>
#include <vector>

class TarvikMacModel;

// "-web": the web tools agents use, end to end against the backend's web function: one search,
// one page read, three addresses it must refuse, and the router agent asked something it can only
// answer by looking it up, calling its tools until it answers.
namespace TarvikMacScenario {

// What the scenario works with, kept by its owner for as long as it may run.
struct WebRun {
    TarvikMacModel& model;
    // Where every call waits; its owner ends before the model.
    tarvik::WorkHandoff& work;
    // Re-armed while the scenario waits for the model to open the account's library.
    tarvik::MainQueue::Timer& wait;
    // Runs once, on the main thread, when the scenario has returned.
    std::function<void()> done;
};

void web(const WebRun& run);

// The addresses the web function must refuse to read, in the order they are tried.
const std::vector<std::string>& refusedAddresses();

// The "pages: " line, the first five results and the start of the summary, then the failure line
// when nothing came back.
std::vector<std::string> searchLines(const TarvikWebClient::Found& found);
// "history was: " and the conversation: each turn's author and the start of its text, quoted.
std::string historyLine(const std::vector<TarvikLinkTurn>& conversation);
// A failed reply as its error reads in full: its kind and what it carries.
std::string replyErrorText(const std::exception& error);

} // namespace TarvikMacScenario
