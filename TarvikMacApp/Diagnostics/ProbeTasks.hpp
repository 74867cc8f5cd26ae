#pragma once

#include "TarvikMacApp/Entry/StartupTask.hpp"

#include <functional>

class TarvikMacModel;

// The bodies of the developer probe and scenario tasks the start-up task starts.
namespace TarvikMacProbeTasks {

// Does the probe or scenario of `probe` (its flag and what the start-up task read for it) with
// the application's central model, on the main thread; it ends the process through `end` with its
// status, interleaving with other tasks only where it waits.
void run(const tarvik::StartupStep& probe, TarvikMacModel& model, std::function<void(int status)> end);

} // namespace TarvikMacProbeTasks
