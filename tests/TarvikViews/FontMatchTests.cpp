/*
 * Checks how a requested font family is resolved: an installed one keeps its name, and a missing
 * one gives nothing for the default design or an installed substitute for the serif design.
 */
#include "TarvikViews/Internal/Drawing/FontMatch.hpp"

#include <QFontDatabase>
#include <gtest/gtest.h>

using tarvik::views::Font;
using tarvik::views::detail::installedFamily;

TEST(FontMatch, InstalledFacesStayAndMissingOnesFollowTheirDesign)
{
    EXPECT_EQ(installedFamily("DejaVu Sans Mono", Font::Design::defaultDesign), QString("DejaVu Sans Mono"));
    // A missing face of the default design is left to the system font.
    EXPECT_EQ(installedFamily("Didot", Font::Design::defaultDesign), std::nullopt);

    const auto serif = installedFamily("Didot", Font::Design::serif);
    // Stops here on nothing, since the lines below dereference it.
    ASSERT_TRUE(serif.has_value());
    EXPECT_TRUE(QFontDatabase::hasFamily(*serif)) << serif->toStdString();
    EXPECT_NE(*serif, QString("Didot"));
    EXPECT_FALSE(serif->contains("Sans")) << serif->toStdString();
    EXPECT_NE(*serif, QString("Inter"));
}
