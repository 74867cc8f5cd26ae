/*
 * Walks once through the permission picker: the closed pill, the open list, a choice, and a second
 * choice of the same mode. The picker reads and writes the mode through a binding, so the test
 * sees its effect in the shared value.
 */
#include "TarvikUI/Chat/PermissionPicker.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikViews/Environment.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/TestHost.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

using namespace tarvik::views;

TEST(PermissionPicker, ThePillOpensTheFourModesAndARowSetsTheModeAndCloses)
{
    // Both lambdas hold the pointer, so reading and writing meet in one value that lives as long
    // as the binding.
    auto chosen = std::make_shared<TarvikPermissionMode>(TarvikPermissionMode::guided);
    const Binding<TarvikPermissionMode> mode([chosen] { return *chosen; },
                                             [chosen](TarvikPermissionMode next) { *chosen = next; });
    const auto name = [](const char* raw) { return TarvikL10n::s(std::string("permission.mode.") + raw); };
    TestHost host(View(VStack({View(TarvikPermissionPicker{mode})})), {390, 500});
    EXPECT_TRUE(host.contains(text(name("guided"))));
    EXPECT_FALSE(host.contains(text(name("readOnly"))));

    host.find(text(name("guided"))).tap();
    double above = 0;
    // Covers the three modes that aren't current, whose names were not on the pill.
    for (const char* raw : {"ask", "edits", "readOnly"}) {
        const Rect row = host.find(text(name(raw))).frame();
        EXPECT_GT(row.y, above) << raw << " comes in order";
        above = row.y;
        EXPECT_TRUE(host.contains(text(TarvikL10n::s(std::string("permission.mode.") + raw + ".detail"))));
    }
    if (const char* folder = std::getenv("TARVIK_SHOTS"))
        host.writePng(std::string(folder) + "/permission-picker.png", 2);

    host.find(text(name("readOnly"))).tap();
    EXPECT_EQ(*chosen, TarvikPermissionMode::readOnly);
    // A new frame is produced before looking, so that closing has taken effect.
    host.frame();
    EXPECT_FALSE(host.contains(text(name("ask")))) << "choosing closes the popover";
    EXPECT_TRUE(host.contains(text(name("readOnly"))));

    host.find(text(name("readOnly"))).tap();
    // The name now stands on the pill too, so the row is hit by its detail line. Choosing the
    // current mode keeps it and still closes the list.
    host.find(text(TarvikL10n::s("permission.mode.readOnly.detail"))).tap();
    EXPECT_EQ(*chosen, TarvikPermissionMode::readOnly);
    host.frame();
    EXPECT_FALSE(host.contains(text(name("ask"))));
}
