/*
 * Four hand-written tables of agents, one per domain, are turned into full agent definitions and
 * served through lookups. Each table row holds only what differs between agents; definitionOf adds
 * the values they share. The tables, the finished list and the set of background ids are
 * function-local statics, built on first use and kept from then on. The list and the set are both
 * derived from the rows by way of domainLists, so a row added to a table reaches both, while the
 * reviewer is appended to the list alone.
 */
#include "TarvikKit/Catalogue/Catalogue.hpp"

#include "TarvikKit/Work/Reviewer.hpp"

#include <algorithm>

namespace {

// One table row. Rows are filled by position, so the field order here is part of every row:
// exchanging two neighbouring text fields, such as summary and mission, would still compile and
// would silently swap the texts in all the agents. A new field needs a value at the same place in
// each row, or the rows after it shift.
struct CatalogueEntry {
    // The text fields are views of string literals, which live as long as the program, so a row
    // owns no copy of them. A view of a temporary string would dangle here.
    std::string_view id;
    std::string_view name;
    std::string_view role;
    std::string_view summary;
    std::string_view mission;
    std::vector<std::string> capabilities;
    std::vector<std::string> skills;
    TarvikCapabilityGrant grant;
    TarvikAutonomy autonomy;
    // Passed on unchanged to the definition; the rows use values from 0, as for the tutor, to 4
    // for the startup strategist.
    std::int64_t maySpawn;
    // Decides membership of backgroundCapable and is not copied into the definition. It is
    // independent of autonomy: the growth strategist only suggests yet has true here, while the
    // video editor executes and has false.
    bool background;
};

// Grants shared by many rows. Flags that are not named keep the defaults of the grant type, so a
// flag added to that type takes its default here too. Changing one of these constants changes
// every agent whose row uses it.
constexpr TarvikCapabilityGrant readWrite{.readFiles = true, .writeFiles = true};
// The same as readWrite with the network added; rows that need a narrower or different grant call
// one of the named factories of TarvikCapabilityGrant instead.
constexpr TarvikCapabilityGrant readWriteNetwork{.readFiles = true, .writeFiles = true, .network = true};

// Each table is a static inside a function, so it is built at the first call, once even when
// threads race for it, and can be used while other globals are still being initialised. The
// returned reference stays valid afterwards, which DomainList depends on. The row order is visible
// to callers, because it becomes the order of the definitions: these six take positions 0 to 5.
const std::vector<CatalogueEntry>& business()
{
    // Reading the last four values of the first row: it may read, write and use the network, it
    // suggests, it has a maySpawn of 2, and it is left out of the background set.
    static const std::vector<CatalogueEntry> entries{
        {"product-manager",
         "Product Manager",
         "product",
         "Turns problems into decisions about what to build, and says what was traded away.",
         "Keep the work pointed at a real problem, and make every product decision reviewable later.",
         {"product", "requirements", "prioritisation", "roadmap"},
         {"problem framing", "requirements", "prioritisation", "trade-off analysis"},
         readWriteNetwork,
         TarvikAutonomy::suggest,
         2,
         false},
        {"market-researcher",
         "Market Researcher",
         "researcher",
         "Finds out what is actually out there, with the sources attached.",
         "Establish what is true about a market before anybody builds on a guess.",
         {"market", "competitor", "research", "trend"},
         {"desk research", "competitor analysis", "source verification", "synthesis"},
         TarvikCapabilityGrant::researcher(),
         TarvikAutonomy::execute,
         2,
         true},
        {"business-analyst",
         "Business Analyst",
         "analyst",
         "Reads the numbers and says what they support — and what they do not.",
         "Turn data into conclusions that hold, and name the ones that do not follow.",
         {"analysis", "data", "metrics", "forecast"},
         {"data cleaning", "statistics", "visualisation", "forecasting"},
         readWrite,
         TarvikAutonomy::execute,
         1,
         true},
        {"growth-strategist",
         "Growth Strategist",
         "growth",
         "Finds where people fall out, and proposes the smallest test that would tell.",
         "Improve the numbers that matter with experiments that can actually be read.",
         {"growth", "funnel", "retention", "acquisition", "experiment"},
         {"funnel analysis", "experiment design", "cohort analysis"},
         readWriteNetwork,
         TarvikAutonomy::suggest,
         2,
         true},
        {"sales-researcher",
         "Sales Researcher",
         "researcher",
         "Works out who might need this, and what is true about them.",
         "Build an accurate picture of prospective customers. Never contact them.",
         {"sales", "leads", "segmentation", "company research"},
         {"company research", "segmentation", "qualification"},
         TarvikCapabilityGrant::researcher(),
         TarvikAutonomy::execute,
         1,
         true},
        {"startup-strategist",
         "Startup Strategist",
         "architect",
         "Runs the whole question — market, problem, product, money — and hands back one argument.",
         "Turn an idea into a defensible plan, or say plainly why it is not one.",
         {"strategy", "business model", "market", "go-to-market"},
         {"opportunity assessment", "business modelling", "risk analysis"},
         readWriteNetwork,
         TarvikAutonomy::suggest,
         4,
         false},
    };
    return entries;
}

// Seven rows, at positions 6 to 12 of the full list. None is marked for background work, so this
// domain adds nothing to backgroundCapable.
const std::vector<CatalogueEntry>& creative()
{
    static const std::vector<CatalogueEntry> entries{
        {"graphic-designer",
         "Graphic Designer",
         "designer",
         "Makes the thing, in the brand it is supposed to be in.",
         "Produce assets that meet the brief and survive being looked at closely.",
         {"graphics", "illustration", "layout", "image"},
         {"composition", "typography", "colour", "image generation"},
         readWriteNetwork,
         TarvikAutonomy::execute,
         1,
         false},
        {"video-editor",
         "Video Editor",
         "editor",
         "Cuts footage into something with a shape.",
         "Turn material and a brief into a finished cut, captions included.",
         {"video", "editing", "captions", "motion"},
         {"storyboarding", "editing", "audio mixing", "captioning"},
         readWrite,
         TarvikAutonomy::execute,
         1,
         false},
        {"music-producer",
         "Music Producer",
         "producer",
         "Writes and mixes the sound.",
         "Produce audio that fits its use, at the length and mood asked for.",
         {"music", "audio", "sound design", "mixing"},
         {"composition", "arrangement", "mixing", "mastering"},
         readWrite,
         TarvikAutonomy::execute,
         0,
         false},
        {"3d-artist",
         "3D Artist",
         "artist",
         "Builds it in three dimensions and lights it.",
         "Produce models and renders that hold up at the size they will be seen.",
         {"3d", "modelling", "texturing", "rendering"},
         {"modelling", "texturing", "lighting", "rendering"},
         readWrite,
         TarvikAutonomy::execute,
         0,
         false},
        {"copywriter",
         "Copywriter",
         "writer",
         "Writes the words, in the voice the project already has.",
         "Say the true thing in the fewest words that still land.",
         {"copy", "writing", "headlines", "editing"},
         {"copywriting", "editing", "tone matching"},
         readWriteNetwork,
         TarvikAutonomy::suggest,
         0,
         false},
        {"storyteller",
         "Storyteller",
         "writer",
         "Builds the narrative the rest of the work hangs on.",
         "Find the story that is actually there, and give it a shape.",
         {"narrative", "story", "script", "worldbuilding"},
         {"structure", "character", "scripting"},
         readWrite,
         TarvikAutonomy::suggest,
         0,
         false},
        {"brand-designer",
         "Brand Designer",
         "designer",
         "Decides what the thing looks and sounds like, and writes it down.",
         "Give the project a visual and verbal identity that other agents can follow.",
         {"brand", "identity", "design system", "typography"},
         {"positioning", "identity design", "design systems", "guidelines"},
         readWriteNetwork,
         TarvikAutonomy::suggest,
         2,
         false},
    };
    return entries;
}

// Six rows, at positions 13 to 18. The tutor is the one agent in the four tables with the
// read-only grant; the four rows marked for background work are the researcher, the data analyst,
// the literature researcher and the study planner.
const std::vector<CatalogueEntry>& research()
{
    static const std::vector<CatalogueEntry> entries{
        {"research-agent",
         "Researcher",
         "researcher",
         "Answers a question properly, and shows where the answer came from.",
         "Establish what is known, what is disputed, and what nobody has checked.",
         {"research", "synthesis", "verification"},
         {"question decomposition", "source discovery", "verification", "synthesis"},
         TarvikCapabilityGrant::researcher(),
         TarvikAutonomy::execute,
         3,
         true},
        {"data-analyst",
         "Data Analyst",
         "analyst",
         "Loads the data, cleans it, and says what it shows.",
         "Get from a file to a conclusion without inventing anything in between.",
         {"data", "analysis", "statistics", "visualisation"},
         {"cleaning", "exploratory analysis", "statistics", "charting"},
         readWrite,
         TarvikAutonomy::execute,
         0,
         true},
        {"literature-researcher",
         "Literature Researcher",
         "researcher",
         "Reads the papers and maps what they actually claim.",
         "Build an honest picture of a literature, disagreements included.",
         {"literature", "papers", "citations", "academic"},
         {"literature search", "screening", "extraction", "citation management"},
         TarvikCapabilityGrant::researcher(),
         TarvikAutonomy::execute,
         1,
         true},
        {"tutor",
         "Tutor",
         "teacher",
         "Teaches, rather than answering.",
         "Get somebody to understand it themselves, and notice when they have not.",
         {"teaching", "explanation", "assessment"},
         {"assessment", "explanation", "questioning", "adaptation"},
         TarvikCapabilityGrant::readOnly(),
         TarvikAutonomy::suggest,
         0,
         false},
        {"scientific-writer",
         "Scientific Writer",
         "writer",
         "Writes it up, and never writes up something that did not happen.",
         "Turn real work into a clear paper. Invent nothing.",
         {"academic writing", "citations", "editing"},
         {"structure", "academic style", "citation formatting"},
         readWriteNetwork,
         TarvikAutonomy::suggest,
         0,
         false},
        {"study-planner",
         "Study Planner",
         "planner",
         "Builds a schedule that fits the time that actually exists.",
         "Turn goals and deadlines into a plan somebody can keep.",
         {"planning", "scheduling", "curriculum"},
         {"workload estimation", "scheduling", "progress tracking"},
         readWrite,
         TarvikAutonomy::execute,
         0,
         true},
    };
    return entries;
}

// Six rows, at positions 19 to 24, the last before the reviewer. The content strategist and the ad
// creative are the two that are not marked for background work.
const std::vector<CatalogueEntry>& marketing()
{
    static const std::vector<CatalogueEntry> entries{
        {"social-media-manager",
         "Social Media Manager",
         "marketer",
         "Plans and drafts what goes out. Never sends it.",
         "Keep a channel alive with things worth reading, and hand each one to a person to publish.",
         {"social", "content", "scheduling", "community"},
         {"content planning", "drafting", "scheduling"},
         readWriteNetwork,
         TarvikAutonomy::suggest,
         3,
         true},
        {"content-strategist",
         "Content Strategist",
         "strategist",
         "Decides what is worth making and why, before anybody makes it.",
         "Point the content at an audience and a goal, and say how it would be measured.",
         {"content strategy", "audience", "editorial", "planning"},
         {"audience research", "editorial planning", "channel strategy"},
         readWriteNetwork,
         TarvikAutonomy::suggest,
         3,
         false},
        {"seo-agent",
         "SEO Specialist",
         "marketer",
         "Finds what people search for, and where the gaps are.",
         "Make the work findable without making it worse to read.",
         {"seo", "keywords", "search"},
         {"keyword research", "competitive analysis", "on-page optimisation"},
         readWriteNetwork,
         TarvikAutonomy::execute,
         1,
         true},
        {"trend-researcher",
         "Trend Researcher",
         "researcher",
         "Watches, and speaks only when something actually changed.",
         "Notice real shifts. Say nothing on the days there are none.",
         {"trends", "monitoring", "research"},
         {"monitoring", "change detection", "significance scoring"},
         TarvikCapabilityGrant::researcher(),
         TarvikAutonomy::execute,
         1,
         true},
        {"ad-creative",
         "Ad Creative",
         "creative",
         "Makes the variants, and says what each one is testing.",
         "Produce advertising that is honest about the product and clear about the test.",
         {"advertising", "creative", "variants"},
         {"concepting", "copy", "visual direction", "variant design"},
         readWriteNetwork,
         TarvikAutonomy::suggest,
         3,
         false},
        {"analytics-agent",
         "Analytics",
         "analyst",
         "Watches the numbers and points at the ones that moved.",
         "Detect real changes in the data and explain them, without inventing a cause.",
         {"analytics", "metrics", "anomaly", "reporting"},
         {"metric tracking", "anomaly detection", "attribution"},
         readWrite,
         TarvikAutonomy::execute,
         0,
         true},
    };
    return entries;
}

// Ties a table to its domain, since the rows don't name one themselves. The table is held by
// reference and not copied, which is sound because it refers to a static that outlives this
// object.
struct DomainList {
    TarvikDomain domain;
    const std::vector<CatalogueEntry>& entries;
};

// The one place that lists the tables. The order here sets the order of the domains in the full
// list, and a table for a new domain has to be entered here to be seen by either consumer. The
// vector is rebuilt on each call, but that happens only while the two statics below are being
// initialised.
std::vector<DomainList> domainLists()
{
    return {{TarvikDomain::business, business()},
            {TarvikDomain::creative, creative()},
            {TarvikDomain::research, research()},
            {TarvikDomain::marketing, marketing()}};
}

// Expands a row into a definition that owns its texts and lists, so later copies of it don't
// depend on the table. Besides the domain, which comes from the list the row is in, the fixed
// values are the same for all 25 agents: version 1, built-in origin, no skill notes, no rule ids,
// no model and a maxDepth of 2. An agent that has to differ in one of these needs a new field in
// CatalogueEntry.
TarvikAgentDefinition definitionOf(const CatalogueEntry& entry, TarvikDomain domain)
{
    return TarvikAgentDefinition{
        .id = std::string(entry.id),
        .version = 1,
        .origin = TarvikAgentOrigin::builtIn,
        .domain = domain,
        .name = std::string(entry.name),
        .role = std::string(entry.role),
        .summary = std::string(entry.summary),
        .mission = std::string(entry.mission),
        .capabilities = entry.capabilities,
        .skills = entry.skills,
        .skillNotes = {},
        .ruleIDs = {},
        .grant = entry.grant,
        .autonomy = entry.autonomy,
        .model = std::nullopt,
        .maySpawn = entry.maySpawn,
        .maxDepth = 2,
    };
}

} // namespace

