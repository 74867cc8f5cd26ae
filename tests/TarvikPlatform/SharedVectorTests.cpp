#include "TarvikPlatform/SharedVector.hpp"

#include <gtest/gtest.h>

#include <string>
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

} // namespace
