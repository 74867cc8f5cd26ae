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

TEST(SafeName, MakesANameSafeKeepingWhatItCan)
{
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"clinical-adviser", "clinical-adviser"}, {"c++/c#\\dev", "c++-c#-dev"},
        {"custom...net", "custom.net"},           {"../../etc", ".-.-etc"},
        {"tab\there\x7f", "tab-here-"},           {"c1\xc2\x85", "c1-"},
        {"bad\xff", "bad\xef\xbf\xbd"},           {"café", "café"},
    };
    for (const auto& [name, safe] : cases) {
        EXPECT_EQ(tarvik::safeNameComponent(name), safe) << name;
        EXPECT_TRUE(tarvik::isSafeNameComponent(tarvik::safeNameComponent(name))) << name;
    }
}
