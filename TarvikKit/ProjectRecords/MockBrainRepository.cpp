/*
 * Keeps project brains and file views in memory, builds the sample brain, and lists facts whose
 * input files have changed. The sample is made so that staleness shows: facts about `sync` are
 * fingerprinted from "v7" hashes, while the default file hashes are those of "v9". Stored state is
 * read and changed on the queue, and a missing project is reported by an exception thrown after
 * the queued work returns. staleFacts stands apart and compares only the brain and the view it is
 * given.
 */
#include "TarvikKit/ProjectRecords/MockBrainRepository.hpp"

#include "TarvikKit/ProjectRecords/MockRepositoryError.hpp"
#include "TarvikPlatform/Hash.hpp"

#include <array>
#include <optional>

namespace {

// The sample project's files, one per component but the external one, in component order.
constexpr std::array<std::string_view, 11> samplePaths{
    "Sources/Auth/Auth.swift",         "Sources/Auth/Session.swift",         "Sources/Profile/UserProfile.swift",
    "Sources/Payments/Payments.swift", "Sources/Payments/BillingView.swift", "Sources/Workspace/Workspace.swift",
    "Sources/Composer/Composer.swift", "Sources/Streak/StreakBar.swift",     "Sources/Entry/Entry.swift",
    "Sources/Sync/Sync.swift",         "Sources/Realtime/Realtime.swift",
};

// A file's hash as of the sample's version ("v9" now, "v7" for facts derived long ago).
std::string versionHash(std::string_view version, std::string_view path)
{
    // Hashes the label and the path, not any file content. "v9:Sources/Sync/Sync.swift" and
    // "v7:Sources/Sync/Sync.swift" therefore give different hashes, which is enough to make a file
    // look changed.
    return tarvik::sha256Hex(std::string(version) + ":" + std::string(path));
}

std::shared_ptr<const tarvik::Clock> systemClock()
{
    // The deleter does nothing because the shared clock is not owned by the pointer.
    return std::shared_ptr<const tarvik::Clock>(&tarvik::SystemClock::shared(), [](const tarvik::Clock*) {});
}

struct SampleComponent {
    const char* id;
    const char* name;
    TarvikComponentKind kind;
    const char* summary;
    std::vector<std::string> tests;
    std::vector<std::string> decisions;
};

// `from` and `to` are component ids. In the sample, `file` is the file of the `from` component.
struct SampleEdge {
    const char* from;
    const char* to;
    TarvikEdgeKind kind;
    const char* file;
    int line;
};

// Links between decisions and components are written on both sides by hand: "0003" lists auth and
// firebase, and both of those list "0003". Nothing here checks that the two sides agree, so change
// them together.
struct SampleDecision {
    const char* id;
    const char* title;
    const char* day;
    std::vector<std::string> components;
    const char* why;
    std::vector<std::string> alternatives;
    const char* consequence;
};

} // namespace

const tarvik::Uuid& TarvikMockBrainRepository::seedProjectID()
{
    // The parse result is dereferenced unchecked, so the literal must stay a well-formed UUID.
    static const tarvik::Uuid id = *tarvik::Uuid::parse("6C7E1B0A-0000-4000-8000-000000000001");
    return id;
}

const std::map<std::string, std::string>& TarvikMockBrainRepository::defaultFileHashes()
{
    // Made once, on the first call, and shared by reference afterwards. The external component has
    // no path and so no entry here.
    static const std::map<std::string, std::string> hashes = [] {
        std::map<std::string, std::string> made;
        for (std::string_view path : samplePaths)
            made.emplace(path, versionHash("v9", path));
        return made;
    }();
    return hashes;
}

const TarvikBrain& TarvikMockBrainRepository::defaultSeed()
{
    // The seed is built once, so its dates are those of the first call, and later callers see the
    // same event ids.
    static const TarvikBrain seed = makeSeed();
    return seed;
}

TarvikMockBrainRepository::TarvikMockBrainRepository(TarvikBrain seed, TarvikFileView files,
                                                     std::shared_ptr<const tarvik::Clock> clock)
    : m_clock(clock ? std::move(clock) : systemClock())
{
    // The id is copied out first because the seed is moved away on the next line. Brain and view
    // are then stored under the same key.
    const tarvik::Uuid projectID = seed.projectID;
    m_storage.emplace(projectID, std::move(seed));
    m_views.emplace(projectID, std::move(files));
}

TarvikBrain TarvikMockBrainRepository::brain(const tarvik::Uuid& projectID)
{
    // An empty optional carries the miss out of the queue, so the exception is thrown on the
    // caller's side.
    auto found = m_queue.sync([this, projectID]() -> std::optional<TarvikBrain> {
        if (const auto stored = m_storage.find(projectID); stored != m_storage.end())
            return stored->second;
        return std::nullopt;
    });
    if (!found)
        throw TarvikMockRepositoryError::notFound();
    // The explicit move avoids copying the whole brain: `*found` is not a plain local variable, so
    // it would not be moved by itself.
    return std::move(*found);
}

