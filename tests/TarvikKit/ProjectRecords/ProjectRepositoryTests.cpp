/*
 * Checks the order in which the mock project repository lists projects, what its streams deliver,
 * and when they end. A stream gives the current list at once and then looks again every 100 ms of
 * a clock moved by the tests, so changes made between two looks arrive as one list. Tests
 * therefore wait for the first list before they create or cancel anything.
 */
#include "../KitTesting.hpp"
#include "StreamTesting.hpp"
#include "Support/ErrorOf.hpp"
#include "TarvikKit/ProjectRecords/MockProjectRepository.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace tarvik::testing::project_repository_tests {

using namespace std::chrono_literals;
using stream_testing::Collected;
using Projects = std::vector<TarvikProjectRecord>;

class MockProjectRepositoryTest : public ::testing::Test {
protected:
    // The number gives id, name and icon seed together, so a project is easy to tell in a result,
    // while updatedAt alone decides its place in the order.
    TarvikProjectRecord seeded(unsigned n, double updatedAt) const
    {
        return {uuid(n),     uuid(100), "P" + std::to_string(n), TarvikProjectRecordKind::website,
                n,           Date{0},   Date{updatedAt},         std::nullopt,
                std::nullopt};
    }

    // Gives created projects their dates and is never advanced here, so they all carry the time
    // 5000.
    ManualClock wall{Date{5000}};
    ManualMonotonicClock monotonic;
};

TEST_F(MockProjectRepositoryTest, SortsTheSeedNewestFirstKeepingTiesInOrder)
{
    // Update times are 10, 30, 20 and 30. Newest first gives 2 and 4, tied at 30 and kept in seed
    // order, then 3, then 1.
    TarvikMockProjectRepository repository({seeded(1, 10), seeded(2, 30), seeded(3, 20), seeded(4, 30)}, 100ms,
                                           {wall, monotonic});
    auto stream = repository.projects();
    Collected<Projects> seen;
    seen.listen(stream);
    ASSERT_TRUE(seen.untilCount(1));
    std::vector<tarvik::Uuid> order;
    for (const TarvikProjectRecord& project : seen.values[0])
        order.push_back(project.id);
    EXPECT_EQ(order, (std::vector{uuid(2), uuid(4), uuid(3), uuid(1)}));

    EXPECT_EQ(repository.project(uuid(3)).name, "P3");
    // A missing project is reported by throwing, not by an empty record.
    const auto error = errorOf<TarvikMockRepositoryError>([&] { repository.project(uuid(77)); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), TarvikMockRepositoryError::Kind::notFound);
}

TEST_F(MockProjectRepositoryTest, StreamsDeliverAtOnceThenOnlyChangedListsUntilEnded)
{
    TarvikMockProjectRepository repository({}, 100ms, {wall, monotonic});
    Collected<Projects> kept;
    Collected<Projects> ended;
    auto keptStream = repository.projects();
    auto endedStream = repository.projects();
    kept.listen(keptStream);
    ended.listen(endedStream);
    ASSERT_TRUE(kept.untilCount(1));
    ASSERT_TRUE(ended.untilCount(1));
    EXPECT_TRUE(kept.values[0].empty());

    // Cancelled before anything is created, so this listener has to stay at its single first list.
    endedStream.cancel();
    // Both projects get the same name, kind and time, so the id tells them apart. The time being
    // equal, the newer one can only come first because a new project goes in front of its ties.
    const TarvikProjectRecord first = repository.createProject("", TarvikProjectRecordKind::document);
    const TarvikProjectRecord second = repository.createProject("", TarvikProjectRecordKind::document);
    ASSERT_TRUE(kept.stepUntil(monotonic, 100ms, [&] { return kept.values.size() >= 2; }));
    // Both made before the look: one list with the newer first.
    EXPECT_EQ(kept.values[1], (Projects{second, first}));

    // Looks that find the same list deliver nothing.
    for (int look = 0; look < 5; ++look)
        monotonic.advance(100ms);
    const TarvikProjectRecord third = repository.createProject("Third", TarvikProjectRecordKind::website);
    ASSERT_TRUE(kept.stepUntil(monotonic, 100ms, [&] { return kept.values.size() >= 3; }));
    // Exactly three: a list repeated by one of the idle looks would have raised the count.
    EXPECT_EQ(kept.values.size(), 3u);
    EXPECT_EQ(kept.values[2].front(), third);
    EXPECT_EQ(ended.values.size(), 1u);
    // Neither listener hears an end: the repository is still alive, and cancelling does not send
    // one.
    EXPECT_FALSE(kept.finished);
    EXPECT_FALSE(ended.finished);

    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(first.ownerID, second.ownerID);
    EXPECT_EQ(first.createdAt, Date{5000});
    EXPECT_EQ(first.updatedAt, Date{5000});
    EXPECT_GE(first.iconSeed, 0);
    EXPECT_LT(first.iconSeed, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(repository.project(first.id), first);
}

TEST_F(MockProjectRepositoryTest, DefaultSeedIsThreeSampleProjectsOfOneOwner)
{
    const Projects& seed = TarvikMockProjectRepository::defaultSeed();
    ASSERT_EQ(seed.size(), 3u);
    EXPECT_EQ(seed[0].name, "Habit Tracker");
    EXPECT_EQ(seed[1].kind, TarvikProjectRecordKind::website);
    EXPECT_EQ(seed[2].iconSeed, 1334);
    // Twelve days less five hours is 1'018'800 seconds; the next line's nine days less five hours
    // is 759'600.
    EXPECT_DOUBLE_EQ(seed[0].updatedAt.secondsSince(seed[0].createdAt), 12 * 86400 - 5 * 3600);
    EXPECT_DOUBLE_EQ(seed[0].updatedAt.secondsSince(seed[2].updatedAt), 9 * 86400 - 5 * 3600);
    TarvikMockProjectRepository repository(seed, 100ms, {wall, monotonic});
    // A new project takes the owner found in the seed.
    EXPECT_EQ(repository.createProject("Mine", TarvikProjectRecordKind::expoApp).ownerID, seed[2].ownerID);
    // Comparing addresses shows that the seed is one lasting object, not built again for each
    // call.
    EXPECT_EQ(&TarvikMockProjectRepository::defaultSeed(), &seed);
}

TEST_F(MockProjectRepositoryTest, OpenStreamsHearTheEndWhenTheRepositoryGoes)
{
    Collected<Projects> seen;
    // Declared outside the block so that it outlives the repository: the end heard below then
    // comes from the repository going, not from the stream being destroyed.
    tarvik::Stream<Projects> stream;
    {
        TarvikMockProjectRepository repository({seeded(1, 1)}, 100ms, {wall, monotonic});
        stream = repository.projects();
        seen.listen(stream);
        ASSERT_TRUE(seen.untilCount(1));
    }
    ASSERT_TRUE(seen.until([&] { return seen.finished; }));
    // The end arrives on its own, without a further list.
    EXPECT_EQ(seen.values.size(), 1u);
}

} // namespace tarvik::testing::project_repository_tests
