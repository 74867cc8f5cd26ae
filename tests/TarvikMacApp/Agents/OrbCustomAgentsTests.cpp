/*
 * Checks how a user's own agents are kept in one JSON file per account. A store loads its file
 * when it is constructed, changes file through use(), and on save updates its list, registers the
 * agent with TarvikOrbCopy and queues the write. Because writes are queued, tests that look at the
 * disk or at a write error call settleWrites() first. Registrations are process-wide and outlive a
 * store, so the fixture clears them, while a TarvikHome member provides the folder the files live
 * in.
 */
#include "TarvikMacApp/Agents/OrbCustomAgents.hpp"

#include "Support/KeptAside.hpp"
#include "Support/SettledWrites.hpp"
#include "Support/TarvikHome.hpp"
#include "TarvikMacApp/Agents/OrbCopy.hpp"
#include "TarvikPlatform/Folders.hpp"
#include "TarvikPlatform/Json.hpp"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// The least these tests need for an agent that can be saved and loaded again: an id, a user origin
// and a name.
TarvikAgentDefinition agentNamed(std::string id, std::string name = "Helper")
{
    TarvikAgentDefinition agent;
    agent.id = std::move(id);
    agent.origin = TarvikAgentOrigin::user;
    agent.name = std::move(name);
    return agent;
}

// Keeps the store's order, so comparisons also check where an agent was placed.
std::vector<std::string> idsIn(const TarvikOrbCustomAgentStore& store)
{
    std::vector<std::string> ids;
    for (const auto& definition : store.definitions())
        ids.push_back(definition.id);
    return ids;
}

} // namespace

class CustomAgentStore : public ::testing::Test {
protected:
    void TearDown() override { TarvikOrbCopy::extra().clear(); }

    fs::path folder() const { return TarvikOrbCustomAgentStore::folder(); }
    // Writes past the store, to prepare or alter a file without its knowledge.
    void writeFile(std::string_view name, std::string_view contents) const
    {
        home.write((folder() / name).string(), contents);
    }

    tarvik::testing::TarvikHome home;
};

TEST_F(CustomAgentStore, NamesOneFilePerAccount)
{
    // Letter case does not matter: "ABC" and "abc" lead to the same file. An empty account and no
    // account at all share the guest file.
    EXPECT_EQ(TarvikOrbCustomAgentStore::url("ABC").filename(), "custom-agents-b885c8b.json");
    EXPECT_EQ(TarvikOrbCustomAgentStore::url("abc").filename(), "custom-agents-b885c8b.json");
    EXPECT_EQ(TarvikOrbCustomAgentStore::url("").filename(), "custom-agents-guest.json");
    EXPECT_EQ(TarvikOrbCustomAgentStore::url(std::nullopt).filename(), "custom-agents-guest.json");
    EXPECT_EQ(TarvikOrbCustomAgentStore::folder(), tarvik::folders::appFolder());
}

