#pragma once

#include "TarvikMacApp/AccountStore/OrbAuth.hpp"
#include "TarvikMacApp/AgentTools/ComputerClient.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/WorkHandoff.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik::http {
class Client;
}

// "-desktop": what a person sees when they ask for the cloud computer's screen. A fresh machine is
// asked for its screen the way the screen button does, until it is ready, and the address it gives
// is fetched to see whether a remote screen is really served there; when it never is, the machine
// is asked why. The machine is released on every way out.
namespace TarvikMacDesktopScenario {

struct Context {
    TarvikOrbAuth& auth;
    tarvik::WorkHandoff& work;
    std::shared_ptr<tarvik::http::Client> client;
    std::function<void(int status)> end;
};

void run(const Context& context);

// How the screen is waited for: the time since the start, and a pause between tries.
struct Pacing {
    std::function<std::chrono::steady_clock::duration()> elapsed;
    std::function<void(std::chrono::seconds)> pause;
};

constexpr int screenTries = 20;
constexpr std::chrono::seconds screenPause{3};

// Asks `screen` (which throws on a failed call) up to 20 times, 3 seconds apart, printing a line
// for each try through `say`; the address once the screen is ready, else nothing after the line
// that says it never was.
std::optional<std::string> awaitScreen(const std::function<tarvik::json::Value()>& screen, const Pacing& pacing,
                                       const std::function<void(const std::string&)>& say);

// The eight shell diagnostics of a screen that never came up, each a label and a command.
struct Diagnostic {
    const char* label;
    std::string command;
};
const std::vector<Diagnostic>& diagnostics();
// Runs each diagnostic through `run` (which throws on a failed call) and prints its line.
void diagnose(const std::function<TarvikComputerRun(const std::string&)>& run,
              const std::function<void(const std::string&)>& say);

// The lines that judge a fetched page: its status and size, the verdict, and the start of its text.
// `received`: how many bytes the page had, when `body` holds only its start.
std::vector<std::string> pageLines(int status, std::string_view body,
                                   std::optional<std::size_t> received = std::nullopt);

} // namespace TarvikMacDesktopScenario