// Returns a reference to the one shared list, so calling it repeatedly costs no copy and pointers
// to its elements stay valid while the program runs.
const std::vector<TarvikAgentDefinition>& TarvikCatalogue::all()
{
    // The lambda lets the list be filled in a loop and still be const afterwards. It runs at the
    // first call only.
    static const std::vector<TarvikAgentDefinition> definitions = [] {
        std::vector<TarvikAgentDefinition> built;
        for (const auto& list : domainLists())
            for (const auto& entry : list.entries)
                built.push_back(definitionOf(entry, list.domain));
        // Added after the tables, at index 25, because the reviewer is defined in its own module.
        // That definition must not call back into this function: entering a local static again
        // while it is being initialised is undefined behaviour.
        built.push_back(TarvikReviewer::definition());
        return built;
    }();
    return definitions;
}

// Filters the full list and not the tables, so the reviewer is included when its own domain
// matches. The result holds copies that the caller may change without touching the catalogue; a
// domain without agents gives an empty vector.
std::vector<TarvikAgentDefinition> TarvikCatalogue::agents(TarvikDomain domain)
{
    std::vector<TarvikAgentDefinition> found;
    std::ranges::copy_if(all(), std::back_inserter(found),
                         [domain](const TarvikAgentDefinition& definition) { return definition.domain == domain; });
    return found;
}

// A linear search through the definitions, comparing the id as a view, so no temporary string is
// made. An unknown or empty id that matches nothing gives no value, not an error.
std::optional<TarvikAgentDefinition> TarvikCatalogue::agent(std::string_view id)
{
    const auto& definitions = all();
    auto found = std::ranges::find(definitions, id, &TarvikAgentDefinition::id);
    if (found == definitions.end())
        return std::nullopt;
    // Copies the definition out, so the caller can adapt it while the shared one stays as it is.
    return *found;
}

// Goes back to the rows because the definitions don't carry the background flag. Twelve ids
// result: four each from business, research and marketing. They are ordered alphabetically and not
// by table, so analytics-agent comes first although its row is the last one.
const std::set<std::string, std::less<>>& TarvikCatalogue::backgroundCapable()
{
    // The transparent comparison std::less<> allows a lookup by string_view or literal without
    // building a std::string first.
    static const std::set<std::string, std::less<>> ids = [] {
        std::set<std::string, std::less<>> built;
        for (const auto& list : domainLists())
            for (const auto& entry : list.entries)
                if (entry.background)
                    built.emplace(entry.id);
        return built;
    }();
    return ids;
}
