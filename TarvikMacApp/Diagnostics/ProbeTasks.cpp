#include "TarvikMacApp/Diagnostics/ProbeTasks.hpp"

#include "TarvikMacApp/Diagnostics/AccountProbes.hpp"
#include "TarvikMacApp/Diagnostics/WebScenario.hpp"
#include "TarvikMacApp/Diagnostics/WindowScenario.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikPlatform/CurlHttpClient.hpp"

#include <cstdio>
#include <utility>

TarvikMacProbeTasks::TarvikMacProbeTasks(TarvikMacModel& model, std::function<void(int status)> end)
    : m_model(model),
      m_end([this, end = std::move(end)](int status) {
          if (std::exchange(m_ended, true))
              return;
          end(status);
      }),
      m_client(std::make_shared<tarvik::http::CurlHttpClient>())
{}

void TarvikMacProbeTasks::run(const tarvik::StartupStep& probe)
{
    // The loop may still hand out the tasks it already took when the first probe ends it.
    if (m_ended)
        return;
    const TarvikMacAccountProbes::Context account{m_model.auth, m_work, m_client, m_wait, m_end};
    if (probe.text == "-authprobe")
        return TarvikMacAccountProbes::authProbe(account, probe.probe.values.at(0));
    if (probe.text == "-whoami")
        return TarvikMacAccountProbes::whoami(account);
    if (probe.text == "-credits")
        return TarvikMacAccountProbes::credits(account);
    if (probe.text == "-window")
        return TarvikMacScenario::askThrough({m_model, m_work, m_windowWait, [this] { m_end(0); }});
    if (probe.text == "-web")
        return TarvikMacScenario::web({m_model, m_work, m_webWait, [this] { m_end(0); }});
    // The probes and scenarios of later work.
    std::printf("%s is not available in this build.\n", probe.text.c_str());
    m_end(2);
}
