#pragma once

#include "TarvikMacApp/Entry/StartupTask.hpp"
#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikPlatform/WorkHandoff.hpp"

#include <functional>
#include <memory>

class TarvikMacModel;

namespace tarvik::http {
class Client;
}

// The bodies of the developer probe and scenario tasks the start-up task starts, over the
// application's central model. Owned beside the model and ended before it: the workers the probes
// wait on are stopped and joined then.
class TarvikMacProbeTasks {
public:
    // `end` ends the process with a status; the first probe to call it cuts the others off.
    TarvikMacProbeTasks(TarvikMacModel& model, std::function<void(int status)> end);
    TarvikMacProbeTasks(const TarvikMacProbeTasks&) = delete;
    TarvikMacProbeTasks& operator=(const TarvikMacProbeTasks&) = delete;

    // Does the probe or scenario of `probe` (its flag and what the start-up task read for it), on
    // the main thread, interleaving with other probes only where it waits.
    void run(const tarvik::StartupStep& probe);

private:
    TarvikMacModel& m_model;
    // Once a probe has ended the process, nothing more of any probe starts.
    bool m_ended = false;
    std::function<void(int status)> m_end;
    std::shared_ptr<tarvik::http::Client> m_client;
    tarvik::MainQueue::Timer m_wait;
    tarvik::MainQueue::Timer m_builderWait;
    // The throw-away model "-askprobe" asks through, kept until the process ends.
    std::unique_ptr<TarvikMacModel> m_scratch;
    tarvik::MainQueue::Timer m_windowWait;
    tarvik::MainQueue::Timer m_webWait;
    // Last, so that its workers are joined before the rest goes.
    tarvik::WorkHandoff m_work{tarvik::MainQueue::shared().poster()};
};
