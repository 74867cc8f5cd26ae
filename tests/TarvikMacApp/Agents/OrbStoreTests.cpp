/*
 * Tests the store of published agents, which keeps listings, install dates and run counts in one
 * JSON file. The tests change a store through publish, install, countRun, review and withdraw,
 * then look at its memory, at the file, or at a second store opened on that file. Time comes from
 * a manual clock, so review eligibility, which depends on days since install and on completed
 * runs, can be stepped through exactly.
 */
#include "Support/KeptAside.hpp"
#include "Support/SettledWrites.hpp"
#include "Support/TarvikHome.hpp"
#include "TarvikMacApp/Agents/OrbStore.hpp"
#include "TarvikPlatform/Json.hpp"

#include <gtest/gtest.h>

namespace {

using tarvik::testing::keptAsideCopies;
using tarvik::testing::TempFolder;
using Eligibility = TarvikReviewEligibility;

constexpr double day = 86400;

class OrbStoreTest : public ::testing::Test {
protected:
    std::unique_ptr<TarvikOrbStore> open(const std::string& account = "ada")
    {
        return std::make_unique<TarvikOrbStore>(account, file, clock);
    }

    static TarvikAgentDefinition scout()
    {
        TarvikAgentDefinition definition;
        definition.id = "scout";
        definition.origin = TarvikAgentOrigin::builtIn;
        definition.name = "Scout";
        definition.grant = TarvikCapabilityGrant::builder();
        definition.autonomy = TarvikAutonomy::autonomous;
        definition.model = TarvikModelChoice{"openai", "gpt", std::nullopt, false};
        definition.maySpawn = 3;
        return definition;
    }

    // Settles the writes before reading, so that the parsed document holds the store's last save.
    tarvik::json::Value onDisk() const
    {
        tarvik::testing::settleWrites();
        return tarvik::json::parse(folder.read(file));
    }

    TempFolder folder;
    // Must stay declared after folder: members are initialised in order of declaration, and this
    // path is built from it.
    std::filesystem::path file = folder / "store.json";
    tarvik::ManualClock clock{tarvik::Date{700'000'000}};
};

TEST_F(OrbStoreTest, PublishInstallAndReviewSurviveAReopen)
{
    auto store = open();
    EXPECT_TRUE(store->listings().empty());
    EXPECT_FALSE(std::filesystem::exists(file)) << "a new store writes nothing until it changes";

    store->publish(scout(), true);
    const auto listed = store->listing("scout");
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->publisher, "ada");
    EXPECT_EQ(listed->definition, TarvikStore::shareable(scout()));
    EXPECT_TRUE(listed->isOfficial);

    store->setAccount("ben");
    // Publishing a listed id again adds no second entry and does not change its owner: ada is
    // still the publisher when eligibility is asked at the end.
    store->publish(scout(), false);
    EXPECT_EQ(store->listings().size(), 1u) << "an id is listed once, whoever asks";
    EXPECT_EQ(store->review("scout", 5, "x"), Eligibility::tooSoon(1)) << "never installed here";

    store->install("scout");
    const auto firstDate = store->installedAt().at("scout");
    clock.advance(2 * day);
    // A repeated install neither raises the count nor moves the date, so the two days since the
    // first install still count towards a review.
    store->install("scout");
    EXPECT_EQ(store->listing("scout")->installs, 1);
    EXPECT_EQ(store->installedAt().at("scout"), firstDate);
    // Time is checked before use: without an install the answer was tooSoon, and now that two days
    // have passed the three missing runs are what is reported.
    EXPECT_EQ(store->review("scout", 4, "nice"), Eligibility::notUsedEnough(3)) << "no runs in the file";

    for (int run = 0; run < 3; ++run)
        store->countRun("scout");
    store->countRun("unlisted");
    EXPECT_FALSE(store->runs().contains("unlisted"));
    // A rating of 7 and text with spaces around it do not make the store refuse the review.
    EXPECT_EQ(store->review("scout", 7, "  Solid work.\n"), Eligibility::allowed());
    clock.advance(60);
    EXPECT_EQ(store->review("scout", 2, "On second thoughts"), Eligibility::allowed());
    ASSERT_EQ(store->listing("scout")->reviews.size(), 1u) << "the edit replaces the first review";

