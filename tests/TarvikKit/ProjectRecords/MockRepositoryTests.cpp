/*
 * Checks the account, beta and brain mocks by asking for records, changing something and asking
 * again. The beta tests depend on call order: a project's sample testers appear with its first
 * request, later requests must return the same ones, and an invitation goes in front of them. The
 * brain tests share a fixture whose clock moves only by hand, so saved times can be compared
 * exactly. Staleness is worked out there in two ways, from the raw fingerprints and through
 * staleFacts, and both must name the same facts.
 */
#include "TarvikKit/ProjectRecords/MockAccountRepository.hpp"
#include "TarvikKit/ProjectRecords/MockBetaRepository.hpp"
#include "TarvikKit/ProjectRecords/MockBrainRepository.hpp"
#include "TarvikKit/ProjectRecords/MockRepositoryError.hpp"

#include "TarvikPlatform/Hash.hpp"
#include "TarvikPlatform/Json.hpp"

#include "../KitTesting.hpp"

#include <algorithm>
#include <thread>

namespace mockRepositoryTests {

// Keeps the order of the records, so comparing two results checks order as well as membership.
std::vector<tarvik::Uuid> idsOf(const auto& records)
{
    std::vector<tarvik::Uuid> ids;
    for (const auto& record : records)
        ids.push_back(record.id);
    return ids;
}

TEST(MockAccountRepository, HoldsNoneUntilConnectedThenExactlyTheLastAccount)
{
    TarvikMockAccountRepository repository(std::nullopt);
    EXPECT_FALSE(repository.appleAccount());

    const TarvikAppleAccount first{kit::uuid(1), kit::uuid(2), "issuer", "KEY1", "TEAM", {"a.b", "a.c"}};
    repository.connect(first);
    EXPECT_EQ(repository.appleAccount(), first);

    // Blank strings and an empty list must still replace the first account whole: a field left
    // over from it, such as "KEY1", would break the equality below.
    const TarvikAppleAccount second{kit::uuid(3), kit::uuid(4), "", "", "", {}};
    repository.connect(second);
    EXPECT_EQ(repository.appleAccount(), second);

    const TarvikAppleAccount sample = TarvikMockAccountRepository::sample();
    // An account given to the constructor is held at once, without a connect call.
    EXPECT_EQ(TarvikMockAccountRepository(sample).appleAccount(), sample);
}

TEST(MockBetaRepository, SeedsThreeTestersOnceAndKeepsThem)
{
    TarvikMockBetaRepository repository;
    const tarvik::Uuid project = kit::uuid(1);
    const auto testers = repository.testers(project);
    // Stops the test on a wrong count, because the testers are indexed below.
    ASSERT_EQ(testers.size(), 3u);
    std::vector<TarvikBetaTesterState> states;
    for (const auto& tester : testers) {
        states.push_back(tester.state);
        EXPECT_EQ(tester.projectID, project);
        EXPECT_FALSE(tester.lastBuildID);
    }
    // This order matters to the feedback tests, which expect the two notes to name the opened and
    // the installed tester.
    EXPECT_EQ(states, (std::vector{TarvikBetaTesterState::opened, TarvikBetaTesterState::installed,
                                   TarvikBetaTesterState::invited}));
    EXPECT_EQ(testers[0].deviceUDID, "00008110-001A2B3C4D5E6F7A");
    EXPECT_EQ(testers[1].deviceUDID, "00008110-009Z8Y7X6W5V4U3T");
    EXPECT_FALSE(testers[2].deviceUDID);
    EXPECT_EQ(repository.testers(project), testers);
    // Another project gets testers with other ids, so records are not shared between projects.
    EXPECT_NE(idsOf(repository.testers(kit::uuid(2))), idsOf(testers));
}

TEST(MockBetaRepository, FeedbackComesFromTheTestersWhoInstalledOneClockReadingApart)
{
    // The clock stands still unless advanced, which lets the note times below be worked out to the
    // second.
    const auto clock = std::make_shared<tarvik::ManualClock>(tarvik::Date{800'000'000});
    TarvikMockBetaRepository repository(clock);
    const tarvik::Uuid project = kit::uuid(1);

    // Invitations before the first look get no feedback: the notes still go to the sample testers.
    const auto invited = repository.inviteTester("  New.Person@Example.COM ", project);
    // The address is kept as typed: spaces are not trimmed and capitals are not lowered.
    EXPECT_EQ(invited.email, "  New.Person@Example.COM ");
    EXPECT_EQ(invited.state, TarvikBetaTesterState::invited);

    const auto notes = repository.feedback(project);
    ASSERT_EQ(notes.size(), 2u);
    const auto testers = repository.testers(project);
    // One invited tester plus three samples. The invitation takes index 0, so the opened and
    // installed samples move from 0 and 1 to 1 and 2.
    ASSERT_EQ(testers.size(), 4u);
    EXPECT_EQ(testers[0], invited);
    EXPECT_EQ(notes[0].testerID, testers[1].id); // opened
    EXPECT_EQ(notes[1].testerID, testers[2].id); // installed
    // 25'200 seconds is seven hours before the clock's reading. The second note is another 68'400
    // seconds (nineteen hours) older, which puts it 93'600 seconds before the reading.
    EXPECT_EQ(notes[0].createdAt, (tarvik::Date{800'000'000 - 25'200}));
    EXPECT_EQ(notes[0].createdAt.secondsSince(notes[1].createdAt), 68'400);
    EXPECT_EQ(notes[0].text, "The streak ring animates every time I open it — distracting.");
    EXPECT_EQ(notes[1].deviceInfo, "iPhone 16 · iOS 26.0");

    // Kept as first made, whatever happens to the testers or the clock later.
    clock->advance(3600);
    repository.inviteTester("later@example.com", project);
    // Notes made anew here would be dated 3600 seconds later, so equality shows that the first
    // ones were stored.
    EXPECT_EQ(repository.feedback(project), notes);
}

TEST(MockBetaRepository, FeedbackFirstSeedsTheTestersItNames)
{
    TarvikMockBetaRepository repository;
    // Feedback is asked for before testers, so this call has to create the testers itself. Ids
    // invented only for the notes would not match the list read next.
    const auto notes = repository.feedback(kit::uuid(5));
    const auto testers = repository.testers(kit::uuid(5));
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].testerID, testers[0].id);
    EXPECT_EQ(notes[1].testerID, testers[1].id);
}

TEST(MockBetaRepository, DistributionsAreOneFreshLiveLinkPerCall)
{
    TarvikMockBetaRepository repository;
    // The id is written with capital letters so that the check on the address below can tell
    // whether they were lowered.
    const tarvik::Uuid project = *tarvik::Uuid::parse("ABCDEF01-2345-4678-9ABC-DEF012345678");
    const auto first = repository.distributions(project);
    const auto second = repository.distributions(project);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].channel, TarvikDistributionChannel::liveLink);
    // The project's own id stands in the build field.
    EXPECT_EQ(first[0].buildID, project);
    EXPECT_FALSE(first[0].expiresAt);
    EXPECT_TRUE(first[0].url.starts_with("https://"));
    EXPECT_TRUE(first[0].url.ends_with("/abcdef01-2345-4678-9abc-def012345678"));
    // The record id is new on each call, while the address depends on the project alone, so it
    // repeats for one project and differs for another.
    EXPECT_NE(first[0].id, second[0].id);
    EXPECT_EQ(first[0].url, second[0].url);
    EXPECT_NE(repository.distributions(kit::uuid(9))[0].url, first[0].url);
    // The link reads back through the record's own strict reader.
    EXPECT_EQ(kit::roundTrip(first[0]), first[0]);
}

TEST(MockBetaRepository, ConcurrentFirstRequestsSeedAProjectOnce)
{
    TarvikMockBetaRepository repository;
    // One slot per thread, sized before the threads start: each thread writes only its own
    // element, and no growth of the vector can move an element that a thread holds by reference.
    std::vector<std::vector<tarvik::Uuid>> seen(4);
    {
        // A jthread joins when it is destroyed, so the closing brace of this block waits for all
        // four threads. Without the block the loop below would read the lists while they were
        // still being written.
        std::vector<std::jthread> askers;
        for (auto& ids : seen)
            askers.emplace_back([&repository, &ids] { ids = idsOf(repository.testers(kit::uuid(3))); });
    }
    for (const auto& ids : seen)
        EXPECT_EQ(ids, seen[0]);
}

// GoogleTest builds a new fixture for each test, so a save or a clock step in one test cannot
// reach another.
class SampleBrain : public ::testing::Test {
protected:
    // Must stay declared before the repository: members are initialized in declaration order, and
    // the repository's initializer uses this pointer.
    std::shared_ptr<tarvik::ManualClock> clock = std::make_shared<tarvik::ManualClock>(tarvik::Date{900'000'000});
    TarvikMockBrainRepository repository{TarvikMockBrainRepository::defaultSeed(),
                                         TarvikFileView::known(TarvikMockBrainRepository::defaultFileHashes()), clock};
    // Written out here instead of taken from the repository, so that seedProjectID can be checked
    // against it.
    const tarvik::Uuid seed = *tarvik::Uuid::parse("6C7E1B0A-0000-4000-8000-000000000001");
};

TEST_F(SampleBrain, ServesTheHabitTrackerAndItsElevenFiles)
{
    EXPECT_EQ(TarvikMockBrainRepository::seedProjectID(), seed);
    const TarvikBrain brain = repository.brain(seed);
    EXPECT_EQ(brain.name, "Habit tracker");
    EXPECT_EQ(brain.components.size(), 12u);
    EXPECT_EQ(brain.edges.size(), 11u);
    EXPECT_EQ(brain.decisions.size(), 5u);
    EXPECT_EQ(brain.constraints.size(), 4u);
    EXPECT_EQ(brain.evolution.size(), 5u);
    EXPECT_EQ(brain.components[0].paths, (std::vector<std::string>{"Sources/Auth/Auth.swift"}));
    EXPECT_EQ(brain.components[0].summary, "Sign-in, session issue, token refresh.");
    EXPECT_EQ(tarvik::iso8601(brain.decisions[0].date), "2026-06-02T00:00:00Z");
    EXPECT_EQ(tarvik::iso8601(brain.evolution[4].at), "2026-08-12T00:00:00Z");
    // The event at index 2 must carry an actual result, since the optional is dereferenced without
    // a test.
    EXPECT_EQ(brain.evolution[2].actual->unpredicted, (std::vector<std::string>{"streakBar"}));
    // The sample is made once: its times and event ids do not move.
    EXPECT_EQ(brain, TarvikMockBrainRepository::defaultSeed());

    const auto hashes = TarvikMockBrainRepository::defaultFileHashes();
    EXPECT_EQ(hashes.size(), 11u);
    EXPECT_EQ(hashes.at("Sources/Auth/Auth.swift"), "cce154195763f677005270bcd6f6bdaba218b0640ae1a9ec614713a8eb896380");
    // The hash for Sync must differ from that of its "v7:" text. The staleness test depends on
    // Sync's file no longer matching the fingerprints of the facts drawn from it.
    EXPECT_NE(hashes.at("Sources/Sync/Sync.swift"), tarvik::sha256Hex("v7:Sources/Sync/Sync.swift"));
    EXPECT_EQ(repository.files(seed), TarvikFileView::known(hashes));

    // An unknown project is reported in two ways: brain throws notFound, while files answers with
    // the unknown view.
    EXPECT_EQ(tarvik::testing::errorOf<TarvikMockRepositoryError>([&] { (void)repository.brain(kit::uuid(1)); }),
              TarvikMockRepositoryError::notFound());
    EXPECT_EQ(repository.files(kit::uuid(1)), TarvikFileView::unknown());
}

TEST_F(SampleBrain, OnlySyncAndItsTwoEdgesAreStale)
{
    const TarvikBrain brain = repository.brain(seed);
    // The const reference works whether the call returns a reference or a value, because a
    // temporary bound to it lives as long as the name does.
    const auto& hashes = TarvikMockBrainRepository::defaultFileHashes();
    std::vector<std::string> mismatched;
    for (const auto& component : brain.components) {
        // This component is stated and has no fingerprint, so it has to be handled before the next
        // branch, which dereferences the fingerprint.
        if (component.id == "firebase") {
            EXPECT_EQ(component.provenance.kind, TarvikProvenanceKind::stated);
            EXPECT_FALSE(component.provenance.fingerprint);
            EXPECT_EQ(component.provenance.sourceRef, "v9");
        } else if (*component.provenance.fingerprint != TarvikFingerprint::of(component.provenance.inputs, hashes)) {
            mismatched.push_back(component.id);
        }
    }
    // Edges come after all components, which fixes the order expected below. Each edge needs a
    // fingerprint, as there is no branch here for one without.
    for (const auto& edge : brain.edges)
        if (*edge.provenance.fingerprint != TarvikFingerprint::of(edge.provenance.inputs, hashes))
            mismatched.push_back(edge.id());
    // An edge id reads as source, target and kind, so both edges that fail start at sync.
    EXPECT_EQ(mismatched, (std::vector<std::string>{"sync", "sync->auth:depends", "sync->entry:writes"}));
    // The library's answer must hold the same three facts in the same order, each with "component"
    // or "edge" in front.
    EXPECT_EQ(tarvik::staleFacts(brain, repository.files(seed)),
              (std::vector<std::string>{"component sync", "edge sync->auth:depends", "edge sync->entry:writes"}));
    // With no file hashes known there is nothing to compare, so no fact counts as stale.
    EXPECT_TRUE(tarvik::staleFacts(brain, TarvikFileView::unknown()).empty());
}

TEST_F(SampleBrain, SaveStampsTheStoredCopyAndAppendLengthensTheHistory)
{
    TarvikBrain other = TarvikMockBrainRepository::defaultSeed();
    other.projectID = kit::uuid(8);
    // A marker time: save has to leave it in the caller's copy and put the clock's 900'000'000
    // into the stored one.
    other.updatedAt = tarvik::Date{1};
    repository.save(other);
    EXPECT_EQ(other.updatedAt, tarvik::Date{1});
    EXPECT_EQ(repository.brain(kit::uuid(8)).updatedAt, tarvik::Date{900'000'000});
    // Saving a brain tells the repository nothing about the project's files.
    EXPECT_EQ(repository.files(kit::uuid(8)), TarvikFileView::unknown());

    const TarvikBrain before = repository.brain(seed);
    // Moves the clock so that an append which stamped updatedAt would show up as a difference from
    // the earlier copy.
    clock->advance(60);
    const TarvikEvolutionEvent event{kit::uuid(20),
                                     tarvik::Date{5},
                                     TarvikEvolutionKind::revert,
                                     "Undo",
                                     std::nullopt,
                                     std::nullopt,
                                     std::nullopt,
                                     {},
                                     TarvikEvolutionOutcome::unverified};
    repository.append(event, seed);
    const TarvikBrain after = repository.brain(seed);
    ASSERT_EQ(after.evolution.size(), 6u);
    // The event is dated 5 seconds into 2001, far earlier than the 2026 events before it, yet it
    // comes last: history follows the order of appending, not the dates.
    EXPECT_EQ(after.evolution.back(), event);
    EXPECT_EQ(after.updatedAt, before.updatedAt);

    // Appending to an unknown project throws and must not create a brain on the way, so the next
    // request still finds nothing.
    EXPECT_TRUE(tarvik::testing::errorOf<TarvikMockRepositoryError>([&] { repository.append(event, kit::uuid(9)); }));
    EXPECT_EQ(tarvik::testing::errorOf<TarvikMockRepositoryError>([&] { (void)repository.brain(kit::uuid(9)); }),
              TarvikMockRepositoryError::notFound());
}

} // namespace mockRepositoryTests
