/*
 * Exercises the connected services in one pass on a worker and reports every result as text, so
 * that one failing service does not keep the next from being tried. The pass first records which
 * kinds are connected, and that set decides which of the calendar, Drive and Gmail sections
 * follow; the token check comes last and does not depend on it. The read-back flag turns the
 * writing parts off and adds a search for the earlier event. The line builders at the end take
 * plain values and touch no service, so they can be called without a session.
 */
#include "TarvikMacApp/Diagnostics/ConnectorsScenario.hpp"

#include "TarvikMacApp/AgentTools/AgentTools.hpp"
#include "TarvikMacApp/Diagnostics/GoogleCheck.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikServices/Supabase/HostedRequest.hpp"
#include "TarvikUI/Connectors/CalendarConnector.hpp"
#include "TarvikUI/Connectors/ConnectorRegistry.hpp"
#include "TarvikUI/Connectors/DriveConnector.hpp"
#include "TarvikUI/Connectors/GoogleToken.hpp"

#include <algorithm>
#include <set>

namespace TarvikMacScenario {

namespace connectorsPass {

using Kind = TarvikConnectorKind;

// Begins with the same words as documentName, which readBack uses as its search text for this
// event. Change the two together, or a later read-back run looks for something else.
constexpr const char* eventTitle = "ViruviRedaro connector check \u2014 safe to delete";
constexpr const char* eventNotes = "Created while checking that the calendar connector works.";
constexpr const char* documentName = "ViruviRedaro connector check";
constexpr const char* documentText = "Written by an agent to check that Drive works.\n\nSafe to delete.";
// Both spans are in seconds: 30 × 86,400 is 2,592,000 and 15 × 60 is 900.
constexpr double thirtyDays = 2'592'000;
constexpr double fifteenMinutes = 900;

// The kinds connected by signing in to an account: they say so even when not connected, but for
// Outlook, which this check does not exercise.
bool linedWhenNotConnected(Kind kind)
{
    return kind == Kind::drive || kind == Kind::gmail || kind == Kind::calendar;
}

std::string name(Kind kind)
{
    return std::string(tarvik::connectorKind::id(kind));
}

// Holds the state of a single pass. Run it once, on a worker, since its calls wait for remote
// services; whatIsConnected has to come first because it fills m_connected, which the later
// sections are chosen by.
class Pass {
public:
    Pass(WorkerReport report, bool readBack, std::stop_token stop)
        : m_report(std::move(report)),
          m_readBack(readBack),
          m_stop(std::move(stop)),
          m_registry(TarvikConnectorRegistry::shared())
    {}

    void run()
    {
        // A process that ends meanwhile stops the pass between its calls.
        whatIsConnected();
        if (m_connected.contains(Kind::calendar) && !m_stop.stop_requested())
            calendar();
        if (m_connected.contains(Kind::drive) && !m_stop.stop_requested())
            drive();
        // This section makes no call, so it needs no stop check.
        if (m_connected.contains(Kind::gmail)) {
            m_report.heading("Gmail");
            m_report.line("connected, and sending is the only thing it can do now.");
            m_report.line("Not exercised here: sending an email cannot be taken back, so it needs asking first rather "
                          "than a probe deciding.");
        }
        // Only reached when the calendar is connected, which readBack relies on: it uses the
        // registry's connector without testing it.
        if (m_connected.contains(Kind::calendar) && m_readBack && !m_stop.stop_requested())
            readBack();
        tokens();
    }

private:
    void whatIsConnected()
    {
        m_report.heading("What is connected");
        // A kind for which the registry has no connector counts as not connected.
        for (auto& line : connectionLines([this](Kind kind) {
                 const auto connector = m_registry.connector(kind);
                 return connector && connector->isConnected();
             }))
            m_report.line(std::move(line));
        const auto connected = m_registry.connected();
        m_connected.insert(connected.begin(), connected.end());
        std::vector<std::string> names;
        for (const auto& tool : TarvikMacAgentTools::available(std::nullopt, std::nullopt, 0))
            names.push_back(tool.name);
        m_report.line("\ntools an agent would be offered: " + tarvik::text::joined(names, ", "));
    }

