/*
 * Drives rendered replies as a person would, by hovering, tapping, clicking and pressing keys, and
 * checks what reaches the pasteboard, the disk and the screen. replyHost shows one reply in a test
 * window. ReplySavePanel answers for the save dialog through the environment, so exports land in a
 * temporary folder and replyFileText can read them back. The pasteboard is reached through a
 * static call, so a test copies before it compares. The table and file name helpers are also
 * called directly, without a window.
 */
#include "Support/TempFolder.hpp"
#include "TarvikMacApp/OrbMarkdown/OrbBlockTools.hpp"
#include "TarvikMacApp/OrbMarkdown/OrbMarkdown.hpp"
#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikViews/Pasteboard.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace tarvik::views;
using tarvik::testing::writeRender;

namespace {

// A save panel that answers a path in a folder of the test and remembers the proposed names.
struct ReplySavePanel {
    std::filesystem::path folder;
    // Shared, because the environment holds its own copy of this pointer: names added by the
    // closure during a save are then visible to the test through the panel.
    std::shared_ptr<std::vector<std::string>> proposed = std::make_shared<std::vector<std::string>>();

    EnvironmentValues environment() const
    {
        return EnvironmentValues{}.with<SavePanelKey>(
            [folder = folder, proposed = proposed](const SavePanelOptions& options) -> std::optional<std::string> {
                proposed->push_back(options.nameFieldStringValue);
                // The answer always ends in the proposed name, so a test finds the saved file in
                // the folder under the name the view suggested.
                return (folder / options.nameFieldStringValue).string();
            });
    }
};

std::string replyFileText(const std::filesystem::path& path)
{
    // Binary mode keeps line ends as they are on disk, which the Bash case needs to compare its
    // "\r\n".
    std::ifstream file(path, std::ios::binary);
    std::stringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

TestHost replyHost(const std::string& reply, EnvironmentValues environment = {})
{
    return TestHost(View(TarvikOrbMarkdown{reply, Dad::ink}), {700, 600}, std::move(environment));
}

} // namespace

TEST(OrbMarkdownView, CodeBlockToolsHandOutTheCodeAsWritten)
{
    tarvik::testing::TempFolder folder;
    const ReplySavePanel panel{folder.path()};
    struct CodeCase {
        std::string reply;
        const char* label; // nothing when the block has no language
        const char* title;
        const char* file;
        std::string code;
    };
    // The last case has Windows line ends and a capital in its language: the label keeps "Bash",
    // the file gets the ending "sh", and the "\r\n" between the two code lines survives while the
    // one before the closing fence is dropped.
    const CodeCase cases[] = {
        {"```\nplain\n```", nullptr, "Code", "snippet.txt", "plain"},
        {"```json\n{\"a\": 1}\n```", "json", "Code · json", "snippet.json", "{\"a\": 1}"},
        {"```Bash\r\necho $HOME\r\nls\r\n```", "Bash", "Code · Bash", "snippet.sh", "echo $HOME\r\nls"},
    };
    for (const auto& testCase : cases) {
        TestHost host = replyHost(testCase.reply, panel.environment());
        EXPECT_EQ(host.contains(text(testCase.label ? testCase.label : "")), testCase.label != nullptr);

        host.find(label("Copy")).hover().tap();
        EXPECT_EQ(Pasteboard::string(), testCase.code);

        host.find(label("Download")).hover().tap();
        // The list is shared by the cases, so the newest name belongs to this one. Calling back()
        // on an empty list would be undefined, hence the assertion.
        ASSERT_FALSE(panel.proposed->empty());
        EXPECT_EQ(panel.proposed->back(), testCase.file);
        EXPECT_EQ(replyFileText(folder / testCase.file), testCase.code);

        host.find(label("Expand")).hover().tap();
        EXPECT_TRUE(host.contains(text(testCase.title))) << testCase.title;
        // Escape has to close the expanded view, seen by its title leaving the window.
        host.press(Key::escape);
        EXPECT_FALSE(host.contains(text(testCase.title)));
    }
}

TEST(OrbMarkdownView, CopyConfirmationLastsFromTheFirstPress)
{
    TestHost host = replyHost("```\nx\n```");
    const auto confirmation = [&host] { return host.find(label("Copy")).accessibility().value; };
    host.find(label("Copy")).hover().tap();
    EXPECT_EQ(confirmation(), "Copied");
    host.advance(1.0);
    // The second press comes at 1.0 seconds. At 1.3 the confirmation must still show and at 1.5 it
    // must be gone; a timer started again by this press would still be running then.
    host.find(label("Copy")).tap();
    host.advance(0.3);
    EXPECT_EQ(confirmation(), "Copied");
    host.advance(0.2);
    EXPECT_EQ(confirmation(), std::nullopt);
}

TEST(OrbMarkdownView, TableExportsOfferCsvAndMarkdownAndReportFailedSaves)
{
    tarvik::testing::TempFolder folder;
    const ReplySavePanel panel{folder.path()};
    // The cell "x,y" tells the formats apart: its comma needs quotes in CSV but none in
    // tab-separated text or in a Markdown table.
    TestHost host = replyHost("| a | b |\n|---|---|\n| 1 | x,y |", panel.environment());

    host.find(label("Copy")).hover().tap();
    EXPECT_EQ(Pasteboard::string(), "a\tb\n1\tx,y");

    // Unlike a code block, which saves at once, a table first offers its formats, so the button is
    // pressed again for the second export.
    host.find(label("Download")).hover().tap();
    EXPECT_TRUE(host.contains(text("CSV")));
    host.find(text("MD")).tap();
    EXPECT_EQ(replyFileText(folder / "table.md"), "| a | b |\n| --- | --- |\n| 1 | x,y |");
    host.find(label("Download")).hover().tap();
    host.find(text("CSV")).tap();
    EXPECT_EQ(replyFileText(folder / "table.csv"), "a,b\n1,\"x,y\"");

    // A destination that cannot be written is told to the person.
    const ReplySavePanel missing{folder / "no-such-folder"};
    // The panel answers a path in a folder that does not exist, so the write fails. The view must
    // say so and must not create the folder.
    TestHost failing = replyHost("```\nx\n```", missing.environment());
    failing.find(label("Download")).hover().tap();
    EXPECT_TRUE(failing.contains(text("The file could not be saved.")));
    EXPECT_FALSE(std::filesystem::exists(folder / "no-such-folder"));
}

TEST(OrbMarkdownView, FormulaMenuCopiesSourceOrPlainText)
{
    TestHost host = replyHost("$$\\frac{a}{b}$$");
    // The frame of the numerator is taken once and its middle serves both clicks, since the
    // formula is not expected to move between them.
    const Rect formula = host.find(text("a")).frame();
    host.secondaryClick({formula.midX(), formula.midY()});
    host.find(text("Copy formula")).tap();
    EXPECT_EQ(Pasteboard::string(), "\\frac{a}{b}");
    host.secondaryClick({formula.midX(), formula.midY()});
    host.find(text("Copy as text")).tap();
    // The plain text form puts brackets around both parts of the fraction, so that longer parts
    // would keep their meaning on one line.
    EXPECT_EQ(Pasteboard::string(), "(a)/(b)");
}

TEST(OrbMarkdownView, TablesGrowColumnsForLongRowsAndWrapLongCells)
{
    const std::string longCell(400, 'w');
    // The first row has one cell more than the header and must get a third column. The second row
    // has a single long cell, which must wrap.
    TestHost host = replyHost("| a | b |\n|---|---|\n| 1 | 2 | " + std::string("three") + " |\n| " + "long words " +
                              "that wrap somewhere past three hundred and twenty points of width, "
                              "going on and on and on and on and on |");
    const Rect header = host.find(text("a")).frame();
    const Rect third = host.find(text("three")).frame();
    EXPECT_GT(third.x, host.find(text("b")).frame().x);
    EXPECT_GT(third.y, header.y);
    const Rect wrapped = host.find(textContaining("long words")).frame();
    // Columns stop at 320 points; the extra half point leaves room for rounding.
    EXPECT_LE(wrapped.width, 320.5);
    EXPECT_GT(wrapped.height, 2 * header.height);
}

TEST(OrbMarkdownView, EmptyReplyDrawsNothingAndEveryBulletLooksAlike)
{
    TestHost empty = replyHost("");
    EXPECT_TRUE(empty.findAll(kind("Text")).empty());

    // Four different markers, the bullet sign itself among them, are all drawn as the same sign.
    TestHost bullets = replyHost("- a\n* b\n+ c\n• d");
    EXPECT_EQ(bullets.findAll(text("•")).size(), 4u);
    // A list written with "1)" is drawn with "1." like one written with a full stop.
    TestHost numbers = replyHost("1) a\n2) b");
    EXPECT_TRUE(numbers.contains(text("1.")));
    EXPECT_TRUE(numbers.contains(text("2.")));
}

TEST(OrbBlockToolsTexts, BuildTableTextsAndNames)
{
    using Cells = TarvikOrbMarkdown::Cells;
    // A field with a comma, a quote or a line break is put in quotes, and quotes inside it are
    // doubled: say "hi" becomes "say ""hi""".
    EXPECT_EQ(TarvikOrbMarkdown::csv({"a", "b"}, {{"1", "x,y"}, {"say \"hi\"", "two\nlines"}}),
              "a,b\n1,\"x,y\"\n\"say \"\"hi\"\"\",\"two\nlines\"");
    // A short row is not filled up to the width of the header, so {"3"} stays "| 3 |".
    EXPECT_EQ(TarvikOrbMarkdown::markdownTable({"A", "B"}, {{"1", "2"}, {"3"}}),
              "| A | B |\n| --- | --- |\n| 1 | 2 |\n| 3 |");
    EXPECT_EQ(TarvikOrbMarkdown::tabular({"a", "b"}, {Cells{"1"}, Cells{"2", "3", "4"}}, "\t"), "a\tb\n1\n2\t3\t4");

    // Case is ignored, and an unknown, empty or absent language falls back to "txt".
    const std::pair<std::optional<std::string>, const char*> extensions[] = {
        {"JSON", "json"}, {"py", "py"},    {"Python", "py"}, {"zsh", "sh"},
        {"yaml", "yml"},  {"rust", "txt"}, {"", "txt"},      {std::nullopt, "txt"},
    };
    for (const auto& [language, extension] : extensions)
        EXPECT_EQ(TarvikOrbMarkdown::fileExtension(language), extension) << language.value_or("(none)");

    // The label is the part after the last dot in capitals, so "archive.tar.gz" gives "GZ". With
    // nothing after the dot, "name." gives "NAME"; a name without a dot, or of dots alone, stays
    // as it is.
    const std::pair<const char*, const char*> labels[] = {
        {"table.csv", "CSV"}, {"table.md", "MD"}, {"README", "README"}, {"archive.tar.gz", "GZ"},
        {"...", "..."},       {"", ""},           {"name.", "NAME"},
    };
    for (const auto& [name, shown] : labels)
        EXPECT_EQ(OrbBlockTools::exportLabel(name), shown) << name;
}

TEST(OrbMarkdownView, ChartBlocksDrawTheChartOrSayWhyNot)
{
    // The first chart is complete; the second lacks its closing brace, so it cannot be parsed. The
    // paragraph after it shows that a broken chart does not swallow the rest of the reply.
    const std::string reply =
        "A paragraph long enough to run over more than one line of the reply, so that the space between its "
        "lines shows, and then some more words to be sure of it.\n\n- an item that also wraps onto a second line "
        "when the reply is as narrow as this one is here\n\n```chart\n{\"type\": \"line\", \"title\": \"Growth\", "
        "\"series\": "
        "[{\"name\": \"a\", \"points\": [{\"x\": 0, \"y\": 1}, {\"x\": 1, \"y\": 3}]}]}\n```\n\n```chart\n"
        "{\"type\": \"line\"\n```\n\nAfter.";
    TestHost host = replyHost(reply);
    writeRender(host, "reply-charts");
    EXPECT_TRUE(host.find(text("Growth")).exists());
    EXPECT_TRUE(host.find(text("That chart is not valid JSON.")).exists());
    EXPECT_TRUE(host.find(text("{\"type\": \"line\"")).exists()) << "the source stays readable under the reason";
    EXPECT_TRUE(host.find(text("After.")).exists());
}
