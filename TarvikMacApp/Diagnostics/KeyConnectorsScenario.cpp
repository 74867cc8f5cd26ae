#include "TarvikMacApp/Diagnostics/KeyConnectorsScenario.hpp"

#include "TarvikMacApp/Diagnostics/MacScenario.hpp"
#include "TarvikMacApp/Diagnostics/ScenarioReport.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikUI/Connectors/ConnectorRegistry.hpp"

#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace TarvikMacScenario {

namespace keyConnectorSteps {

// Twenty characters that say what they are; no service can take them for a key it issued.
constexpr std::string_view testKey = "not-a-real-key-probe";

// The test keys stored and not yet taken away, with what each kind's second account held before.
// The scenario's worker stores and takes away; the end of the process, on the main thread, takes
// away whatever is still stored and closes it for good.
class TestKeys {
public:
    // False once the process is ending: nothing more is stored then.
    bool store(TarvikConnectorKind kind)
    {
        const std::lock_guard lock(m_mutex);
        if (m_closed)
            return false;
        m_stored[kind] = TarvikKeychain::get(tarvik::connectorKind::secondaryAccount(kind));
        TarvikKeychain::set(std::string(testKey), tarvik::connectorKind::keychainAccount(kind));
        return true;
    }

    void takeAway(TarvikConnectorKind kind)
    {
        const std::lock_guard lock(m_mutex);
        if (const auto found = m_stored.find(kind); found != m_stored.end()) {
            restore(kind, found->second);
            m_stored.erase(found);
        }
    }

    void close()
    {
        const std::lock_guard lock(m_mutex);
        m_closed = true;
        for (const auto& [kind, secondBefore] : m_stored)
            restore(kind, secondBefore);
        m_stored.clear();
    }

private:
    // Only what the scenario wrote changes: the key account held nothing, and the second account
    // gets back what it held.
    static void restore(TarvikConnectorKind kind, const std::optional<std::string>& secondBefore)
    {
        TarvikKeychain::remove(tarvik::connectorKind::keychainAccount(kind));
        const auto second = tarvik::connectorKind::secondaryAccount(kind);
        if (TarvikKeychain::get(second) != secondBefore)
            TarvikKeychain::set(secondBefore, second);
    }

    std::mutex m_mutex;
    bool m_closed = false;
    std::map<TarvikConnectorKind, std::optional<std::string>> m_stored;
};

// One kind searched with the test key; its line said.
void tryRefusedKey(const WorkerReport& report, TarvikConnector& connector, TarvikConnectorKind kind)
{
    const std::string raw(tarvik::connectorKind::id(kind));
    try {
        const auto items = connector.search("");
        report.line(raw + ": answered with " + std::to_string(items.size()) + " item(s) for a " +
                    "key that is not real \u2014 SUSPECT");
    } catch (const TarvikConnectorError& error) {
        report.line(refusedKeyVerdict(kind, error.errorDescription()));
    } catch (const std::exception& error) {
        report.line(raw + ": " + error.what());
    }
}

} // namespace keyConnectorSteps

const std::vector<TarvikConnectorKind>& refusedKeyKinds()
{
    using Kind = TarvikConnectorKind;
    static const std::vector<Kind> kinds{Kind::github, Kind::vercel, Kind::sentry, Kind::linear, Kind::figma,
                                         Kind::notion, Kind::slack,  Kind::resend, Kind::stripe};
    return kinds;
}

std::string refusedKeyVerdict(TarvikConnectorKind kind, std::string_view description)
{
    const bool says = !description.empty() && !description.starts_with("HTTP ");
    return std::string(tarvik::connectorKind::id(kind)) + ": " + (says ? "says" : "UNHELPFUL") + " \u2014 " +
           std::string(description);
}

void keyConnectors(tarvik::WorkHandoff& work, std::function<void(int status)> end)
{
    const auto keys = std::make_shared<keyConnectorSteps::TestKeys>();
    atEnd([keys] { keys->close(); });
    work.start([report = WorkerReport(work.handBacker()), keys, end](std::stop_token stop) -> tarvik::WorkHandoff::Job {
        report.heading("Each one, against its own service, with a key it will refuse");
        for (const auto kind : refusedKeyKinds()) {
            const std::string raw(tarvik::connectorKind::id(kind));
            if (const auto key = TarvikKeychain::get(tarvik::connectorKind::keychainAccount(kind));
                key && !key->empty()) {
                report.line(raw + ": already connected for real \u2014 left alone");
                continue;
            }
            if (stop.stop_requested() || !keys->store(kind))
                return {};
            if (const auto connector = TarvikConnectorRegistry::shared().connector(kind))
                keyConnectorSteps::tryRefusedKey(report, *connector, kind);
            else
                report.line(raw + ": NO CONNECTOR AT ALL");
            keys->takeAway(kind);
        }
        return [end] { end(0); };
    });
}

} // namespace TarvikMacScenario
