#pragma once

#include "TarvikMacApp/Entry/StartupTask.hpp"
#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikPlatform/WorkHandoff.hpp"

#include <cstddef>
#include <functional>
#include <list>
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
    // `end` ends the process with a status, once each of the `probes` tasks the start-up task starts
    // has ended: every probe's report is printed whole, and the status is the highest of theirs.
    TarvikMacProbeTasks(TarvikMacModel& model, std::size_t probes, std::function<void(int status)> end);
    TarvikMacProbeTasks(const TarvikMacProbeTasks&) = delete;
    TarvikMacProbeTasks& operator=(const TarvikMacProbeTasks&) = delete;

    // Does the probe or scenario of `probe` (its flag and what the start-up task read for it), on
    // the main thread, interleaving with other probes only where it waits.
    void run(const tarvik::StartupStep& probe);

private:
    // The end of one probe: called once per probe, whatever the probe calls.
    std::function<void(int status)> endOfOne();

    TarvikMacModel& m_model;
    // The probes not yet ended, and the highest status of those that have.
    std::size_t m_waiting;
    int m_status = 0;
    // Once the process is ending, nothing more of any probe starts.
    bool m_ended = false;
    std::function<void(int status)> m_end;
    std::shared_ptr<tarvik::http::Client> m_client;
    // One timer per probe, so that probes waiting at once do not re-arm each other's.
    std::list<tarvik::MainQueue::Timer> m_waits;
    // The throw-away model "-askprobe" asks through, kept until the process ends.
    std::unique_ptr<TarvikMacModel> m_scratch;
    // Last, so that its workers are joined before the rest goes.
    tarvik::WorkHandoff m_work{tarvik::MainQueue::shared().poster()};
};
