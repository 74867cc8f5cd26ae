/*
 * Matches each start-up flag to the probe or scenario that serves it, and ends the process when
 * the last one is over. For each probe, `run` makes an end callback and a timer, then compares the
 * flag with one name after another and returns from the first match. The probe finishes later,
 * through the callback, which lowers the shared count and keeps the highest status. When the count
 * reaches zero, m_end raises m_ended and passes that status on.
 */
#include "TarvikMacApp/Diagnostics/ProbeTasks.hpp"

#include "TarvikMacApp/Diagnostics/AccountProbes.hpp"
#include "TarvikMacApp/Diagnostics/AgentScenario.hpp"
#include "TarvikMacApp/Diagnostics/BuilderProbes.hpp"
#include "TarvikMacApp/Diagnostics/ChatProbes.hpp"
#include "TarvikMacApp/Diagnostics/ComputerProbe.hpp"
#include "TarvikMacApp/Diagnostics/ConnectorsScenario.hpp"
#include "TarvikMacApp/Diagnostics/DeployScenario.hpp"
#include "TarvikMacApp/Diagnostics/DesktopScenario.hpp"
#include "TarvikMacApp/Diagnostics/GitHubScenario.hpp"
#include "TarvikMacApp/Diagnostics/HandoffScenario.hpp"
#include "TarvikMacApp/Diagnostics/KeyConnectorsScenario.hpp"
#include "TarvikMacApp/Diagnostics/LocalFolderScenario.hpp"
#include "TarvikMacApp/Diagnostics/MacScenario.hpp"
#include "TarvikMacApp/Diagnostics/MailScenario.hpp"
#include "TarvikMacApp/Diagnostics/VercelScenario.hpp"
#include "TarvikMacApp/Diagnostics/WebScenario.hpp"
#include "TarvikMacApp/Diagnostics/WindowScenario.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikPlatform/CurlHttpClient.hpp"
#include "TarvikUI/Supabase/SupabaseAuth.hpp"

#include <algorithm>
#include <utility>

// `probes` has to equal the number of probes that will end: too high and the count never reaches
// zero, too low and the process ends while some are still at work. The callbacks hold `this`, so
// the object has to stay where it is.
TarvikMacProbeTasks::TarvikMacProbeTasks(TarvikMacModel& model, std::size_t probes, std::function<void(int status)> end)
    : m_model(model),
      m_waiting(probes),
      m_end([this, end = std::move(end)](int status) {
          // std::exchange raises the flag and answers its old value, so only the first call gets
          // through. The flag is already up while `end` runs, which keeps `run` from starting
          // anything more.
          if (std::exchange(m_ended, true))
              return;
          end(status);
      }),
      m_client(std::make_shared<tarvik::http::CurlHttpClient>())
{}

std::function<void(int status)> TarvikMacProbeTasks::endOfOne()
{
    // Every copy of the returned callback shares one `ended` flag, so a probe that reports from
    // several places is counted once. A second call to endOfOne makes a new flag and would count
    // as another probe.
    return [this, ended = std::make_shared<bool>(false)](int status) {
        if (std::exchange(*ended, true))
            return;
        // Three probes ending with 0, 2 and 1 take m_status through 0, 2, 2 and m_waiting through
        // 2, 1, 0, so the process ends with 2. A later success cannot hide an earlier failure.
        m_status = std::max(m_status, status);
        // The count is unsigned: lowering it at zero would wrap to a huge number, and the end
        // would never come.
        if (m_waiting > 0)
            --m_waiting;
        if (m_waiting == 0)
            m_end(m_status);
    };
}

