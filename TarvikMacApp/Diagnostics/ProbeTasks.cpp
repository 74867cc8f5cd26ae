#include "TarvikMacApp/Diagnostics/ProbeTasks.hpp"

#include "TarvikMacApp/Diagnostics/AccountProbes.hpp"
#include "TarvikMacApp/Diagnostics/ChatProbes.hpp"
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
    const TarvikMacChatProbes::Context chat{m_model, m_scratch, m_work, m_wait, m_end};
    const auto& values = probe.probe;
    if (probe.text == "-askprobe")
        return TarvikMacChatProbes::askProbe(chat, values.values.at(0), values.model, values.agent);
    if (probe.text == "-routeprobe")
        return TarvikMacChatProbes::routeProbe(chat, values.values.at(0), values.team);
    if (probe.text == "-handoffprobe")
        return TarvikMacChatProbes::handoffProbe(chat, values.values.at(0), values.ask.value_or(""), values.team);
    if (probe.text == "-toolprobe")
        return TarvikMacChatProbes::toolProbe(chat, values.values.at(0));
    if (probe.text == "-runprobe")
        return TarvikMacChatProbes::runProbe(chat, values.values.at(0), values.model);
    if (probe.text == "-wiredump")
        return TarvikMacChatProbes::wireDump(chat, values.values.at(0), values.whole);
    // The probes and scenarios of later work.
    std::printf("%s is not available in this build.\n", probe.text.c_str());
    m_end(2);
}
