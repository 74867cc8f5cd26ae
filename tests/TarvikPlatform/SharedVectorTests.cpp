#include "TarvikPlatform/SharedVector.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using tarvik::SharedVector;

TEST(SharedVector, ACopyChangedAfterwardsLeavesTheOthersAsTheyWere)
{
    SharedVector<std::string> original{"a", "b"};
    const SharedVector<std::string> kept = original;
    SharedVector<std::string> edited = original;
    edited.push_back("c");
    edited.edit()[0] = "z";
    original.clear();
    EXPECT_EQ(kept, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(edited, (std::vector<std::string>{"z", "b", "c"}));
    EXPECT_TRUE(original.empty());
    // Equal by their elements, whether they share them or not.
    EXPECT_EQ(kept, SharedVector<std::string>({"a", "b"}));
    EXPECT_NE(kept, edited);
}

TEST(SharedVector, DeferredElementsAreMadeOnceAtTheFirstReadThroughAnyCopy)
{
    std::atomic<int> made = 0;
    const auto deferred = SharedVector<std::string>::deferred(2, [&made] {
        ++made;
        return std::vector<std::string>{"a", "b"};
    });
    SharedVector<std::string> edited = deferred;
    const SharedVector<std::string> copy = deferred;
    // Their number and the copies' equality are known without making them.
    EXPECT_EQ(copy.size(), 2u);
    EXPECT_FALSE(copy.empty());
    EXPECT_EQ(copy, deferred);
    EXPECT_EQ(made, 0);

    std::vector<std::thread> readers;
    for (int reader = 0; reader < 8; ++reader)
        readers.emplace_back([&copy] { EXPECT_EQ(copy.elements().back(), "b"); });
    for (auto& reader : readers)
        reader.join();
    edited.edit()[0] = "z";
    EXPECT_EQ(made, 1);
    EXPECT_EQ(edited, (std::vector<std::string>{"z", "b"}));
    EXPECT_EQ(deferred, (std::vector<std::string>{"a", "b"}));
    EXPECT_NE(edited, deferred);
}

TEST(SharedVector, DeferredElementsThatFailToBeMadeAreTriedAgainAtTheNextRead)
{
    int attempts = 0;
    const auto deferred = SharedVector<int>::deferred(1, [&attempts] {
        if (++attempts == 1)
            throw std::runtime_error("not yet");
        return std::vector<int>{7};
    });
    EXPECT_THROW(static_cast<void>(deferred.elements()), std::runtime_error);
    EXPECT_EQ(deferred.front(), 7);
    EXPECT_EQ(attempts, 2);
}

} // namespace
