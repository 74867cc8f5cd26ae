/*
 * Joins two sources by agent id: the looks of the palette and the written briefs of the bundle.
 * The briefs are read first and whole, then the looks are walked in order and those with a brief
 * and a known role become entries, with a config that is scanned and verified on the way. The
 * result for the app's own bundle is kept in a function static, which the lookups search from
 * front to back.
 */
#include "TarvikUI/AgentCharacters/AgentRoster.hpp"

#include "TarvikKit/Team/AgentConfig.hpp"
#include "TarvikKit/Team/AgentGrant.hpp"
#include "TarvikKit/Team/AgentScanner.hpp"
#include "TarvikKit/Team/AgentVerifier.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikServices/Bundle/UIBundle.hpp"
#include "TarvikUI/AgentCharacters/AgentResource.hpp"

#include <algorithm>
#include <map>

namespace {

struct RosterBrief {
    std::string handle;
    std::string summary;
    std::string objective;
    std::vector<std::string> behaviours;
    std::vector<std::string> selfConstraints;
    std::vector<std::string> successCriteria;
    std::vector<std::string> skills;
};

// The briefs by id, the first of each id winning; nothing unless every key of every brief reads.
std::optional<std::map<std::string, RosterBrief>> readBriefs(const TarvikUIBundle& bundle)
{
    using Strings = std::vector<std::string>;
    std::map<std::string, RosterBrief> briefs;
    const bool read = readAgentsResource(
        bundle, "AgentBriefs", [&](const tarvik::json::Value& agent, const tarvik::json::Path& path) {
            const tarvik::json::ObjectReader brief(agent, path);
            // The brief is decoded before try_emplace looks at the id, so a repeated id with a
            // missing key still fails the whole read, while a well-formed repeat is dropped.
            briefs.try_emplace(
                brief.required<std::string>("id"),
                RosterBrief{brief.required<std::string>("handle"), brief.required<std::string>("summary"),
                            brief.required<std::string>("objective"), brief.required<Strings>("behaviours"),
                            brief.required<Strings>("selfConstraints"), brief.required<Strings>("successCriteria"),
                            brief.required<Strings>("skills")});
        });
    // The map may be half filled at this point, so it is given up rather than returned.
    if (!read)
        return std::nullopt;
    return briefs;
}

TarvikRosterEntry makeEntry(const TarvikAgentLook& look, TarvikAgentRole role, const RosterBrief& written)
{
    // The catalogue form gives the fixed parts: creation time, personality of the role and the
    // capabilities its standard grant does not deny.
    TarvikAgentConfig config = TarvikAgentConfig::builtIn(role, look.id, look.name);
    // The identity is replaced as a whole, and createdAt is carried over from the old one; it is
    // read before the assignment overwrites it.
    config.identity = TarvikAgentIdentity(look.id, look.name, written.handle, role, "", written.summary, true,
                                          config.identity.createdAt);
    config.brief.objective = written.objective;
    config.brief.behaviours = written.behaviours;
    config.brief.selfConstraints = written.selfConstraints;
    config.brief.successCriteria = written.successCriteria;
    config.brief.skills = written.skills;
    // The scan has to follow the assignments above, so that it judges the written brief and not
    // the catalogue text it replaced.
    TarvikSafetyReport safety = TarvikAgentScanner::scan(config);
    // A blocked agent stays on the roster, holding nothing, so the person can see why.
    TarvikAgentGrant grant = safety.verdict() == TarvikSafetyVerdict::blocked ? TarvikAgentGrant::none()
                                                                              : TarvikAgentGrant::standard(role);
    // Verification needs the config intact, so it comes before the return, which moves config and
    // safety away.
    const bool verified = TarvikAgentVerifier::verify(config).passed();
    return {look, TarvikAgent{std::move(config), std::move(grant), std::move(safety), verified}};
}

} // namespace

std::vector<TarvikRosterEntry> TarvikAgentRoster::build(const TarvikUIBundle& bundle, const TarvikAgentLooks& looks)
{
    const auto briefs = readBriefs(bundle);
    if (!briefs)
        return {};
    std::vector<TarvikRosterEntry> entries;
    for (const auto& look : looks.all()) {
        const auto brief = briefs->find(look.id);
        const auto role = tarvik::enumFromRawName<TarvikAgentRole>(look.role);
        // A look without a brief, or with a role name the enum does not know, is left out without
        // affecting the others.
        if (brief == briefs->end() || !role)
            continue;
        entries.push_back(makeEntry(look, *role, brief->second));
    }
    return entries;
}

const std::vector<TarvikRosterEntry>& TarvikAgentRoster::builtIn()
{
    // Built on the first call, and the language makes that initialisation thread-safe. If the
    // briefs do not read, the empty roster is what stays for the rest of the process, with no
    // second attempt.
    static const std::vector<TarvikRosterEntry> entries = build(TarvikUIBundle::tarvikUI(),
                                                                TarvikAgentPalette::shared());
    return entries;
}

std::optional<TarvikRosterEntry> TarvikAgentRoster::entry(std::string_view id)
{
    const auto& all = builtIn();
    const auto found = std::ranges::find_if(all, [&](const TarvikRosterEntry& entry) { return entry.id() == id; });
    // The entry is copied out, so the caller may change or keep it without touching the shared
    // roster.
    return found == all.end() ? std::nullopt : std::optional(*found);
}

std::optional<TarvikRosterEntry> TarvikAgentRoster::entryForRole(std::string_view role)
{
    const auto& all = builtIn();
    // Roles are compared as the raw text of the look. When several looks share a role, the
    // earliest in palette order is the one found.
    const auto found = std::ranges::find_if(all,
                                            [&](const TarvikRosterEntry& entry) { return entry.look.role == role; });
    return found == all.end() ? std::nullopt : std::optional(*found);
}

std::set<std::string> TarvikAgentRoster::takenHandles()
{
    std::set<std::string> handles;
    for (const auto& entry : builtIn())
        handles.insert(entry.handle());
    return handles;
}