    // Reading happens in both modes; creating an event happens only when not reading back. Each
    // call has its own try block, so a failed read is reported and the write is still attempted.
    void calendar()
    {
        const auto connector = m_registry.connector(Kind::calendar);
        m_report.heading("Calendar \u2014 reading");
        try {
            const auto events = connector->search("");
            m_report.line(std::to_string(events.size()) + " event(s) coming up");
            for (std::size_t index = 0; index < std::min<std::size_t>(events.size(), 5); ++index)
                m_report.line("  " + events[index].title + " \u2014 " + events[index].subtitle);
        } catch (const std::exception& error) {
            m_report.line("FAILED: " + googleErrorText(error));
        }
        m_report.heading("Calendar \u2014 writing one and taking it back out");
        // createEvent is called through the concrete calendar type. If the registry holds another
        // type the cast gives null and the section ends after its heading.
        const auto writer = std::dynamic_pointer_cast<TarvikCalendarConnector>(connector);
        if (m_readBack || !writer)
            return;
        const auto times = checkEventTimes(tarvik::SystemClock::shared().now());
        try {
            m_report.line("created: " + writer->createEvent(eventTitle, times.starts, times.ends, eventNotes, {}));
            m_report.line("NOTE: delete this one from your calendar, or leave it, it is thirty days out and fifteen "
                          "minutes long");
        } catch (const std::exception& error) {
            m_report.line("FAILED to create: " + googleErrorText(error));
        }
    }

    // In read-back mode only the heading is printed: neither the save nor the search runs.
    void drive()
    {
        m_report.heading("Drive \u2014 writing a document");
        const auto connector = std::dynamic_pointer_cast<TarvikDriveConnector>(m_registry.connector(Kind::drive));
        if (m_readBack || !connector)
            return;
        try {
            const auto saved = connector->save(documentName, documentText);
            m_report.line("saved: " + saved.title);
            m_report.line("link:  " + saved.subtitle);
        } catch (const std::exception& error) {
            m_report.line("FAILED to save: " + googleErrorText(error));
        }
        // The search comes after the save, so the document just written is there to be found. It
        // runs even when the save failed, as earlier runs may have left documents.
        m_report.heading("Drive \u2014 finding what was saved from here");
        try {
            const auto documents = connector->search("ViruviRedaro");
            m_report.line(std::to_string(documents.size()) + " document(s) this app can see");
            for (std::size_t index = 0; index < std::min<std::size_t>(documents.size(), 5); ++index)
                m_report.line("  " + documents[index].title);
        } catch (const std::exception& error) {
            m_report.line("FAILED to search: " + googleErrorText(error));
        }
    }

    void readBack()
    {
        m_report.heading("Is the event really in the calendar?");
        std::vector<TarvikConnectorItem> events;
        try {
            events = m_registry.connector(Kind::calendar)->search(documentName);
        } catch (const std::exception& error) {
            return m_report.line("could not look: " + googleErrorText(error));
        }
        // An empty result is reported as a failure because this mode assumes that an earlier run
        // without "-readback" created the event.
        if (events.empty())
            return m_report.line("FAILED: it was created and cannot be found");
        std::vector<std::string> titles;
        for (const auto& event : events)
            titles.push_back(event.title);
        m_report.line("PASS: found " + std::to_string(events.size()) + " \u2014 " + tarvik::text::joined(titles, ", "));
        for (std::size_t index = 0; index < std::min<std::size_t>(events.size(), 3); ++index)
            m_report.line("  " + events[index].title + " \u2014 " + events[index].subtitle);
    }

