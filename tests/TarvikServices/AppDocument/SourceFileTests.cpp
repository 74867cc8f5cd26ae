/*
 * Checks how a source file's path is cleaned, split and stored, how a path's suffix picks a
 * language, and how a file is read from JSON. The cases sit in tables walked by a loop, and a
 * trace or a streamed message names the row that failed. The constructor cleans the path while
 * assigning to the field does not; the splitting test relies on that difference to hand raw paths
 * to the methods it checks.
 */
#include "TarvikPlatform/Json.hpp"
#include "TarvikServices/AppDocument/SourceFile.hpp"

#include <gtest/gtest.h>

namespace {

TEST(TarvikSourceFile, NormalisesPaths)
{
    // Leading `./` pieces are removed first and leading slashes after them, with no second round:
    // `/./a` loses its slash and keeps the `./` this uncovers. A lone `.` has no slash after it
    // and stays. Further in, `..`, double slashes and a closing slash are left as they are, so
    // cleaning does not resolve a path.
    const std::pair<std::string, std::string> cases[] = {
        {" ./src\\App.swift \n", "src/App.swift"},
        {"././a/b", "a/b"},
        {"//a", "a"},
        {"./", ""},
        {".", "."},
        {"/./a", "./a"},
        {"a/../b//c/", "a/../b//c/"},
    };
    for (const auto& [path, normal] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(TarvikSourceFile::normalise(path), normal);
        EXPECT_EQ(TarvikSourceFile(path, "x").path, normal);
    }
    TarvikSourceFile file("a", "");
    file.path = " /kept ";
    EXPECT_EQ(file.path, " /kept ") << "assigning stores the path as given";
}

TEST(TarvikSourceFile, SplitsItsPathAndCountsLines)
{
    struct Case {
        const char* path;
        const char* fileName;
        const char* directory;
    };
    // Empty pieces between slashes are dropped, so `a//b/c.swift` has the directory `a/b`, and
    // `a/b/` is a file `b` in `a`. A path of slashes alone has no piece to return and is its own
    // file name.
    const Case cases[] = {
        {"a//b/c.swift", "c.swift", "a/b"},
        {"c.swift", "c.swift", ""},
        {"a/b/", "b", "a"},
        {"//", "//", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The path is assigned, not passed to the constructor, which would strip the leading
        // slashes of `//` before the split.
        TarvikSourceFile file;
        file.path = c.path;
        EXPECT_EQ(file.fileName(), c.fileName);
        EXPECT_EQ(file.directory(), c.directory);
    }
    // The count is the number of newlines plus one, so `a\n` has 2 lines; empty contents are the
    // exception with 0.
    const std::pair<const char*, std::size_t> lines[] = {{"", 0}, {"a", 1}, {"a\n", 2}, {"\n", 2}, {"a\nb", 2}};
    for (const auto& [contents, count] : lines)
        EXPECT_EQ(TarvikSourceFile("f", contents).lineCount(), count) << contents;
}

TEST(TarvikSourceLanguage, ClassifiesBySuffix)
{
    // Just the end of the path counts, in any letter case: `Build.Gradle.KTS` is Kotlin, not
    // Gradle, and `src.swift/readme` is not Swift.
    const std::pair<const char*, const char*> cases[] = {
        {"App.swift", "swift"},     {"Build.Gradle.KTS", "kotlin"},
        {"main.kt", "kotlin"},      {"types.d.ts", "typescript"},
        {"View.TSX", "typescript"}, {"a.mjs", "javascript"},
        {"package.json", "json"},   {"README.md", "markdown"},
        {"build.gradle", "gradle"}, {"layout.xml", "xml"},
        {"site.css", "css"},        {"index.html", "html"},
        {"ci.yml", "yaml"},         {"ci.yaml", "yaml"},
        {"Info.plist", "plist"},    {"App.entitlements", "plist"},
        {"page.htm", "other"},      {"Makefile", "other"},
        {"notes.txt", "other"},     {"src.swift/readme", "other"},
    };
    for (const auto& [path, language] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(TarvikSourceLanguage(std::string_view(path)).rawValue(), language);
    }
    EXPECT_EQ(TarvikSourceLanguage::allCases().size(), 13u);
    EXPECT_EQ(TarvikSourceLanguage::allCases().back().rawValue(), "other");
    // Raw values, unlike suffixes, must match in case, and an unknown one gives no language.
    EXPECT_FALSE(TarvikSourceLanguage::fromRawValue("Swift"));
    EXPECT_EQ(TarvikSourceLanguage::fromRawValue("yaml")->rawValue(), "yaml");
}

TEST(TarvikSourceLanguage, KnowsCodeSymbolsCommentsAndKeywords)
{
    using L = TarvikSourceLanguage::Case;
    struct Case {
        L language;
        bool isCode;
        const char* symbol;
        std::optional<std::string_view> comment;
        std::size_t keywords;
    };
    // One row for each of the 13 languages, so a new language needs a row here as well as the new
    // count in the test above. The last number is the exact size of the keyword set, so adding or
    // removing a keyword changes it. Gradle, CSS and YAML have a line comment without being code.
    const Case cases[] = {
        {L::swift, true, "curlybraces", "//", 33},
        {L::kotlin, true, "curlybraces", "//", 29},
        {L::typescript, true, "chevron.left.forwardslash.chevron.right", "//", 26},
        {L::javascript, true, "chevron.left.forwardslash.chevron.right", "//", 26},
        {L::json, false, "list.bullet.indent", std::nullopt, 0},
        {L::markdown, false, "doc.text", std::nullopt, 0},
        {L::gradle, false, "hammer", "//", 0},
        {L::xml, false, "chevron.left.slash.chevron.right", std::nullopt, 0},
        {L::css, false, "paintbrush", "//", 0},
        {L::html, false, "chevron.left.slash.chevron.right", std::nullopt, 0},
        {L::yaml, false, "list.bullet.indent", "#", 0},
        {L::plist, false, "list.bullet.indent", std::nullopt, 0},
        {L::other, false, "doc", std::nullopt, 0},
    };
    for (const auto& c : cases) {
        const TarvikSourceLanguage language(c.language);
        SCOPED_TRACE(language.rawValue());
        EXPECT_EQ(language.isCode(), c.isCode);
        EXPECT_EQ(language.symbol(), c.symbol);
        EXPECT_EQ(language.lineComment(), c.comment);
        EXPECT_EQ(language.keywords().size(), c.keywords);
    }
    EXPECT_TRUE(TarvikSourceLanguage(L::swift).keywords().contains("View"));
    EXPECT_FALSE(TarvikSourceLanguage(L::swift).keywords().contains("view"));
    EXPECT_TRUE(TarvikSourceLanguage(L::kotlin).keywords().contains("companion"));
}

TEST(TarvikSourceFile, ReadsJsonLeniently)
{
    // A missing key, a null and a value of the wrong type each become an empty string, and a path
    // that is read is cleaned as in the constructor.
    const std::pair<const char*, TarvikSourceFile> cases[] = {
        {R"({"contents":"x"})", TarvikSourceFile("", "x")},
        {R"({"path":"./a.swift","contents":3})", TarvikSourceFile("a.swift", "")},
        {R"({"path":null,"contents":null})", TarvikSourceFile("", "")},
    };
    for (const auto& [json, file] : cases)
        EXPECT_EQ(tarvik::json::decode<TarvikSourceFile>(tarvik::json::parse(json)), file) << json;
    // Leniency stops at the outer value, which must be an object.
    EXPECT_THROW(tarvik::json::decode<TarvikSourceFile>(tarvik::json::parse("[]")), tarvik::json::DecodeError);
    EXPECT_EQ(tarvik::json::encode(TarvikSourceFile("", "")), tarvik::json::parse(R"({"path":"","contents":""})"));
}

} // namespace