    const auto reopened = open("cleo");
    EXPECT_EQ(reopened->listings(), store->listings());
    EXPECT_EQ(reopened->installedAt(), store->installedAt());
    EXPECT_EQ(reopened->runs().at("scout"), 3);
    const auto review = reopened->listing("scout")->reviews.front();
    EXPECT_EQ(review.account, "ben");
    EXPECT_EQ(review.stars, 2);
    // Two days and 60 seconds have passed since the install, 172,860 seconds, which count as 2
    // whole days.
    EXPECT_EQ(review.heldForDays, 2);
    EXPECT_EQ(review.completedRuns, 3);
    EXPECT_EQ(reopened->eligibility("scout"), Eligibility::allowed())
        << "install dates and runs belong to the computer";
    reopened->setAccount("ada");
    EXPECT_EQ(reopened->eligibility("scout"), Eligibility::yourOwn());
    // An id with no listing gets the same answer as one's own agent.
    EXPECT_EQ(reopened->eligibility("nobody"), Eligibility::yourOwn());

    const auto document = onDisk();
    EXPECT_EQ(document.size(), 3u);
    EXPECT_TRUE(document["listings"][0]["published"].is_number());
    EXPECT_EQ(document["listings"][0]["reviews"][0]["text"], "On second thoughts");
}

TEST_F(OrbStoreTest, WithdrawKeepsInstallDatesSoAReturningAgentIsNotCountedAgain)
{
    auto store = open();
    store->publish(scout(), false);
    store->install("scout");
    store->withdraw("scout");
    EXPECT_FALSE(store->listing("scout"));
    store->publish(scout(), false);
    store->install("scout");
    // The new listing starts at zero, and since the install date outlived the withdrawal, this
    // install is not a first one and adds nothing.
    EXPECT_EQ(store->listing("scout")->installs, 0);

    store->install("ghost");
    EXPECT_FALSE(store->installedAt().contains("ghost")) << "an unlisted id gets no install date";
}

TEST_F(OrbStoreTest, ADamagedFileIsKeptAsideBeforeTheFirstSaveOverIt)
{
    // The three texts fail at different depths: in parsing, in the set of keys, and in the type of
    // a single run count. Each must lead to an empty store and a kept copy.
    const std::pair<const char*, std::string> damaged[] = {
        {"not JSON", "{listings"},
        {"a key missing", R"({"listings":[],"installedAt":{}})"},
        {"a wrong type", R"({"listings":[],"installedAt":{},"runs":{"scout":"three"}})"},
    };
    for (const auto& [what, contents] : damaged) {
        // A folder for each case, so that the count of kept copies below is that case's alone.
        TempFolder own;
        own.write("store.json", contents);
        TarvikOrbStore store("ada", own / "store.json", clock);
        EXPECT_TRUE(store.listings().empty()) << what;
        EXPECT_EQ(own.read("store.json"), contents) << what << ": nothing is written on opening";

        store.publish(scout(), false);
        tarvik::testing::settleWrites();
        const auto copies = keptAsideCopies(own.path());
        ASSERT_EQ(copies.size(), 1u) << what;
        EXPECT_EQ(own.read(copies.front()), contents) << what;
        EXPECT_EQ(store.keptAside(), copies.front());
        EXPECT_EQ(tarvik::json::parse(own.read("store.json"))["listings"].size(), 1u) << what;
    }
}

TEST_F(OrbStoreTest, AFailedWriteIsReportedAndTheStateKeptForTheNextSave)
{
    // A plain file where the parent folder belongs makes the write fail whatever the user's
    // permissions are.
    folder.write("blocked", "a file where the folder should be");
    TarvikOrbStore store("ada", folder / "blocked" / "store.json", clock);
    store.publish(scout(), false);
    tarvik::testing::settleWrites();
    ASSERT_TRUE(store.saveProblem());
    EXPECT_NE(store.saveProblem()->find("could not be saved"), std::string::npos);
    EXPECT_TRUE(store.listing("scout")) << "memory keeps the change";

    std::filesystem::remove(folder / "blocked");
    std::filesystem::create_directory(folder / "blocked");
    // This save writes the whole state, not just the install: the listing published during the
    // failure reaches the disk with it, and the reported problem is cleared.
    store.install("scout");
    tarvik::testing::settleWrites();
    EXPECT_FALSE(store.saveProblem());
    EXPECT_EQ(tarvik::json::parse(folder.read(folder / "blocked" / "store.json"))["listings"][0]["installs"], 1);
}

TEST(OrbStoreLocation, TheDefaultFileLiesInTheApplicationFolderWhichItCreates)
{
    tarvik::testing::TarvikHome home;
    const auto url = TarvikOrbStore::defaultURL();
    EXPECT_EQ(url.filename(), "store.json");
    EXPECT_EQ(url.parent_path().filename(), "Tarvik");
    // No store has been opened here, so asking for the path is enough for the folder to exist.
    EXPECT_TRUE(std::filesystem::is_directory(url.parent_path()));
}

} // namespace
