#pragma once

#include "TarvikPlatform/WorkHandoff.hpp"

#include <cstdint>
#include <functional>
#include <string>

class TarvikMacModel;

// "-scenario": the agent life cycle in seven steps against the real backend and the signed-in
// account: an agent written from a brief, taught three library skills, routed a task, doing it,
// asked about a skill, given a cloud computer, and passing work to a colleague. What it saves and
// hires stays in the person's stores; a second run replaces the same agent and skills.
namespace TarvikMacAgentScenario {

struct Context {
    TarvikMacModel& model;
    tarvik::WorkHandoff& work;
    std::function<void(int status)> end;
};

void run(const Context& context);

// `text` cut to its first `limit` characters, with "…" only when something was cut.
std::string cut(const std::string& text, std::int64_t limit);

} // namespace TarvikMacAgentScenario