TEST_F(CustomAgentStore, SavesInPlaceOrAppendsAndRegistersEachAgent)
{
    TarvikOrbCustomAgentStore store(TarvikOrbCustomAgentStore::url(std::nullopt));
    EXPECT_TRUE(store.save(agentNamed("first")));
    EXPECT_TRUE(store.save(agentNamed("second")));
    // Saving a known id replaces that agent where it stands, so "first" keeps its place ahead of
    // "second".
    EXPECT_TRUE(store.save(agentNamed("first", "Renamed")));
    EXPECT_EQ(idsIn(store), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(store.definitions().front().name, "Renamed");
    EXPECT_EQ(TarvikOrbCopy::definition("first")->name, "Renamed");

    // A second store on the same file must see all the saves, although nothing here waits for the
    // writes to settle.
    TarvikOrbCustomAgentStore reopened(store.currentFile());
    EXPECT_EQ(reopened.definitions(), store.definitions());
    EXPECT_FALSE(reopened.keptAside());
}

TEST_F(CustomAgentStore, SwitchesFilesWithTheAccount)
{
    // The shared file, which carries no account in its name, is put in place before any store
    // exists.
    writeFile("custom-agents.json", tarvik::json::dump(tarvik::json::encode(std::vector{agentNamed("shared")})));
    TarvikOrbCustomAgentStore store(TarvikOrbCustomAgentStore::url(std::nullopt));

    store.use("");
    EXPECT_TRUE(fs::exists(folder() / "custom-agents.json")) << "a guest never takes the shared file over";

    // The first named account takes the shared file over: its agents are loaded and the file is
    // gone from its old place. The address is written in mixed case here, yet leads to the file of
    // its lower-case form.
    store.use("Ann@Example.com");
    EXPECT_EQ(idsIn(store), std::vector<std::string>{"shared"});
    EXPECT_FALSE(fs::exists(folder() / "custom-agents.json"));
    EXPECT_EQ(store.currentFile(), TarvikOrbCustomAgentStore::url("ann@example.com"));

    // The same account again does not reload: a change made behind the store's back stays unseen.
    writeFile(store.currentFile().filename().string(), "[]");
    store.use("ann@example.com");
    EXPECT_EQ(idsIn(store), std::vector<std::string>{"shared"});

    // The shared file has already been taken over, so the next account starts with nothing.
    store.use("bob@example.com");
    EXPECT_TRUE(store.definitions().empty());
    EXPECT_EQ(TarvikOrbCopy::name("shared"), "Helper") << "registrations of the earlier account stay";

    store.use("");
    EXPECT_EQ(store.currentFile().filename(), "custom-agents-guest.json");
}

TEST_F(CustomAgentStore, OnAScratchFolderIgnoresAccounts)
{
    // The file name equals that of the shared file, but the folder is another one, and use()
    // leaves the current file as it is.
    tarvik::testing::TempFolder scratch;
    TarvikOrbCustomAgentStore store(scratch / "custom-agents.json");
    store.use("ann@example.com");
    EXPECT_EQ(store.currentFile(), scratch / "custom-agents.json");
}

TEST_F(CustomAgentStore, KeepsADamagedFileAsideBeforeSavingOverIt)
{
    const auto good = tarvik::json::encode(agentNamed("kept"));
    struct Case {
        std::string name;
        std::string contents;
        std::vector<std::string> loaded;
    };
    // The first two contents cannot be read as a list, so nothing loads. In the other three a
    // single bad entry is skipped and the good one beside it is kept, wherever it stands in the
    // array.
    const std::vector<Case> cases{
        {"not an array", R"({"id": "kept", "name": "Helper"})", {}},
        {"not JSON", "[{\"id\": ", {}},
        {"one entry without a name", "[" + tarvik::json::dump(good) + R"(, {"id": "nameless"}])", {"kept"}},
        {"a non-object entry", "[7, " + tarvik::json::dump(good) + "]", {"kept"}},
        {"an id that would leave its folder",
         "[" + tarvik::json::dump(good) + R"(, {"id": "../x", "name": "X"}])",
         {"kept"}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The cases share one folder, so copies from the previous case are removed first.
        // Otherwise the count of one below would not belong to this case.
        for (const auto& copy : tarvik::testing::keptAsideCopies(folder()))
            fs::remove(copy);
        // Has to be written before the store is constructed, since that is when the contents are
        // read.
        writeFile("custom-agents-guest.json", testCase.contents);
        TarvikOrbCustomAgentStore store(TarvikOrbCustomAgentStore::url(std::nullopt));
        EXPECT_EQ(idsIn(store), testCase.loaded);

        ASSERT_TRUE(store.save(agentNamed("new")));
        tarvik::testing::settleWrites();
        ASSERT_TRUE(store.keptAside());
        // The copy must match the damaged file exactly, including the entries that could not be
        // loaded.
        EXPECT_EQ(home.read(*store.keptAside()), testCase.contents);
        EXPECT_EQ(tarvik::testing::keptAsideCopies(folder()).size(), 1u);

        // The copy is made once: the next save writes over the file that now holds all there is.
        ASSERT_TRUE(store.save(agentNamed("newer")));
        tarvik::testing::settleWrites();
        EXPECT_EQ(tarvik::testing::keptAsideCopies(folder()).size(), 1u);
    }
}

TEST_F(CustomAgentStore, ReportsASaveThatCannotHappen)
{
    TarvikOrbCustomAgentStore store(TarvikOrbCustomAgentStore::url(std::nullopt));
    // Refused are an empty id, either kind of slash, a control character (the "\t" in "tab\there")
    // and two dots anywhere, even inside a word as in "up..there". The save returns false at once
    // and leaves a problem to read.
    for (std::string id : {"", "a/b", "a\\b", "..", "tab\there", "up..there"}) {
        EXPECT_FALSE(store.save(agentNamed(id))) << id;
        EXPECT_TRUE(store.saveProblem()) << id;
    }
    EXPECT_TRUE(store.definitions().empty());
    // A refused agent is not registered either, so the list and the registry stay in step.
    EXPECT_FALSE(TarvikOrbCopy::definition("a/b"));

    // A folder where the file should be: nothing can be written there.
    fs::create_directories(folder() / "custom-agents-blocked.json");
    TarvikOrbCustomAgentStore blocked(folder() / "custom-agents-blocked.json");
    // True means accepted and queued, not written. The failure of the write itself becomes visible
    // through saveProblem() once the writes have settled.
    EXPECT_TRUE(blocked.save(agentNamed("waiting"))) << "queued";
    tarvik::testing::settleWrites();
    EXPECT_TRUE(blocked.saveProblem());
    EXPECT_EQ(idsIn(blocked), std::vector<std::string>{"waiting"}) << "the agent stays in memory for the next save";

    // The first store still carries the problem from its last refused id, and a save that is
    // accepted clears it.
    EXPECT_TRUE(store.save(agentNamed("fine")));
    EXPECT_FALSE(store.saveProblem());
}
