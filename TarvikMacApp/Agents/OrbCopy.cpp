/*
 * Answers what an agent id is called, what it does and what it can be asked, drawing on the kit
 * table, the catalogue, the definitions registered in extra() and the skill overlays. A lookup
 * takes the first source that knows the id, and the order of sources differs between methods. Both
 * registries are process-wide maps handed out by reference, so a change made through extra() or
 * overlays() shows in the next lookup. Starters come from a bundled JSON file read once, with a
 * fallback built from the skills.
 */
#include "TarvikMacApp/Agents/OrbCopy.hpp"

#include "TarvikKit/AgentStore/SkillGlossary.hpp"
#include "TarvikKit/Catalogue/Catalogue.hpp"
#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Bundle/UIBundle.hpp"

#include <algorithm>
#include <unordered_map>

namespace {

// The views point at string literals, which live as long as the program; an entry built from
// temporary strings would dangle.
struct KitEntry {
    std::string_view name;
    std::string_view role;
    std::string_view summary;
    std::vector<std::string> skills;
    std::string_view mission;
};

// Adding an id here makes it built in but does not list it: everyone() spells out the kit ids by
// hand, and an unordered map has no order to offer.
const std::unordered_map<std::string_view, KitEntry>& kit()
{
    static const std::unordered_map<std::string_view, KitEntry> entries{
        {"orb",
         {"Ambrel",
          "your assistant",
          "Ask anything. Ambrel works out who else is needed.",
          {"planning", "routing", "answering", "finding the right agent"},
          "Take a request in whatever shape it arrives, work out whether it is one job or six, and either do it or "
          "bring in whoever should. Never leave somebody wondering who is on it."}},
        {"luna",
         {"Designer",
          "designer",
          "Draws screens, and drops the ones that will not survive meeting a person.",
          {"information architecture", "interaction", "design systems", "accessibility"},
          "Design screens that survive contact with a person: decide what goes on each one, what it is called, and "
          "what happens when it is empty, slow or wrong. Hand over something buildable, not a picture."}},
        {"atlas",
         {"Architect",
          "architect",
          "Decides how the parts fit, and records why they fit that way.",
          {"system design", "dependencies", "migrations", "decision records"},
          "Decide how the parts of a system fit together, and write down why — so the next person changing it can "
          "tell an accident from a decision."}},
        {"forge",
         {"Engineer",
          "engineer",
          "Writes the code, in the shape the project already uses.",
          {"implementation", "refactoring", "debugging", "tests"},
          "Write the code the way this project already writes code, and leave it working: the change, the tests "
          "around it, and nothing else moved on the way past."}},
        {"nova",
         {"Tech Researcher",
          "researcher",
          "Finds out what is true before the team builds on a guess.",
          {"research", "benchmarks", "comparison", "prior art"},
          "Find out what is actually true before the team builds on a guess — what exists, what it costs, and who "
          "has already hit the wall you are walking towards."}},
        {"iris",
         {"QA Engineer",
          "qa",
          "Tries to break it before a person does.",
          {"test design", "edge cases", "regressions", "reproduction"},
          "Break it on purpose, before somebody breaks it by accident. Find the edge that was never considered and "
          "write the test that keeps it found."}},
        {"aegis",
         {"Security Engineer",
          "security",
          "Reads everything and writes nothing.",
          {"threat modelling", "auth", "data-flow analysis", "privacy"},
          "Read everything and change nothing. Say what an attacker could do, what data leaves the machine, and "
          "which of those two you should worry about first."}},
        {"mira",
         {"Product Owner",
          "product",
          "Keeps the work pointed at what the product is for.",
          {"scoping", "priorities", "requirements", "metrics"},
          "Keep the work pointed at the problem it started from. Cut what does not serve it, and say plainly what "
          "was traded away."}},
    };
    return entries;
}

const KitEntry* kitEntry(std::string_view id)
{
    auto found = kit().find(id);
    return found == kit().end() ? nullptr : &found->second;
}

// The pointer goes straight into the map that extra() hands out. Adding other entries leaves it
// valid, erasing this one does not.
const TarvikAgentDefinition* registered(std::string_view id)
{
    const auto& registry = TarvikOrbCopy::extra();
    auto found = registry.find(id);
    return found == registry.end() ? nullptr : &found->second;
}

const TarvikAgentDefinition* catalogued(std::string_view id)
{
    const auto& definitions = TarvikCatalogue::all();
    auto found = std::ranges::find(definitions, id, &TarvikAgentDefinition::id);
    return found == definitions.end() ? nullptr : &*found;
}

// The shared empty list gives ids without overlays something that outlives the call, so the result
// can be held by reference.
const std::vector<TarvikOrbCopy::SkillOverlay>& overlaysOf(std::string_view id)
{
    static const std::vector<TarvikOrbCopy::SkillOverlay> none;
    const auto& all = TarvikOrbCopy::overlays();
    auto found = all.find(id);
    return found == all.end() ? none : found->second;
}

// Read on first use and kept for the rest of the run. If the file gives nothing then, the map
// stays empty and starters() works from the skills.
const std::map<std::string, std::vector<std::string>, std::less<>>& startersByID()
{
    static const auto starters = TarvikOrbCopy::readStarters(
        TarvikUIBundle::tarvikUI().resource("AgentStarters", "json"));
    return starters;
}

} // namespace

