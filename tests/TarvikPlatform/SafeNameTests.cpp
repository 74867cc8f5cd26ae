#include "TarvikPlatform/SafeName.hpp"

#include <gtest/gtest.h>

TEST(SafeName, RefusesWhatCouldLeaveAFolder)
{
    const std::pair<std::string_view, bool> cases[] = {
        {"tutor", true},
        {"3d-artist", true},
        {"café.bot", true},
        {"a.b", true},
        {"", false},
        {"..", false},
        {"a..b", false},
        {"a/b", false},
        {"/etc", false},
        {"a\\b", false},
        {"line\nbreak", false},
        {"del\x7f", false},
        {"c1\xc2\x85", false},
        {"bad\xff", false},
        {std::string_view("nul\0x", 5), false},
    };
    for (const auto& [name, safe] : cases)
        EXPECT_EQ(tarvik::isSafeNameComponent(name), safe) << name;
}