TarvikFileView TarvikMockBrainRepository::files(const tarvik::Uuid& projectID)
{
    // An unheld project is no error here, although brain() throws for it. Views are stored only by
    // the constructor, so a project added through save() also gets the unknown view.
    return m_queue.sync([this, projectID] {
        const auto stored = m_views.find(projectID);
        return stored == m_views.end() ? TarvikFileView::unknown() : stored->second;
    });
}

void TarvikMockBrainRepository::save(const TarvikBrain& brain)
{
    // `mutable` lets the lambda stamp and then move its own copy; the caller's brain keeps its old
    // date.
    m_queue.sync([this, stored = brain]() mutable {
        stored.updatedAt = m_clock->now();
        const tarvik::Uuid projectID = stored.projectID;
        // Adds the project if it is not held yet, and otherwise replaces the stored brain whole,
        // its evolution included.
        m_storage.insert_or_assign(projectID, std::move(stored));
    });
}

void TarvikMockBrainRepository::append(const TarvikEvolutionEvent& event, const tarvik::Uuid& projectID)
{
    // Lookup and insertion share one queued step, so no other call can come between them. The
    // event goes last, without a check for duplicates, and updatedAt stays as it was.
    const bool held = m_queue.sync([this, event, projectID] {
        const auto stored = m_storage.find(projectID);
        if (stored == m_storage.end())
            return false;
        stored->second.evolution.push_back(event);
        return true;
    });
    if (!held)
        throw TarvikMockRepositoryError::notFound();
}

// Builds the provenance of a fact read from files. A stale one gets "v7" hashes for its own
// inputs, so its fingerprint differs from one computed over the default "v9" hashes. The inputs
// are kept beside the fingerprint because staleFacts needs them to compute it again.
TarvikProvenance TarvikMockBrainRepository::derived(const std::vector<std::string>& inputs, bool stale, tarvik::Date at)
{
    std::map<std::string, std::string> staleHashes;
    if (stale)
        for (const std::string& path : inputs)
            staleHashes.emplace(path, versionHash("v7", path));
    // Binds to either map without a copy. `staleHashes` is declared outside the `if` so that it
    // lives as long as this reference.
    const std::map<std::string, std::string>& hashes = stale ? staleHashes : defaultFileHashes();
    return TarvikProvenance{TarvikProvenanceKind::derived, at, std::string(stale ? "v7" : "v9"),
                            TarvikFingerprint::of(inputs, hashes), inputs};
}

// "2026-06-02" reaches the parser as "2026-06-02T00:00:00Z". The test for 'T' turns away a full
// timestamp before a second time part is joined to it.
tarvik::Date TarvikMockBrainRepository::date(std::string_view day)
{
    // Midnight UTC of a "yyyy-MM-dd" day; anything else is the Unix epoch.
    if (day.find('T') == std::string_view::npos)
        if (const auto parsed = tarvik::parseIso8601(std::string(day) + "T00:00:00Z"))
            return *parsed;
    return tarvik::Date::fromUnix(0);
}

