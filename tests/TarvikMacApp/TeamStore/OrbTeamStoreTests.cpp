/*
 * Checks how teams are kept in JSON files chosen by account: what a save writes, what a load
 * accepts, when two teams count as one, and how a chat key leads back to a team. The store keeps
 * its list in memory and a write may still be pending when save returns, so tests call
 * settleWrites() before they inspect a file or a save problem. Many tests open a second store on
 * the same file and compare the two, which shows that disk and memory agree.
 */
#include "TarvikMacApp/TeamStore/OrbTeamStore.hpp"

#include "Support/KeptAside.hpp"
#include "Support/SettledWrites.hpp"
#include "Support/TarvikHome.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Each call draws a new id, so two teams made with equal arguments are still different values.
// Tests that need the same team twice copy it.
TarvikOrbTeam teamOf(std::string name, std::vector<std::string> members, double created = 100)
{
    return {.id = tarvik::Uuid::random(),
            .name = std::move(name),
            .members = std::move(members),
            .files = {},
            .brief = {},
            .created = tarvik::Date{created}};
}

// Keeps the store's order, so comparing the result also checks where each team stands.
std::vector<std::string> namesIn(const TarvikOrbTeamStore& store)
{
    std::vector<std::string> names;
    for (const auto& team : store.teams())
        names.push_back(team.name);
    return names;
}

} // namespace

// gtest builds a new fixture for each test, so each one gets its own TarvikHome. The paths come
// from the store's own static functions; with no account the file is teams-guest.json.
class OrbTeamStoreTest : public ::testing::Test {
protected:
    fs::path folder() const { return TarvikOrbTeamStore::folder(); }
    fs::path guestFile() const { return TarvikOrbTeamStore::url(std::nullopt); }
    void writeFile(std::string_view name, std::string_view contents) const
    {
        home.write((folder() / name).string(), contents);
    }
    std::string readFile(std::string_view name) const
    {
        // Without this the file could be read before a save just made has reached it.
        tarvik::testing::settleWrites();
        return home.read(folder() / name);
    }

    tarvik::testing::TarvikHome home;
};

TEST_F(OrbTeamStoreTest, ATeamReadsBackAsItWasWrittenInTheCompactStrictForm)
{
    TarvikOrbTeamStore store(guestFile());
    // The spaces around the name and the half second in the time are there to be lost if the store
    // trimmed or rounded what it writes.
    TarvikOrbTeam crew = teamOf(" Crew ", {"luna", "orb"}, 12.5);
    crew.files = {"/home/ada/plan.md", "/home/ada/src"};
    crew.brief = "Ship the beta.";
    store.save(crew);

    const auto written = tarvik::json::parse(readFile("teams-guest.json"));
    ASSERT_TRUE(written.is_array());
    const auto& object = written.at(0);
    std::vector<std::string> keys;
    // The expected order is that of the encoding, not of the alphabet, so the JSON type has to
    // keep keys as they were inserted.
    for (const auto& [key, value] : object.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "members", "files", "brief", "created"}));
    EXPECT_EQ(object["id"], crew.id.string()) << "upper-case canonical text";
    EXPECT_EQ(object["created"], 12.5);
    EXPECT_EQ(readFile("teams-guest.json").find('\n'), std::string::npos) << "written without indentation";

    TarvikOrbTeamStore reopened(guestFile());
    EXPECT_EQ(reopened.teams(), std::vector<TarvikOrbTeam>{crew});
    // The id in a key may be in either case, though the team: prefix may not, as a later test
    // shows.
    EXPECT_EQ(reopened.team("team:" + tarvik::text::lowercased(crew.id.string())), crew) << "either letter case";
}