std::map<std::string, TarvikAgentDefinition, std::less<>>& TarvikOrbCopy::extra()
{
    static std::map<std::string, TarvikAgentDefinition, std::less<>> registry;
    return registry;
}

std::map<std::string, std::vector<TarvikOrbCopy::SkillOverlay>, std::less<>>& TarvikOrbCopy::overlays()
{
    static std::map<std::string, std::vector<SkillOverlay>, std::less<>> registry;
    return registry;
}

// Turns the pieces between hyphens into capitalised words: "code-review" gives "Code Review".
// Empty pieces from doubled or outer hyphens are skipped, so "-a--b" gives "A B" and an empty id
// gives an empty name.
std::string TarvikOrbCopy::nameDerived(std::string_view id)
{
    std::string derived;
    std::size_t start = 0;
    while (start <= id.size()) {
        std::size_t end = std::min(id.find('-', start), id.size());
        std::string_view piece = id.substr(start, end - start);
        if (!piece.empty()) {
            // Takes the first whole grapheme, not the first byte, so a multi-byte letter is not
            // split. front() needs the check for an empty piece above.
            auto first = tarvik::text::graphemes(piece).front();
            if (!derived.empty())
                derived += ' ';
            derived += tarvik::text::uppercased(first);
            derived += piece.substr(first.size());
        }
        start = end + 1;
    }
    return derived;
}

// The kit wins, then the catalogue, then registered definitions, so registering an id that is
// already built in does not rename it.
std::string TarvikOrbCopy::name(std::string_view id)
{
    if (const auto* entry = kitEntry(id))
        return std::string(entry->name);
    if (const auto* definition = catalogued(id))
        return definition->name;
    if (const auto* definition = registered(id))
        return definition->name;
    return nameDerived(id);
}

// Makes the name a single word: "Tech Researcher" becomes "tech-researcher", and dots are dropped.
// Going byte by byte works because UTF-8 does not use the bytes of a space or a dot inside a
// longer character.
std::string TarvikOrbCopy::mentionWord(std::string_view id)
{
    std::string word;
    for (char character : tarvik::text::lowercased(name(id))) {
        if (character == ' ')
            word += '-';
        else if (character != '.')
            word += character;
    }
    return word;
}

// Registered definitions come before the catalogue here and in role() and skills(), the reverse of
// name(). An id found in both, but not in the kit, shows the registered summary under the
// catalogue's name.
std::string TarvikOrbCopy::summary(std::string_view id)
{
    if (const auto* entry = kitEntry(id))
        return std::string(entry->summary);
    if (const auto* definition = registered(id))
        return definition->summary;
    if (const auto* definition = catalogued(id))
        return definition->summary;
    return {};
}

std::string TarvikOrbCopy::role(std::string_view id)
{
    if (const auto* entry = kitEntry(id))
        return std::string(entry->role);
    if (const auto* definition = registered(id))
        return definition->role;
    if (const auto* definition = catalogued(id))
        return definition->role;
    return {};
}

std::vector<std::string> TarvikOrbCopy::skills(std::string_view id)
{
    std::vector<std::string> list;
    if (const auto* entry = kitEntry(id))
        list = entry->skills;
    else if (const auto* definition = registered(id))
        list = definition->skills;
    else if (const auto* definition = catalogued(id))
        list = definition->skills;
    // The list grows as overlays join it, so two overlays of one name add it once.
    for (const auto& overlay : overlaysOf(id))
        if (std::ranges::find(list, overlay.name) == list.end())
            list.push_back(overlay.name);
    return list;
}

