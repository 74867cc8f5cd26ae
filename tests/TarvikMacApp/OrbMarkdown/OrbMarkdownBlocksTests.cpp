/*
 * Checks how reply text is split into blocks such as paragraphs, lists, code, tables and formulas,
 * both as a whole and while it streams in. Text that does not quite form a block stays in a
 * paragraph, so nothing is refused. The streaming reader keeps settled blocks apart from the open
 * ones at the end, which may still change with the next piece. Reading the whole text at once is
 * the measure that the streamed result is held to.
 */
#include "TarvikMacApp/OrbMarkdown/OrbMarkdown.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ReplyBlock = TarvikOrbMarkdown::Block;

namespace {

struct ReplyBlocksCase {
    const char* name;
    std::string text;
    std::vector<ReplyBlock> expected;
};

} // namespace

// In lists, an indented line continues the item above and is joined to it by a space. An indented
// number still starts a numbered list, but an indented bullet under a numbered item is just more
// of its text, giving "a - b". A number needs a dot or bracket, a space and some text after it,
// and one with twenty digits is not taken as an item.
TEST(OrbMarkdownBlocks, ReadsEveryKindOfBlock)
{
    // A formula between dollars joins its lines with spaces, so a blank line inside gives two,
    // while a math fence keeps its line breaks. Unclosed formulas and fences run to the end of the
    // text. Table rows keep the number of cells they were written with, and the separator may have
    // fewer than the header. A quote opens with "> " but a following ">b" still belongs to it.
    const ReplyBlocksCase cases[] = {
        {"empty", "", {}},
        {"blank lines only", "\n  \n\t\n", {}},
        {"list between paragraphs",
         "Intro\n- a\n- b\nDone",
         {ReplyBlock::paragraph("Intro"), ReplyBlock::bullet({"a", "b"}), ReplyBlock::paragraph("Done")}},
        {"paragraph lines joined",
         "  one\ntwo  \n\nthree",
         {ReplyBlock::paragraph("one\ntwo"), ReplyBlock::paragraph("three")}},
        {"continued item", "- a\n  more\n- b", {ReplyBlock::bullet({"a more", "b"})}},
        {"tab does not continue", "- a\n\tmore", {ReplyBlock::bullet({"a"}), ReplyBlock::paragraph("more")}},
        {"every bullet mark", "- a\n* b\n+ c\n• d", {ReplyBlock::bullet({"a", "b", "c", "d"})}},
        {"numbered under bullet", "- a\n  1. b", {ReplyBlock::bullet({"a"}), ReplyBlock::numbered({{1, "b"}})}},
        {"bullet under numbered", "1. a\n  - b", {ReplyBlock::numbered({{1, "a - b"}})}},
        {"numbers as written", "3. c\n7) d", {ReplyBlock::numbered({{3, "c"}, {7, "d"}})}},
        {"no numbered item",
         "1.5 litres\n2)x\n3.\n½. half\n99999999999999999999. big",
         {ReplyBlock::paragraph("1.5 litres\n2)x\n3.\n½. half\n99999999999999999999. big")}},
        {"no bullet item", "-x\n•x", {ReplyBlock::paragraph("-x\n•x")}},
        {"one-line formula", "$$x^2$$", {ReplyBlock::math("x^2")}},
        {"formula keeps spaces", "$$ x $$", {ReplyBlock::math(" x ")}},
        {"four dollars open a formula", "$$$$\na\n$$", {ReplyBlock::math("a")}},
        {"formula lines joined by spaces",
         "$$\na\nb\n$$\nafter",
         {ReplyBlock::math("a b"), ReplyBlock::paragraph("after")}},
        {"opening text dropped", "$$ a = 1\nb $$", {ReplyBlock::math("b ")}},
        {"empty formula", "$$\n$$", {ReplyBlock::math("")}},
        {"unclosed formula", "$$\na\n\nb", {ReplyBlock::math("a  b")}},
        {"math fence", "```math\na\nb\n```", {ReplyBlock::math("a\nb")}},
        {"chart fence in any case", "```Chart\n{}\n```", {ReplyBlock::chart("{}")}},
        {"code keeps its language", "```Bash\necho hi\n```", {ReplyBlock::code("Bash", "echo hi")}},
        {"code without language", "```\n  x\n\ny\n```  trailing", {ReplyBlock::code(std::nullopt, "  x\n\ny")}},
        {"unclosed fence", "```py\na\n\n# b", {ReplyBlock::code("py", "a\n\n# b")}},
        {"table",
         "| a | b |\n|---|:-:|\n| 1 |\n| 2 | 3 | 4 |\nafter",
         {ReplyBlock::table({"a", "b"}, {{"1"}, {"2", "3", "4"}}), ReplyBlock::paragraph("after")}},
        {"empty cells", "| a || c |\n| - |", {ReplyBlock::table({"a", "", "c"}, {})}},
        {"no separator", "| a |\n| b |", {ReplyBlock::paragraph("| a |\n| b |")}},
        {"rejected separators", "| a |\n|:\t-|\n| b |\n| |", {ReplyBlock::paragraph("| a |\n|:\t-|\n| b |\n| |")}},
        {"rules",
         "---\n***\n--\n- - -\n___",
         {ReplyBlock::rule(), ReplyBlock::rule(), ReplyBlock::paragraph("--"), ReplyBlock::bullet({"- -"}),
          ReplyBlock::paragraph("___")}},
        {"headings",
         "###### x\n####### x\n## Plan ##\n#hashtag\n#",
         {ReplyBlock::heading(6, "x"), ReplyBlock::paragraph("####### x"), ReplyBlock::heading(2, "Plan ##"),
          ReplyBlock::paragraph("#hashtag\n#")}},
        {"quote", "> a\n>b\nc", {ReplyBlock::quote("a\nb"), ReplyBlock::paragraph("c")}},
        {"quote marks", ">\n>> x", {ReplyBlock::quote("\n> x")}},
        {"no quote", ">a", {ReplyBlock::paragraph(">a")}},
        {"blocks end paragraphs",
         "text\n# Head\ntext\n> q",
         {ReplyBlock::paragraph("text"), ReplyBlock::heading(1, "Head"), ReplyBlock::paragraph("text"),
          ReplyBlock::quote("q")}},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(TarvikOrbMarkdown::blocks(testCase.text), testCase.expected) << testCase.name;
}

TEST(OrbMarkdownBlocks, LineEndsOfEverySystemReadAlike)
{
    const std::string text = "Intro\nmore\n- a\n- b\n```sh\necho $HOME\n\nls\n```\n| a |\n|---|\n| 1 |";
    const auto withLineFeeds = TarvikOrbMarkdown::blocks(text);
    for (const char* lineEnd : {"\r\n", "\r", "\u2028"}) {
        std::string converted;
        for (const char character : text)
            converted += character == '\n' ? std::string(lineEnd) : std::string(1, character);
        auto blocks = TarvikOrbMarkdown::blocks(converted);
        ASSERT_EQ(blocks.size(), withLineFeeds.size()) << lineEnd;
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            // Code is checked apart from the other blocks, which must equal those of the line feed
            // text exactly.
            if (blocks[i].kind() == ReplyBlock::Kind::code) {
                // The code is handed out exactly as written, line ends included.
                EXPECT_EQ(blocks[i].text(), std::string("echo $HOME") + lineEnd + lineEnd + "ls");
                continue;
            }
            EXPECT_EQ(blocks[i], withLineFeeds[i]) << lineEnd << " block " << i;
        }
    }
    // A line feed and a carriage return in the other order are two line ends.
    EXPECT_EQ(TarvikOrbMarkdown::blocks("a\n\rb"),
              (std::vector{ReplyBlock::paragraph("a"), ReplyBlock::paragraph("b")}));
}