    // Goes through the three Google kinds one by one and checks for a stop before each. A kind
    // with nothing in the Keychain gets its own line and makes no request.
    void tokens()
    {
        m_report.heading("Are the tokens live, and for what");
        for (const Kind kind : {Kind::gmail, Kind::calendar, Kind::drive}) {
            if (m_stop.stop_requested())
                return;
            const std::string account = tarvik::connectorKind::keychainAccount(kind);
            const auto stored = TarvikKeychain::get(account);
            if (!stored || stored->empty()) {
                m_report.line(name(kind) + ": nothing saved");
                continue;
            }
            // Renewal is tried first, so that a token which merely ran out is not reported as
            // dead. If it gives nothing, the Keychain is read again and that token is checked as
            // it stands.
            auto token = TarvikGoogleToken::renew(kind);
            if (!token)
                token = TarvikKeychain::get(account);
            const std::string checked = token.value_or("");
            try {
                const auto answer = askTokenInformation(checked, m_stop);
                // The checked token is passed along here and in the error path below, so that it
                // can be taken out of the text before it is printed. Keep this on any line added
                // here that quotes the answer or an error.
                for (auto& line : tokenLines(name(kind), answer.status, answer.body))
                    m_report.line(withoutGoogleToken(std::move(line), checked));
            } catch (const std::exception& error) {
                m_report.line(name(kind) + ": could not check \u2014 " + googleErrorText(error, checked));
            }
        }
    }

    WorkerReport m_report;
    bool m_readBack;
    std::stop_token m_stop;
    TarvikConnectorRegistry& m_registry;
    std::set<Kind> m_connected;
};

std::string textOr(const tarvik::json::Value& object, const char* key, const char* fallback)
{
    return tarvik::hosted::text(object, key).value_or(fallback);
}

} // namespace connectorsPass

// Starts the worker only once the Google session step calls back. `work` is captured by reference
// and the other members by copy, so the context object itself may be gone by then. `done` is
// returned as the worker's job and therefore runs after the pass has returned, also when the pass
// was stopped early.
void connectors(const ConnectorsCheck& context)
{
    withGoogleSession(context.auth, context.work,
                      [&work = context.work, readBack = context.readBack, done = context.done] {
                          work.start([report = WorkerReport(work.handBacker(), WorkerReport::Secrets::leftToTheCaller),
                                      readBack, done](std::stop_token stop) -> tarvik::WorkHandoff::Job {
                              connectorsPass::Pass(report, readBack, stop).run();
                              return done;
                          });
                      });
}

// Goes through all kinds in their fixed order. A kind that is neither connected nor one of the
// three in linedWhenNotConnected gets no line.
std::vector<std::string> connectionLines(const std::function<bool(TarvikConnectorKind)>& isConnected)
{
    std::vector<std::string> lines;
    for (const TarvikConnectorKind kind : tarvik::connectorKind::allCases()) {
        const std::string how = tarvik::connectorKind::usesOAuth(kind) ? "sign-in" : "pasted key";
        if (isConnected(kind))
            lines.push_back("connected  " + connectorsPass::name(kind) + "  (" + how + ")");
        else if (connectorsPass::linedWhenNotConnected(kind))
            lines.push_back("not connected  " + connectorsPass::name(kind) + "  (" + how + ")");
    }
    return lines;
}

// The end is counted from the start, not from `now`: for a `now` of T seconds the event runs from
// T + 2,592,000 to T + 2,592,900.
EventTimes checkEventTimes(tarvik::Date now)
{
    const tarvik::Date starts = now.adding(connectorsPass::thirtyDays);
    return {tarvik::iso8601(starts), tarvik::iso8601(starts.adding(connectorsPass::fifteenMinutes))};
}

// A body that is not a JSON object is treated as an empty one. With status 200 its missing values
// then show as "?"; with any other status the reason falls back to the start of the raw body.
std::vector<std::string> tokenLines(std::string_view kind, int status, std::string_view body)
{
    const auto answer = tarvik::hosted::objectOrEmpty(body);
    const std::string label(kind);
    if (status == 200)
        return {label + ": LIVE \u2014 " + connectorsPass::textOr(answer, "email", "?") + ", expires " +
                    connectorsPass::textOr(answer, "expires_in", "?") + "s",
                "  may: " + connectorsPass::textOr(answer, "scope", "?")};
    const auto reason = tarvik::hosted::text(answer, "error_description");
    // The cut at 200 bytes can split a multi-byte character, so invalid bytes are replaced before
    // the line is built. A 400 whose error_description is "Invalid Value" gives "drive: DEAD —
    // Invalid Value" for the label "drive".
    return {label + ": DEAD \u2014 " + reason.value_or(tarvik::text::replacingInvalidUtf8(body.substr(0, 200)))};
}

} // namespace TarvikMacScenario