TarvikBrain TarvikMockBrainRepository::makeSeed()
{
    // Read once, so updatedAt and the provenance of the seed's facts share one moment. It comes
    // from the system clock, not from the clock given to a repository.
    const tarvik::Date now = tarvik::SystemClock::shared().now();
    const TarvikProvenance stated = TarvikProvenance::stated(now, std::nullopt);

    TarvikBrain brain;
    brain.brainFormat = 1;
    brain.projectID = seedProjectID();
    brain.name = "Habit tracker";
    brain.updatedAt = now;
    brain.sourceRef = "v9";
    brain.intent = TarvikIntent{"A habit tracker a person can keep using on the day they fail.",
                                "People who want a daily habit without being shamed for a missed day.",
                                "A small subscription once the streak features prove they keep people.",
                                {"Social feeds or leaderboards.", "Coaching content."},
                                stated};
    brain.dna = TarvikDNA{
        {{"ui", "SwiftUI"}, {"state", "unidirectional"}, {"backend", "Supabase"}},
        {"No business logic inside views.", "Every write goes through Sync.", "Dates are stored in UTC."},
        {"Core Data for storage."},
        stated};

    using Group = TarvikConstraintGroup;
    using Check = TarvikConstraintCheck;
    // The first two carry a check with a kind and a pattern; the other two have nullopt and exist
    // only as words.
    brain.constraints = {
        {"c1", Group::security, "No key, token or secret is ever written into the source tree.",
         Check{Check::Kind::forbidPath, "**/Keys.swift"}, stated},
        {"c2", Group::platform, "The app never asks for the user's location.",
         Check{Check::Kind::forbidSymbol, "CLLocationManager"}, stated},
        {"c3", Group::business, "Nothing that requires an account before the first result.", std::nullopt, stated},
        {"c4", Group::performance, "The first screen renders under 400 ms on an iPhone 12.", std::nullopt, stated},
    };

    // Components and the first evolution event refer to these ids as text, so renumbering a
    // decision means changing them there too.
    const SampleDecision decisions[] = {
        {"0001",
         "Payments through Stripe",
         "2026-06-02",
         {"payments"},
         "Payment security complexity is not this project's problem to solve.",
         {"StoreKit only", "Paddle"},
         "Payments is the only component that imports Stripe."},
        {"0003",
         "Firebase for identity",
         "2026-06-14",
         {"auth", "firebase"},
         "Sign-in had to work on the first day without a server of our own.",
         {"Sign in with Apple only"},
         "Auth wraps every Firebase call."},
        {"0004",
         "Last write wins, and what it costs",
         "2026-07-01",
         {"sync"},
         "Conflicts are rare for one person's habits, and merging would cost weeks.",
         {"Merging edits field by field", "Merging on the server"},
         "An edit made on a second device can be lost."},
        {"0007",
         "The session lives in the Keychain",
         "2026-07-03",
         {"session"},
         "Tokens must survive a reinstall and never sit in plain files.",
         {"User defaults"},
         "Session reads the Keychain at launch."},
        {"0011",
         "One identity provider at a time",
         "2026-07-20",
         {"auth"},
         "Two providers side by side doubled the sign-in bugs.",
         {"Firebase and Supabase together"},
         "Auth talks to one provider only."},
    };
    // Every sample becomes an active decision, and its single consequence is wrapped into a
    // one-item list.
    for (const SampleDecision& decision : decisions)
        brain.decisions.push_back(TarvikDecision{decision.id,
                                                 decision.title,
                                                 TarvikDecisionStatus::active,
                                                 std::nullopt,
                                                 date(decision.day),
                                                 decision.why,
                                                 decision.alternatives,
                                                 {decision.consequence},
                                                 decision.components,
                                                 stated});

    using Kind = TarvikComponentKind;
    // The order matters: the first eleven are matched to samplePaths by position, so index 9 is
    // `sync` and its path is Sources/Sync/Sync.swift. The external component has no file and must
    // stay last, or the components after it would get the wrong paths.
    const SampleComponent components[] = {
        {"auth",
         "Authentication",
         Kind::service,
         "Sign-in, session issue, token refresh.",
         {"AuthTests"},
         {"0003", "0011"}},
        {"session",
         "Session",
         Kind::service,
         "Holds the signed-in session and its tokens.",
         {"SessionTests"},
         {"0007"}},
        {"userProfile", "User profile", Kind::model, "The person's name, goals and reminders.", {}, {}},
        {"payments",
         "Payments",
         Kind::service,
         "Subscriptions and receipts through Stripe.",
         {"PaymentsTests"},
         {"0001"}},
        {"billingView", "Billing", Kind::ui, "Shows the plan and when it renews.", {}, {}},
        {"workspace", "Workspace", Kind::model, "The person's habits, grouped for the day.", {}, {}},
        {"composer", "Composer", Kind::ui, "Where a new habit or check-in is written.", {}, {}},
        {"streakBar", "Streak bar", Kind::ui, "The current streak and the week's grid.", {}, {}},
        {"entry", "Entry", Kind::model, "One check-in of one habit on one day.", {"EntryTests"}, {}},
        {"sync", "Sync", Kind::service, "Sends entries to the backend; the last write wins.", {"SyncTests"}, {"0004"}},
        {"realtime", "Realtime", Kind::service, "Brings in changes made on other devices as they happen.", {}, {}},
        {"firebase", "Firebase", Kind::external, "Firebase Authentication, outside the project.", {}, {"0003"}},
    };
    for (std::size_t index = 0; index < std::size(components); ++index) {
        const SampleComponent& sample = components[index];
        TarvikComponent component{sample.id, sample.name,  sample.kind,     sample.summary,
                                  {},        sample.tests, sample.decisions};
        // Twelve components meet eleven paths, so only index 11, `firebase`, takes the other
        // branch. With no file to hash, it is stated instead of derived.
        if (index < samplePaths.size()) {
            component.paths = {std::string(samplePaths[index])};
            // `sync` alone gets the old hashes, which makes it the one stale component of the
            // sample.
            component.provenance = derived(component.paths, component.id == "sync", now);
        } else {
            component.provenance = TarvikProvenance::stated(now, "v9");
        }
        brain.components.push_back(std::move(component));
    }

    using EdgeKind = TarvikEdgeKind;
    const SampleEdge edges[] = {
        {"session", "auth", EdgeKind::depends, "Sources/Auth/Session.swift", 12},
        {"auth", "firebase", EdgeKind::depends, "Sources/Auth/Auth.swift", 3},
        {"userProfile", "session", EdgeKind::reads, "Sources/Profile/UserProfile.swift", 22},
        {"payments", "session", EdgeKind::reads, "Sources/Payments/Payments.swift", 41},
        {"billingView", "payments", EdgeKind::calls, "Sources/Payments/BillingView.swift", 18},
        {"workspace", "userProfile", EdgeKind::depends, "Sources/Workspace/Workspace.swift", 9},
        {"composer", "entry", EdgeKind::reads, "Sources/Composer/Composer.swift", 31},
        {"streakBar", "entry", EdgeKind::reads, "Sources/Streak/StreakBar.swift", 14},
        {"sync", "auth", EdgeKind::depends, "Sources/Sync/Sync.swift", 7},
        {"sync", "entry", EdgeKind::writes, "Sources/Sync/Sync.swift", 64},
        {"realtime", "sync", EdgeKind::calls, "Sources/Realtime/Realtime.swift", 27},
    };
    for (const SampleEdge& edge : edges) {
        const std::string file = edge.file;
        // The evidence joins file and line, as in "Sources/Auth/Session.swift:12", but the
        // provenance takes the file alone, because the hashes are keyed by plain path. The
        // string_view makes the test for "sync" compare characters; two bare `const char*` would
        // compare addresses. Both edges leaving `sync` come out stale.
        brain.edges.push_back(TarvikEdge{edge.from,
                                         edge.to,
                                         edge.kind,
                                         {file + ":" + std::to_string(edge.line)},
                                         derived({file}, std::string_view(edge.from) == "sync", now)});
    }

    using EventKind = TarvikEvolutionKind;
    using Outcome = TarvikEvolutionOutcome;
    // One id for each event below; a sixth event needs this count raised as well.
    const std::vector<tarvik::Uuid> ids = tarvik::Uuid::random(5);
    // Oldest first, matching append, which adds at the end. The failed "v8" change names
    // streakBar, the regression after it records that failure without a prediction or result of
    // its own, and the "v9" change closes the story.
    brain.evolution = {
        {ids[0],
         date("2026-07-02"),
         EventKind::change,
         "Payments",
         "v6",
         TarvikPrediction{3, 4, "medium"},
         TarvikActual{9, 4, 0, 0, {}},
         {"0001"},
         Outcome::verified},
        {ids[1],
         date("2026-07-18"),
         EventKind::change,
         "Weekly grid",
         "v7",
         TarvikPrediction{2, 2, "low"},
         TarvikActual{5, 2, 0, 0, {}},
         {},
         Outcome::verified},
        {ids[2],
         date("2026-08-04"),
         EventKind::change,
         "Realtime",
         "v8",
         TarvikPrediction{6, 8, "medium"},
         TarvikActual{18, 8, 1, 1, {"streakBar"}},
         {},
         Outcome::failed},
        {ids[3],
         date("2026-08-05"),
         EventKind::regression,
         "Streak bar fails since v8",
         "v8",
         std::nullopt,
         std::nullopt,
         {},
         Outcome::failed},
        {ids[4],
         date("2026-08-12"),
         EventKind::change,
         "Fix the streak bar write path",
         "v9",
         TarvikPrediction{3, 5, "low"},
         TarvikActual{4, 5, 0, 0, {}},
         {},
         Outcome::verified},
    };
    return brain;
}

// Lists components first and then edges, each in the brain's own order, with a prefix telling them
// apart. Other facts, such as decisions and constraints, are not examined. For the default seed
// and default hashes this gives three entries: the `sync` component and its two outgoing edges.
std::vector<std::string> tarvik::staleFacts(const TarvikBrain& brain, const TarvikFileView& files)
{
    std::vector<std::string> stale;
    // Without hashes there is nothing to compare with, so an empty result can mean "not known" as
    // well as "nothing changed".
    if (!files.hashes)
        return stale;
    // Computes the fingerprint again over the recorded inputs with the present hashes; any
    // difference means stale. A fact without a fingerprint is never reported, and testing for one
    // first keeps the dereference valid.
    const auto isStale = [&](const TarvikProvenance& provenance) {
        return provenance.fingerprint &&
               *provenance.fingerprint != TarvikFingerprint::of(provenance.inputs, *files.hashes);
    };
    for (const TarvikComponent& component : brain.components)
        if (isStale(component.provenance))
            stale.push_back("component " + component.id);
    for (const TarvikEdge& edge : brain.edges)
        if (isStale(edge.provenance))
            stale.push_back("edge " + edge.id());
    return stale;
}