namespace {

// The settled blocks are copied before the open ones are added, so the reader itself is unchanged
// and can go on receiving pieces.
std::vector<ReplyBlock> readerBlocks(const TarvikOrbMarkdown::Reader& reader)
{
    std::vector<ReplyBlock> all = *reader.settled();
    all.insert(all.end(), reader.open().begin(), reader.open().end());
    return all;
}

// A reply read as it streams has, after every piece, the blocks of the text so far read whole;
// and each piece reads again only from the last blank line between blocks, not from the start.
TEST(TarvikOrbMarkdownReader, AStreamedReplyReadsAsTheWholeTextAndOnlyItsEndAgain)
{
    // Blank lines stand inside the code and inside the formula as well as between blocks, and
    // settling at one of those would cut a block in two. One blank line is made of \r\n pairs.
    const std::string reply = "# Plan\n\nFirst a paragraph\nthat runs on.\n\n- one\n  more of one\n- two\n\n"
                              "```swift\nlet a = 1\n\nlet b = 2\n```\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n"
                              "$$\nx^2\n\n$$\n\n> quoted\n> on\n\n1. first\n2. second\r\n\r\nThe end.";
    // Pieces of one byte split the \r\n pairs, the fences and the dollar signs, so a mark is first
    // seen half complete. The last size hands over the whole reply at once.
    for (const std::size_t pieceSize : {std::size_t{1}, std::size_t{5}, reply.size()}) {
        SCOPED_TRACE(pieceSize);
        TarvikOrbMarkdown::Reader reader;
        for (std::size_t at = 0; at < reply.size(); at += pieceSize) {
            reader.append(std::string_view(reply).substr(at, pieceSize));
            ASSERT_EQ(readerBlocks(reader), TarvikOrbMarkdown::blocks(reader.text())) << reader.text();
        }
        EXPECT_EQ(reader.text(), reply);
    }

    std::string longReply;
    for (int paragraph = 0; longReply.size() < 200'000; ++paragraph)
        longReply += "Paragraph " + std::to_string(paragraph) + " says a few words about the plan.\n\n";
    TarvikOrbMarkdown::Reader reader;
    constexpr std::size_t pieceSize = 8;
    for (std::size_t at = 0; at < longReply.size(); at += pieceSize)
        reader.append(std::string_view(longReply).substr(at, pieceSize));
    // Just the number of blocks is compared here; the short reply above checks their content after
    // each piece.
    EXPECT_EQ(readerBlocks(reader).size(), TarvikOrbMarkdown::blocks(longReply).size());
    // Reading from the start at every piece would read about 2.5 GB; reading from the last blank
    // line reads each paragraph once per piece of it.
    EXPECT_LT(reader.bytesRead(), 10 * longReply.size());
}

} // namespace
