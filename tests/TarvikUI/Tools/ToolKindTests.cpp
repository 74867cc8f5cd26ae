/*
 * Holds the texts attached to each tool kind to its raw name, in both directions. One test derives
 * ids and keys from that name and looks up the texts and symbols behind them. The other reads raw
 * names back, directly and through JSON, and expects near misses to fail.
 */
#include "TarvikPlatform/Json.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/Toolbox/Tool.hpp"
#include "TarvikViews/Image.hpp"

#include <gtest/gtest.h>

#include <set>

TEST(ToolKind, KeysAndSymbolsFollowTheRawNames)
{
    EXPECT_EQ(tarvik::allTools.front(), TarvikTool::presentation);
    EXPECT_EQ(tarvik::allTools.back(), TarvikTool::wireframe);
    std::set<std::string> seen;
    for (const TarvikTool tool : tarvik::allTools) {
        const std::string raw(tarvik::rawName(tool));
        EXPECT_EQ(tarvik::toolId(tool), raw);
        EXPECT_EQ(tarvik::placeholderKey(tool), "tool." + raw + ".placeholder");
        // A text equal to its own key counts as missing.
        EXPECT_NE(tarvik::localizedName(tool), "tool." + raw) << "no text for " << raw;
        EXPECT_NE(TarvikL10n::s(tarvik::placeholderKey(tool)), tarvik::placeholderKey(tool)) << raw;
        EXPECT_TRUE(tarvik::views::hasSystemImage(std::string(tarvik::symbol(tool)))) << tarvik::symbol(tool);
        // Symbols and raw names share one set, so a symbol may repeat neither another symbol nor a
        // raw name.
        EXPECT_TRUE(seen.insert(std::string(tarvik::symbol(tool))).second) << "shared symbol";
        EXPECT_TRUE(seen.insert(raw).second);
    }
    EXPECT_EQ(tarvik::placeholderKey(TarvikTool::object3d), "tool.object3d.placeholder");
}

TEST(ToolKind, ReadsOnlyExactRawNames)
{
    // Case, spaces and a bare prefix of "object3d" all count as different names.
    for (const char* text : {"Presentation", " docs", "docs ", "object", "OBJECT3D", ""})
        EXPECT_FALSE(tarvik::enumFromRawName<TarvikTool>(text)) << text;
    for (const TarvikTool tool : tarvik::allTools) {
        const tarvik::json::Value written = tarvik::json::encode(tool);
        EXPECT_EQ(written.dump(), "\"" + std::string(tarvik::rawName(tool)) + "\"");
        EXPECT_EQ(tarvik::json::decode<TarvikTool>(written), tool);
    }
    EXPECT_THROW(tarvik::json::decode<TarvikTool>(tarvik::json::Value("object")), tarvik::json::DecodeError);
}
