#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <gtest/gtest.h>

using namespace tarvik::views;

namespace {

// Rows of uneven heights in a lazy column, each found by its index.
View unevenLazyRows(std::optional<ScrollViewProxy>* keep, int count)
{
    return ScrollViewReader([keep, count](ScrollViewProxy proxy) -> View {
        *keep = proxy;
        return ScrollView(
            LazyVStack({.spacing = 10}, {ForEachIndexed(
                                            std::size_t(count), [](std::size_t index) { return std::to_string(index); },
                                            [](std::size_t index) -> View {
                                                return Rectangle()
                                                    .frame({.width = 100, .height = index % 3 == 0 ? 70.0 : 30.0})
                                                    .id(std::to_string(index));
                                            })}));
    });
}

} // namespace

TEST(ScrollViewProxy, AnchorsLazyRowsByTheirWholeLength)
{
    struct Case {
        const char* name;
        std::string target;
        std::optional<UnitPoint> anchor;
    };
    // Row 60 is 70 points high; its edges must land on the edges of the viewport.
    const Case cases[] = {
        {"bottom", "60", UnitPoint::bottom()},
        {"top", "60", UnitPoint::top()},
        {"centre", "60", UnitPoint::center()},
        {"least scrolling", "60", std::nullopt},
    };
    for (const auto& entry : cases) {
        std::optional<ScrollViewProxy> proxy;
        TestHost host(unevenLazyRows(&proxy, 100), {300, 300});
        proxy->scrollTo(entry.target, entry.anchor);
        host.frame();
        const Rect viewport = host.find(kind("ScrollView")).frame();
        const Rect row = host.find(id(entry.target)).frame();
        EXPECT_EQ(row.height, 70) << entry.name;
        if (!entry.anchor || entry.anchor->y == 1)
            EXPECT_NEAR(row.maxY(), viewport.maxY(), 0.5) << entry.name;
        else if (entry.anchor->y == 0)
            EXPECT_NEAR(row.minY(), viewport.minY(), 0.5) << entry.name;
        else
            EXPECT_NEAR(row.midY(), viewport.midY(), 0.5) << entry.name;
    }
}