TEST_F(OrbTeamStoreTest, TeamsWithTheSameTrimmedNameInAnyCaseAndTheSameMembersAreOne)
{
    // In the first case both names come down to design, and both member lists to the set of luna
    // and atlas, so order and repeats do not matter. Space inside a name does: De sign and design
    // stay apart.
    const struct {
        TarvikOrbTeam first;
        TarvikOrbTeam second;
        bool same;
    } cases[] = {
        {teamOf(" Design\n", {"luna", "atlas"}), teamOf("design", {"atlas", "luna", "atlas"}), true},
        {teamOf("Design", {"luna"}), teamOf("Design", {"luna", "atlas"}), false},
        {teamOf("Design", {"luna"}), teamOf("Build", {"luna"}), false},
        {teamOf("De sign", {}), teamOf("design", {}), false},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(TarvikOrbTeamStore::isSameTeam(entry.first, entry.second), entry.same)
            << entry.first.name << " / " << entry.second.name;

    // Read from a file, the later of two same teams goes and the file is written again at once.
    const auto first = teamOf(" Design ", {"luna", "atlas"});
    const auto other = teamOf("Build", {"forge"});
    // Encoded by hand because save() would already have merged the two same teams, and the load
    // would have nothing to do.
    writeFile("teams-guest.json", tarvik::json::dump(tarvik::json::encode(
                                      std::vector{first, teamOf("design", {"atlas", "luna", "atlas"}), other})));
    TarvikOrbTeamStore store(guestFile());
    // The earlier team wins with its own id and untrimmed name, and the unrelated one after the
    // pair is kept.
    EXPECT_EQ(store.teams(), (std::vector<TarvikOrbTeam>{first, other}));
    EXPECT_EQ(TarvikOrbTeamStore(guestFile()).teams(), store.teams()) << "the file holds what was kept";
}

TEST_F(OrbTeamStoreTest, ADamagedTeamCostsOnlyItselfAndTheFileIsKeptAsideBeforeASave)
{
    const auto good = tarvik::json::dump(tarvik::json::encode(teamOf("Kept", {"luna"})));
    // The first three cases damage one element of a sound array, so Kept survives. In the last two
    // the whole text is unusable, and even a valid team is refused when no array surrounds it.
    const struct {
        std::string name;
        std::string contents;
        std::vector<std::string> loaded;
    } cases[] = {
        {"a team without a brief",
         "[" + good + R"(, {"id": "00000000-0000-0000-0000-000000000001", "name": "Half", "members": [], )" +
             R"("files": [], "created": 1}])",
         {"Kept"}},
        {"a member that is not text",
         "[" + good + R"(, {"id": "00000000-0000-0000-0000-000000000002", )" +
             R"("name": "N", "members": [7], "files": [], "brief": "", "created": 1}])",
         {"Kept"}},
        {"an id that is no UUID",
         "[" + good + R"(, {"id": "team-1", "name": "N", "members": [], "files": [], )" +
             R"("brief": "", "created": 1}])",
         {"Kept"}},
        {"not JSON", "[{\"id\": ", {}},
        {"not an array", good, {}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        // Copies left by the previous case would spoil the count of one at the end of this round.
        for (const auto& copy : tarvik::testing::keptAsideCopies(folder()))
            fs::remove(copy);
        writeFile("teams-guest.json", entry.contents);
        TarvikOrbTeamStore store(guestFile());
        EXPECT_EQ(namesIn(store), entry.loaded);
        // Reading settles the writes first, so a write begun by the load would show here. Dropping
        // a duplicate does rewrite the file; dropping a damaged team must not, since its text
        // would be lost.
        EXPECT_EQ(readFile("teams-guest.json"), entry.contents) << "a load never writes over what it could not read";

        // The list in memory lacks the unreadable entries, so this save would erase them for good.
        // The old contents are therefore put aside first, byte for byte.
        store.save(teamOf("New", {"forge"}));
        tarvik::testing::settleWrites();
        ASSERT_TRUE(store.keptAside());
        EXPECT_EQ(home.read(*store.keptAside()), entry.contents);
        EXPECT_FALSE(store.saveProblem());
        // No team has this id. The call gives the store another chance to put the file aside,
        // which must not produce a second copy.
        store.remove(tarvik::Uuid::random());
        tarvik::testing::settleWrites();
        EXPECT_EQ(tarvik::testing::keptAsideCopies(folder()).size(), 1u) << "kept aside once";
        EXPECT_EQ(namesIn(TarvikOrbTeamStore(guestFile())), namesIn(store));
    }
}

TEST_F(OrbTeamStoreTest, AnEditedTeamKeepsItsIdSoItsChatsStayWithIt)
{
    TarvikOrbTeamStore store(guestFile());
    // Put in front of the edited team, so that staying in second place can be told from moving to
    // the front.
    const auto before = teamOf("Other", {"nova"});
    const auto design = teamOf("Design", {"luna", "atlas"}, 10);
    store.save(before);
    store.save(design);
    const std::string chatKey = design.chatKey();

    // Edited by id: replaced in place.
    auto renamed = design;
    renamed.files = {"/tmp/brief.md"};
    // The copy has the id of the stored team, so it is replaced where it stands and the list does
    // not grow.
    store.save(renamed);
    EXPECT_EQ(store.teams()[1], renamed);

    // Made again as a new team that is the same one: it takes the old team's place, id and time.
    auto remade = teamOf("  DESIGN", {"atlas", "luna"}, 99);
    // Names and members match the stored team, so the store merges them: id and time 10 come from
    // the old team, the name from the new one. The argument keeps its own id, so a caller has to
    // go on with the returned team.
    const auto kept = store.save(remade);
    EXPECT_EQ(kept.id, design.id);
    EXPECT_EQ(kept.created, design.created);
    EXPECT_EQ(kept.name, "  DESIGN");
    EXPECT_EQ(namesIn(store), (std::vector<std::string>{"Other", "  DESIGN"}));
    ASSERT_TRUE(store.team(chatKey));
    EXPECT_EQ(store.team(chatKey)->name, "  DESIGN");
    // The id drawn for the remade team was never stored, so a chat opened under it would belong to
    // no team.
    EXPECT_FALSE(store.team(remade.chatKey()));
    EXPECT_EQ(TarvikOrbTeamStore(guestFile()).teams(), store.teams());
}

TEST_F(OrbTeamStoreTest, OnlyATeamKeyWithAKnownIdNamesATeam)
{
    TarvikOrbTeamStore store(guestFile());
    const auto team = teamOf("Crew", {"forge"});
    store.save(team);
    const std::string id = team.id.string();
    // The wrong prefix case, a space at either end, a bare prefix, a plain agent id, an unknown id
    // and an id short of its first character: near misses are refused, not repaired.
    for (const std::string& key :
         {"Team:" + id, "team:" + id + " ", " team:" + id, std::string("team:"), std::string("orb"),
          "team:" + tarvik::Uuid::random().string(), "team:" + id.substr(1)})
        EXPECT_FALSE(store.team(key)) << key;

    store.remove(team.id);
    EXPECT_TRUE(store.teams().empty());
    EXPECT_FALSE(store.team("team:" + id));
}

TEST_F(OrbTeamStoreTest, TheStoreFollowsTheAccountAndTheFirstAccountTakesTheSharedFile)
{
    // The name carries text derived from the account, not the account itself.
    EXPECT_EQ(TarvikOrbTeamStore::url("ABC").filename(), "teams-b885c8b.json");
    // The shared file has to exist before any account is used, because the first account to arrive
    // takes it over.
    writeFile("teams.json", tarvik::json::dump(tarvik::json::encode(std::vector{teamOf("Old", {"luna"})})));
    TarvikOrbTeamStore store(guestFile());
    store.save(teamOf("Guest", {"nova"}));

    // The shared file's teams become this account's and the file is gone afterwards, which is why
    // the second account below starts empty.
    store.use("Ann@Example.com");
    EXPECT_EQ(namesIn(store), std::vector<std::string>{"Old"});
    EXPECT_FALSE(fs::exists(folder() / "teams.json"));
    // The same account in other letters is the same file, and it is not read again.
    writeFile(store.currentFile().filename().string(), "[]");
    // The file now holds an empty array, so still seeing Old proves that the list in memory was
    // kept.
    store.use("ann@example.com");
    EXPECT_EQ(namesIn(store), std::vector<std::string>{"Old"});

    store.use("bob@example.com");
    EXPECT_TRUE(store.teams().empty());
    store.use("");
    EXPECT_EQ(namesIn(store), std::vector<std::string>{"Guest"});

    // A store opened on a path outside the usual folder stays on that path, whatever account it is
    // told to use.
    tarvik::testing::TempFolder scratch;
    TarvikOrbTeamStore onScratch(scratch / "teams.json");
    onScratch.use("ann@example.com");
    EXPECT_EQ(onScratch.currentFile(), scratch / "teams.json");
}

TEST_F(OrbTeamStoreTest, AFailedWriteIsReportedAndTheListKeepsTheChange)
{
    tarvik::testing::TempFolder scratch;
    // The folder gone is never created, so the write has nowhere to go.
    TarvikOrbTeamStore store(scratch / "gone" / "teams.json");
    store.save(teamOf("Crew", {"forge"}));
    EXPECT_EQ(namesIn(store), std::vector<std::string>{"Crew"});
    // The failure is known only once the write has been tried; the list above already holds the
    // new team by then.
    tarvik::testing::settleWrites();
    ASSERT_TRUE(store.saveProblem());
    EXPECT_NE(store.saveProblem()->find("could not be saved"), std::string::npos);
}