void TarvikMacProbeTasks::run(const tarvik::StartupStep& probe)
{
    // The loop may still hand out the tasks it already took when the process is ending.
    if (m_ended)
        return;
    const auto end = endOfOne();
    // A std::list leaves its elements in place as it grows, so this reference stays good while
    // later probes add their timers. A vector could move them away from under a waiting probe.
    tarvik::MainQueue::Timer& wait = m_waits.emplace_back();
    const TarvikMacAccountProbes::Context account{m_model.auth, m_work, m_client, wait, end};
    if (probe.text == "-authprobe")
        return TarvikMacAccountProbes::authProbe(account, probe.probe.values.at(0));
    if (probe.text == "-whoami")
        return TarvikMacAccountProbes::whoami(account);
    if (probe.text == "-credits")
        return TarvikMacAccountProbes::credits(account);
    // The scenario's `done` carries no status, so it is wrapped to end with 0; what went wrong is
    // told by the printed lines alone. The other `end(0)` wrappers below work the same way.
    if (probe.text == "-sendmail")
        return TarvikMacScenario::sendTestMail({m_model.auth, m_work, [end] { end(0); }});
    if (probe.text == "-connectors") {
        // "-readback" takes no value and counts wherever it stands.
        const auto arguments = TarvikMacScenario::processArguments();
        const bool readBack = std::find(arguments.begin(), arguments.end(), "-readback") != arguments.end();
        return TarvikMacScenario::connectors({m_model.auth, m_work, readBack, [end] { end(0); }});
    }
    if (probe.text == "-vercelwhy")
        return TarvikMacScenario::vercelWhy(m_work, end);
    if (probe.text == "-github")
        return TarvikMacScenario::github(m_work, end);
    if (probe.text == "-keyconnectors")
        return TarvikMacScenario::keyConnectors(m_work, end);
    const TarvikMacBuilderProbes::Context builder{m_model, m_work, m_client, wait, end};
    if (probe.text == "-buildagent")
        return TarvikMacBuilderProbes::buildAgent(builder, probe.probe.values.at(0));
    if (probe.text == "-skillprobe")
        return TarvikMacBuilderProbes::skillProbe(builder, probe.probe.values.at(0), probe.probe.values.at(1));
    if (probe.text == "-skillimport")
        return TarvikMacBuilderProbes::skillImport(builder, probe.probe.values.at(0));
    if (probe.text == "-skillwrite")
        return TarvikMacBuilderProbes::skillWrite(builder, probe.probe.values.at(0));
    if (probe.text == "-handoff")
        return TarvikMacScenario::handoff(TarvikSupabaseAuth::shared(), m_work, [end] { end(0); });
    if (probe.text == "-computerprobe")
        return TarvikMacComputerProbe::run({m_model.auth, m_work, m_client, end}, probe.probe.values.at(0),
                                           probe.probe.sandbox, TarvikMacScenario::processArguments());
    if (probe.text == "-desktop")
        return TarvikMacDesktopScenario::run({m_model.auth, m_work, m_client, end});
    if (probe.text == "-scenario")
        return TarvikMacAgentScenario::run({m_model, m_work, end});
    // A unique_ptr cannot be copied, so m_scratch is lent to the context: a model placed there
    // belongs to this object and lives on after `run` returns.
    const TarvikMacChatProbes::Context chat{m_model, m_scratch, m_work, wait, end};
    const auto& values = probe.probe;
    if (probe.text == "-askprobe")
        return TarvikMacChatProbes::askProbe(chat, values.values.at(0), values.model, values.agent);
    if (probe.text == "-routeprobe")
        return TarvikMacChatProbes::routeProbe(chat, values.values.at(0), values.team);
    // An absent ask is passed on as an empty text.
    if (probe.text == "-handoffprobe")
        return TarvikMacChatProbes::handoffProbe(chat, values.values.at(0), values.ask.value_or(""), values.team);
    if (probe.text == "-toolprobe")
        return TarvikMacChatProbes::toolProbe(chat, values.values.at(0));
    if (probe.text == "-runprobe")
        return TarvikMacChatProbes::runProbe(chat, values.values.at(0), values.model);
    if (probe.text == "-wiredump")
        return TarvikMacChatProbes::wireDump(chat, values.values.at(0), values.whole);
    if (probe.text == "-here")
        return TarvikMacLocalFolderScenario::here(m_model, m_work, [end] { end(0); });
    if (probe.text == "-deploy")
        return TarvikMacDeployScenario::deploy(m_model, m_work, [end] { end(0); });
    if (probe.text == "-window")
        return TarvikMacScenario::askThrough({m_model, m_work, wait, [end] { end(0); }});
    // A flag that matches none of these tests leaves the function without calling `end`. A new
    // flag therefore needs a branch of its own before it may be counted among the probes.
    if (probe.text == "-web")
        return TarvikMacScenario::web({m_model, m_work, wait, [end] { end(0); }});
}
