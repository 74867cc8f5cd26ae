/*
 * Tests the model behind the form that describes a new agent. The typed name, handle and text
 * determine the effective handle, its problem, the look and whether one may go on; build turns
 * them into a draft with a configuration and a scan report, and edit drops that draft again. The
 * first test runs a table of inputs on a fresh model each time, the second follows one model
 * through two builds and an edit.
 */
#include "TarvikKit/Team/AgentScanner.hpp"
#include "TarvikUI/Creation/CreateAgentModel.hpp"

#include <gtest/gtest.h>

using Problem = TarvikHandle::Problem;

TEST(TarvikCreateAgentModel, WorksOutHandleProblemAndWhetherToGoOnFromWhatIsTyped)
{
    // Exactly twelve characters once the spaces and tabs are gone, which is one too few: the text
    // must be longer than twelve. A line break is kept and counts, so "\nWrites tests" has
    // thirteen.
    const std::string twelve = " \tWrites tests\t ";
    const struct {
        const char* why;
        std::string name;
        std::string handle;
        std::string written;
        std::string effectiveHandle;
        // Nothing typed at all is no problem yet, whereas a single space already counts as a name
        // and is too short.
        std::optional<Problem> problem;
        bool canContinue;
        // The look takes the effective handle as its id, or draft while that is empty.
        std::string lookID;
    } cases[] = {
        {"fresh", "", "", "", "", std::nullopt, false, "draft"},
        {"twelve characters after trimming", "Scout", "", twelve, "scout", std::nullopt, false, "scout"},
        {"thirteen", "Scout", "", "Writes tests!", "scout", std::nullopt, true, "scout"},
        {"a line break is not trimmed", "Scout", "", "\nWrites tests", "scout", std::nullopt, true, "scout"},
        {"graphemes, not bytes", "Scout", "", "Écrit éééééé", "scout", std::nullopt, false, "scout"},
        {"a name of spaces", "   ", "", "Keeps the release notes short and clear", "", Problem::tooShort, false,
         "draft"},
        {"a name of one space", " ", "", "", "", Problem::tooShort, false, "draft"},
        {"accents folded", "Clé Verte", "", "", "cle_verte", std::nullopt, false, "cle_verte"},
        {"a typed handle wins over the name", "Anything", "@Scout.Two", "", "scout_two", std::nullopt, false,
         "scout_two"},
        {"a handle of spaces counts as typed", "Scout", "   ", "Writes tests!", "", Problem::tooShort, false, "draft"},
        {"a built-in agent's handle stops it", "Forge", "", "Writes tests and fixes them", "forge", Problem::taken,
         false, "forge"},
        {"a reserved handle stops it", "Scout", "admin", "Writes tests and fixes them", "admin", Problem::reserved,
         false, "admin"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.why);
        TarvikCreateAgentModel model;
        model.name = entry.name;
        model.handle = entry.handle;
        model.written = entry.written;
        EXPECT_EQ(model.effectiveHandle(), entry.effectiveHandle);
        EXPECT_EQ(model.handleProblem(), entry.problem);
        EXPECT_EQ(model.canContinue(), entry.canContinue);
        EXPECT_EQ(model.look().id, entry.lookID);
        // Called even where continuing is not allowed, to show that build leaves no draft then.
        model.build();
        EXPECT_EQ(model.draft().has_value(), entry.canContinue) << "build goes on exactly when continuing may";
    }
}

TEST(TarvikCreateAgentModel, DraftsAnAgentCarryingTheEffectiveHandleAndAReportOnThatConfiguration)
{
    TarvikCreateAgentModel model;
    model.name = "  Clé Verte\t";
    model.written = "Keeps the garden notes tidy every week";
    model.roleTitle = "Gardener";
    EXPECT_EQ(model.role(), TarvikAgentRole::custom) << "no role words";
    model.build();
    ASSERT_TRUE(model.draft());
    // A copy, because the next build replaces the draft and the two ids are compared below.
    const TarvikAgentConfig first = model.draft()->config;
    EXPECT_EQ(first.identity.name, "Clé Verte");
    EXPECT_EQ(first.identity.handle, "cle_verte");
    EXPECT_EQ(first.identity.role, TarvikAgentRole::custom);
    EXPECT_EQ(first.identity.roleTitle, "Gardener");
    EXPECT_FALSE(first.identity.isBuiltIn);
    EXPECT_TRUE(first.requestedCapabilities.empty());
    EXPECT_TRUE(tarvik::Uuid::parse(first.identity.id)) << first.identity.id;

    // A typed handle replaces the builder's suggestion, and the report is on what is handed on.
    model.handle = "@Verte.Two";
    model.build();
    ASSERT_TRUE(model.draft());
    EXPECT_NE(model.draft()->config.identity.id, first.identity.id) << "every build is a new agent";
    EXPECT_EQ(model.draft()->config.identity.handle, "verte_two");
    EXPECT_EQ(model.draft()->safety, TarvikAgentScanner::scan(model.draft()->config));

    // Edit discards the draft but leaves the fields as typed, spaces and @ included, although the
    // configuration held the cleaned-up forms.
    model.edit();
    EXPECT_FALSE(model.draft());
    EXPECT_EQ(model.name.peek(), "  Clé Verte\t");
    EXPECT_EQ(model.handle.peek(), "@Verte.Two");
    EXPECT_EQ(model.roleTitle.peek(), "Gardener");
    EXPECT_EQ(model.written.peek(), "Keeps the garden notes tidy every week");
}