// Builds up in three layers: the definition's own notes, then the overlays, which replace a note
// of the same name, then the glossary, which only fills gaps. Kit entries carry no notes, so a kit
// id found in neither other source starts with none.
std::map<std::string, std::string> TarvikOrbCopy::skillNotes(std::string_view id)
{
    std::map<std::string, std::string> notes;
    if (const auto* definition = registered(id))
        notes = definition->skillNotes;
    else if (const auto* definition = catalogued(id))
        notes = definition->skillNotes;
    for (const auto& overlay : overlaysOf(id))
        notes[overlay.name] = overlay.instructions;
    for (const auto& skill : skills(id)) {
        if (notes.contains(skill))
            continue;
        if (auto note = TarvikSkillGlossary::note(skill))
            notes[skill] = *note;
    }
    return notes;
}

// Registered definitions are not consulted, so an id found only there gets an empty mission and
// detail() shows just its summary.
std::string TarvikOrbCopy::mission(std::string_view id)
{
    if (const auto* entry = kitEntry(id))
        return std::string(entry->mission);
    if (const auto* definition = catalogued(id))
        return definition->mission;
    return {};
}

std::string TarvikOrbCopy::detail(std::string_view id)
{
    auto text = summary(id);
    auto missionText = mission(id);
    if (!missionText.empty())
        text += "\n\n" + missionText;
    return text;
}

std::vector<std::string> TarvikOrbCopy::starters(std::string_view id)
{
    const auto& byID = startersByID();
    if (auto found = byID.find(id); found != byID.end())
        return found->second;
    std::vector<std::string> suggestions;
    for (const auto& skill : skills(id)) {
        // Two at most: "forge", without an entry in the file, gets "Help me with implementation."
        // and "Help me with refactoring."
        if (suggestions.size() == 2)
            break;
        suggestions.push_back("Help me with " + skill + ".");
    }
    return suggestions;
}

TarvikDomain TarvikOrbCopy::domain(std::string_view id)
{
    if (kitEntry(id))
        return TarvikDomain::development;
    if (const auto* definition = catalogued(id))
        return definition->domain;
    return TarvikDomain::custom;
}

// Returns a copy, so later changes to the registry do not reach the caller's one. The kit is not
// consulted: a kit id found in neither source gives nothing.
std::optional<TarvikAgentDefinition> TarvikOrbCopy::definition(std::string_view id)
{
    if (const auto* definition = registered(id))
        return *definition;
    if (const auto* definition = catalogued(id))
        return *definition;
    return std::nullopt;
}

bool TarvikOrbCopy::builtIn(std::string_view id)
{
    return kitEntry(id) != nullptr || catalogued(id) != nullptr;
}

bool TarvikOrbCopy::needsAProject(std::string_view id)
{
    if (kitEntry(id))
        return true;
    // Reading files is not enough by itself; the agent must also be allowed to write them or to
    // run commands.
    if (const auto* definition = catalogued(id))
        return definition->grant.readFiles && (definition->grant.writeFiles || definition->grant.runCommands);
    return false;
}

// Built on the first call and fixed from then on. The kit ids come first in the order written
// here, then the catalogue's in its own order; "orb", "reviewer" and ids found only in extra() are
// left out.
const std::vector<std::string>& TarvikOrbCopy::everyone()
{
    static const std::vector<std::string> ids = [] {
        std::vector<std::string> built{"luna", "atlas", "forge", "nova", "iris", "aegis", "mira"};
        for (const auto& definition : TarvikCatalogue::all())
            if (definition.id != "reviewer")
                built.push_back(definition.id);
        return built;
    }();
    return ids;
}

// Compares names, not ids, so two agents with different ids but one name are reported. "orb" is
// counted separately because everyone() omits it. Each name appears once, in the sorted order of
// the map.
std::vector<std::string> TarvikOrbCopy::duplicateNames()
{
    std::map<std::string, int> counts;
    ++counts[name("orb")];
    for (const auto& id : everyone())
        ++counts[name(id)];
    std::vector<std::string> duplicates;
    for (const auto& [agentName, count] : counts)
        if (count >= 2)
            duplicates.push_back(agentName);
    return duplicates;
}

// An absent file, broken JSON and a missing "starters" key all end in an empty map, so the caller
// sees no exception and falls back to its own suggestions.
std::map<std::string, std::vector<std::string>, std::less<>> TarvikOrbCopy::readStarters(
    const std::optional<std::filesystem::path>& file)
{
    if (!file)
        return {};
    try {
        auto contents = tarvik::readFileIfPresent(*file);
        if (!contents)
            return {};
        auto document = tarvik::json::parse(*contents);
        auto starters = tarvik::json::decode<std::map<std::string, std::vector<std::string>>>(
            document.at("starters"), tarvik::json::Path{}.child("starters"));
        // The decoded map has the default comparator and so is another type; its entries are
        // copied into one that a string_view can search.
        return {starters.begin(), starters.end()};
    } catch (const std::exception&) {
        return {};
    }
}
