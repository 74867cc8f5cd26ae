/*
 * Checks how the run_command tool is described to a model and how a call to it is read back. The
 * cloud and the local declaration must agree in name and argument schema and differ in their
 * purpose text, where the local one carries the person's folder. A Call then yields its command
 * from the raw argument text, or nothing when that text is not usable.
 */
#include "TarvikMacApp/Pipeline/Tooling.hpp"

#include <gtest/gtest.h>

namespace {

using tarvik::json::Value;

TEST(ToolingTests, RunCommandDeclarationsShareNameAndSchemaAndEmbedTheFolderUnchanged)
{
    const auto& cloud = TarvikMacTooling::runCommand();
    // The space and the double quotes would expose escaping or quoting of the folder on its way
    // into the purpose text.
    const std::string folder = R"(/Users/ann/My "odd" folder)";
    const auto here = TarvikMacTooling::runCommandHere(folder);
    EXPECT_EQ(cloud.name, "run_command");
    EXPECT_EQ(here.name, cloud.name);
    EXPECT_EQ(here.arguments, cloud.arguments);
    EXPECT_EQ(cloud.arguments["required"], Value::array({"command"}));
    EXPECT_EQ(cloud.arguments["properties"]["command"]["type"], "string");
    EXPECT_TRUE(cloud.purpose.starts_with("Run a shell command on the Cloud Computer"));
    EXPECT_TRUE(here.purpose.starts_with("Run a shell command on this computer, the person's own, in their folder " +
                                         folder +
                                         ", which is the only folder you may work in. This is their real computer"));
    EXPECT_NE(here.purpose.find("back.\n\nTwo things go wrong here if you are not told them."), std::string::npos);
    EXPECT_TRUE(here.purpose.ends_with("Inventing a plausible result is the one failure nobody can see from the "
                                       "outside."));
}

TEST(ToolingTests, CommandIsReadOnlyFromAnObjectHoldingNonBlankText)
{
    const struct {
        const char* arguments;
        std::optional<std::string> command;
    } cases[] = {
        {R"({"command":"  ls -la "})", "  ls -la "},
        {R"({"command":" \n\t "})", std::nullopt},
        {R"({"other":"ls"})", std::nullopt},
        {R"({"command":42})", std::nullopt},
        {R"(ls -la)", std::nullopt},
        {R"(["ls"])", std::nullopt},
    };
    // Blankness only decides whether there is a command; the text itself comes back untrimmed, so
    // "  ls -la " keeps its outer spaces. Arguments that are not JSON, or are JSON but not an
    // object, give nullopt instead of an exception.
    for (const auto& entry : cases)
        EXPECT_EQ((TarvikMacTooling::Call{"run_command", entry.arguments}.command()), entry.command) << entry.arguments;
}

} // namespace
