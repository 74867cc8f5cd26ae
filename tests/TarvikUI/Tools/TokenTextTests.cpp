/*
 * Checks that text is split into prose and tokens for skills ("/name") and mentions ("@name"), and
 * that the chips drawn for those tokens report their target when tapped. The split is checked on
 * its own first; the second test then goes through the whole view, from the text to a tap to the
 * callback.
 */
#include "TarvikUI/Tools/TokenText.hpp"

#include "TarvikViews/Environment.hpp"
#include "TarvikViews/TestHost.hpp"
#include "tests/TarvikViews/PixelTesting.hpp"

#include <gtest/gtest.h>

namespace token_text_tests {

using namespace tarvik::views;
using TokenRun = TarvikTokenText::Run;
using Target = TarvikTokenTarget;

TEST(TokenText, SplitsSkillsAndMentionsOutOfProseKeepingEveryCharacter)
{
    const struct {
        const char* text;
        std::vector<TokenRun> runs;
    } cases[] = {
        {"", {}},
        {"plain words here", {TokenRun::prose("plain words here")}},
        {"/steel-man", {TokenRun::token("/steel-man", Target::skill("steel-man"))}},
        {"see /steel-man, @bob",
         {TokenRun::prose("see "), TokenRun::token("/steel-man", Target::skill("steel-man")), TokenRun::prose(", "),
          TokenRun::token("@bob", Target::mention("bob"))}},
        {"@bob, hi", {TokenRun::token("@bob", Target::mention("bob")), TokenRun::prose(", hi")}},
        {"/ @ /a @b @@x @.x", {TokenRun::prose("/ @ /a @b @@x @.x")}},
        {"/usr/bin", {TokenRun::token("/usr", Target::skill("usr")), TokenRun::prose("/bin")}},
        {"/42 go", {TokenRun::token("/42", Target::skill("42")), TokenRun::prose(" go")}},
        {"hi @Zoë_2", {TokenRun::prose("hi "), TokenRun::token("@Zoë_2", Target::mention("Zoë_2"))}},
        {"mail bob@host.com or a\n@bob", {TokenRun::prose("mail bob@host.com or a\n@bob")}},
        {"  two  @al  ",
         {TokenRun::prose("  two  "), TokenRun::token("@al", Target::mention("al")), TokenRun::prose("  ")}},
        {"\t@al", {TokenRun::prose("\t@al")}},
    };
    for (const auto& c : cases) {
        // Printed through a string so that tabs and newlines show up as escapes in the failure
        // message.
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        const auto runs = TarvikTokenText::split(c.text);
        EXPECT_EQ(runs, c.runs);
        // Joining the runs must give the input back, which also catches a table row whose expected
        // runs lose a character.
        std::string joined;
        for (const auto& run : runs)
            joined += run.text;
        EXPECT_EQ(joined, c.text);
    }
}

TEST(TokenText, ChipsReportWhatTheyPointToAndRender)
{
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        // Declared before the host because the view's callback writes to it by reference.
        std::vector<Target> opened;
        TestHost host(View(TarvikTokenText("Could you run /steel-man on this plan and ask @mira, who wrote the "
                                           "pricing part, to look at /42 as well?",
                                           [&opened](const Target& target) { opened.push_back(target); }))
                          .padding(16),
                      {320, 160}, EnvironmentValues().with<ColorSchemeKey>(scheme));
        // Tapped in the opposite order to the text, so the recorded list shows that a tap reports
        // its own chip and not simply the next one.
        host.find(label("@mira")).tap();
        host.find(label("/steel-man")).tap();
        EXPECT_EQ(opened, (std::vector<Target>{Target::mention("mira"), Target::skill("steel-man")}));
        // The scheme is part of the name, which keeps the renders of the two passes apart.
        tarvik::testing::writeRender(host,
                                     std::string("token-text-") + (scheme == ColorScheme::dark ? "dark" : "light"));
    }
}

} // namespace token_text_tests
