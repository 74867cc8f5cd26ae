/*
 * Checks that TarvikMode values convert from their exact raw names, and that each mode in the name
 * table has its localized texts.
 */
#include "TarvikServices/Records/Mode.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Mode, RawNamesMatchExactly)
{
    struct Case {
        const char* raw;
        std::optional<TarvikMode> expected;
    };
    const Case cases[] = {
        {"plan", TarvikMode::plan}, {"build", TarvikMode::build}, {"thinking", TarvikMode::thinking},
        {"Plan", std::nullopt},     {" build", std::nullopt},     {"", std::nullopt},
        {"think", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tarvik::enumFromRawName<TarvikMode>(c.raw), c.expected) << c.raw;
    EXPECT_EQ(tarvik::EnumNames<TarvikMode>::table.front().first, TarvikMode::plan);
}

TEST(Mode, NamesComeFromTheStringTable)
{
    for (const auto& [mode, raw] : tarvik::EnumNames<TarvikMode>::table) {
        // A missing text would come back as its key, so a result that differs from the key proves
        // that the string table has an entry.
        const std::string key = "context." + std::string(raw);
        EXPECT_NE(tarvik::localizedName(mode), key) << "no text for " << key;
        EXPECT_NE(tarvik::localizedDetail(mode), key + ".detail");
    }
    EXPECT_EQ(tarvik::localizedName(TarvikMode::build), "Build");
}

} // namespace
