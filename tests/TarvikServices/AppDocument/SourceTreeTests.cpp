/*
 * Checks the two things made from a document's flat list of files: a tree of folder and file
 * nodes, and a project folder written to disk. Trees are flattened to indented text, so one string
 * comparison covers names, ids, order and nesting. Exports are read back from disk, and tests that
 * pass their own parent folder and name maker can force a refusal or a name clash. Refused
 * projects must leave that parent folder empty.
 */
#include "Support/TarvikHome.hpp"
#include "Support/TempFolder.hpp"
#include "TarvikPlatform/Folders.hpp"
#include "TarvikServices/AppDocument/AppDocument.hpp"
#include "TarvikServices/AppDocument/SourceTree.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace sourceTreeTests {

namespace fs = std::filesystem;

std::vector<TarvikSourceFile> files(std::initializer_list<const char*> paths)
{
    std::vector<TarvikSourceFile> list;
    for (const char* path : paths) {
        // Assigning the path keeps it raw, so later tests can pass `/etc/x` or `/` through
        // unchanged. The contents repeat the path, which lets a test tell which file ended up
        // where.
        TarvikSourceFile file;
        file.path = path;
        file.contents = std::string("// ") + path;
        list.push_back(file);
    }
    return list;
}

// The tree as text, one node a line, indented by depth: "name (id)".
std::string outline(const std::vector<TarvikSourceTreeNode>& nodes, int depth = 0)
{
    std::string text;
    for (const auto& node : nodes) {
        text += std::string(depth * 2, ' ') + node.name + " (" + node.id + ")\n";
        text += outline(node.children, depth + 1);
    }
    return text;
}

TEST(SourceTree, FoldersComeFirstInPlainOrderAndFilesInTheFileBrowsersOrder)
{
    // Folders sort by bytes, so `Zeta` precedes `alpha`. Files ignore case at first and compare
    // digits as numbers: `b.txt`, `B.txt`, then `file2.txt` before `file10.txt`. In the deep row
    // `a` holds nothing but `b` and they share a node, while `b` also holds `x.kt`, so `c` starts
    // a node of its own. A joined node's id still carries the full path.
    const struct {
        std::vector<TarvikSourceFile> files;
        const char* outline;
    } cases[] = {
        {{}, ""},
        {files({"Sources/App/App.swift"}),
         "Sources/App (dir:Sources/App/)\n  App.swift (file:Sources/App/App.swift)\n"},
        {files({"file10.txt", "b.txt", "B.txt", "file2.txt", "a.txt", "alpha/x", "Zeta/y"}),
         "Zeta (dir:Zeta/)\n  y (file:Zeta/y)\nalpha (dir:alpha/)\n  x (file:alpha/x)\n"
         "a.txt (file:a.txt)\nb.txt (file:b.txt)\nB.txt (file:B.txt)\nfile2.txt (file:file2.txt)\n"
         "file10.txt (file:file10.txt)\n"},
        // Compaction runs through any depth and stops at a folder with a file or two nodes in it.
        {files({"a/b/c/d/one.kt", "a/b/c/d/two.kt", "a/b/x.kt", "a/b/c/e/f/three.kt"}),
         "a/b (dir:a/b/)\n  c (dir:a/b/c/)\n    d (dir:a/b/c/d/)\n      one.kt (file:a/b/c/d/one.kt)\n"
         "      two.kt (file:a/b/c/d/two.kt)\n    e/f (dir:a/b/c/e/f/)\n      three.kt (file:a/b/c/e/f/three.kt)\n"
         "  x.kt (file:a/b/x.kt)\n"},
        // A folder comes before a file whatever their names; odd paths end up as files.
        {files({"a.md", "z/q", "", "/"}), "z (dir:z/)\n  q (file:z/q)\n (file:)\n/ (file:/)\na.md (file:a.md)\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outline(TarvikSourceTreeNode::build(c.files)), c.outline);

    const auto tree = TarvikSourceTreeNode::build(files({"Sources/App/App.swift"}));
    // Stops the test here if the tree is empty, since the lines below index into it.
    ASSERT_EQ(tree.size(), 1u);
    EXPECT_TRUE(tree[0].isFolder());
    EXPECT_EQ(tree[0].path, "Sources/App/");
    ASSERT_TRUE(tree[0].children[0].file);
    EXPECT_EQ(tree[0].children[0].file->contents, "// Sources/App/App.swift");
    // The second tree is built from scratch, so equal hashes show that the hash depends on the
    // values in the nodes and not on where they are stored.
    EXPECT_EQ(std::hash<TarvikSourceTreeNode>{}(tree[0]),
              std::hash<TarvikSourceTreeNode>{}(TarvikSourceTreeNode::build(files({"Sources/App/App.swift"}))[0]));
}

TarvikAppDocument documentWith(std::string name, std::vector<TarvikSourceFile> sources)
{
    TarvikAppDocument document;
    document.name = std::move(name);
    document.sources = std::move(sources);
    return document;
}

// Every regular file and link under `folder`, relative to it.
std::set<std::string> contentsOf(const fs::path& folder)
{
    std::set<std::string> found;
    // `is_directory` follows links, so a link to a folder would be skipped without the
    // `is_symlink` test. Plain folders are left out, and an empty one therefore does not show up
    // in the set.
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (!entry.is_directory() || entry.is_symlink())
            found.insert(fs::relative(entry.path(), folder).string());
    return found;
}

TEST(SourceExport, WritesTheProjectAndTheDocumentIntoANewPrivateFolder)
{
    const tarvik::testing::TarvikHome home;
    // The last file has the name under which the export stores the document itself, so the two
    // meet at one path.
    auto sources = files({"Sources/App/App.swift", "README.md", "tarvik.app.json"});
    const TarvikAppDocument document = documentWith(" Budget / Plan\n", sources);
    const fs::path app = TarvikSourceExport::write(document);
    // White space at the ends is trimmed before the slash turns into a hyphen, so the closing
    // newline leaves no hyphen behind.
    EXPECT_EQ(app.filename(), "Budget - Plan");
    EXPECT_EQ(app.parent_path().parent_path(), tarvik::folders::temporary());
    EXPECT_TRUE(app.parent_path().filename().string().starts_with("TarvikExport-"));
    // The prefix `TarvikExport-` has 13 characters, which leaves 6 for the part that varies.
    EXPECT_EQ(app.parent_path().filename().string().size(), 19u);
    // The mask keeps the nine read, write and execute bits and drops special ones such as
    // set-group-id, which a parent folder may pass on.
    EXPECT_EQ(fs::status(app.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(contentsOf(app), (std::set<std::string>{"Sources/App/App.swift", "README.md", "tarvik.app.json"}));
    EXPECT_EQ(home.read(app / "Sources/App/App.swift"), "// Sources/App/App.swift");
    // The document is written last, over a project file of the same name.
    EXPECT_EQ(home.read(app / "tarvik.app.json"), document.encoded());

    // Each export has its own folder; a name of only white space, or of dots, becomes "App".
    const fs::path again = TarvikSourceExport::write(document);
    EXPECT_NE(again.parent_path(), app.parent_path());
    for (const char* name : {"  \n", ".", "..", "..."})
        EXPECT_EQ(TarvikSourceExport::appFolderName(name), "App") << name;
    EXPECT_EQ(TarvikSourceExport::appFolderName("Café"), "Café");
    // The backslash and the control character each become one hyphen; letters beyond ASCII, as in
    // the line above, are kept.
    EXPECT_EQ(TarvikSourceExport::appFolderName("a\\b\x01"), "a-b-");
    // Used as it stands, `..` would lead back out of the new export folder.
    const fs::path bare = TarvikSourceExport::write(documentWith("..", {}));
    EXPECT_EQ(bare.filename(), "App");
    EXPECT_EQ(contentsOf(bare), std::set<std::string>{"tarvik.app.json"});
}

TEST(SourceExport, RefusesAHostileOrOversizedProjectBeforeWritingAnything)
{
    const tarvik::testing::TempFolder temporary;
    // 33 folders and a file name make 34 pieces, one more than is accepted. The last check of this
    // test cuts off one `d/` and passes with 33.
    const std::string deep = [] {
        std::string path;
        for (int level = 0; level < 33; ++level)
            path += "d/";
        return path + "f.txt";
    }();
    const struct {
        std::vector<TarvikSourceFile> files;
        // Control characters are spelled out in the message, so the newline is looked for as
        // `<U+000A>`. The row of 1025 letters is a single piece, so its length and not its depth
        // gets it refused.
        const char* named; // a piece the sentence must show
    } cases[] = {
        {files({"ok.txt", "../x"}), "../x"}, {files({"/etc/x"}), "/etc/x"},
        {files({"a/../../x"}), "a/../../x"}, {files({"a/./x"}), "a/./x"},
        {files({"a\\b"}), "a\\b"},           {files({""}), ""},
        {files({"a//b"}), "a//b"},           {files({"a\nb"}), "a<U+000A>b"},
        {files({deep.c_str()}), "d/d/"},     {files({std::string(1025, 'x').c_str()}), "xxxx"},
    };
    for (const auto& c : cases) {
        // The fixed name maker keeps the result the same on each run, and the parent folder
        // belongs to this test alone, so anything found in it came from this call.
        const auto write = [&] {
            TarvikSourceExport::write(documentWith("Hostile", c.files), temporary.path(),
                                      [] { return std::string("TarvikExport-fixed"); });
        };
        try {
            write();
            // Reached just when the export did not throw. The last file of each row is the bad
            // one, so its path names the row.
            ADD_FAILURE() << "exported " << c.files.back().path;
        } catch (const TarvikSourceExportError& error) {
            EXPECT_NE(std::string(error.what()).find(c.named), std::string::npos) << error.what();
        }
        // In the first row a good file comes before the bad one, so this also shows that the whole
        // list is checked before the first write.
        EXPECT_TRUE(fs::is_empty(temporary.path())) << c.files.back().path;
    }
    // Just within the limits is written; one file or one byte more is refused.
    std::vector<TarvikSourceFile> many(TarvikSourceExport::maximumFiles);
    for (std::size_t index = 0; index < many.size(); ++index)
        many[index].path = "f" + std::to_string(index);
    EXPECT_EQ(TarvikSourceExport::refusal(many), std::nullopt);
    // Brings the count to `maximumFiles` + 1.
    many.push_back(many.front());
    EXPECT_TRUE(TarvikSourceExport::refusal(many));
    auto big = files({"a", "b"});
    // The second file holds the 4 bytes `// b`, so the first gets the maximum less 5 and the total
    // is one below the limit. The two bytes added next take it to one above.
    big[0].contents.assign(TarvikSourceExport::maximumBytes - 1 - big[1].contents.size(), 'x');
    EXPECT_EQ(TarvikSourceExport::refusal(big), std::nullopt);
    big[0].contents += "xx";
    EXPECT_TRUE(TarvikSourceExport::refusal(big));
    EXPECT_EQ(TarvikSourceExport::refusal(files({deep.substr(2).c_str()})), std::nullopt);
}

TEST(SourceExport, ALinkPlantedAtTheExportFoldersNameIsPassedBy)
{
    const tarvik::testing::TempFolder temporary;
    const tarvik::testing::TempFolder elsewhere;
    fs::create_symlink(elsewhere.path(), temporary / "TarvikExport-AAAAAA");
    // The name maker is asked again after a clash and hands out these names in order. It must not
    // be asked a third time, because `front` needs a name to be left.
    std::vector<std::string> names{"TarvikExport-AAAAAA", "TarvikExport-BBBBBB"};
    const fs::path app = TarvikSourceExport::write(documentWith("Linked", files({"x.txt"})), temporary.path(),
                                                   [&names] {
                                                       std::string name = names.front();
                                                       names.erase(names.begin());
                                                       return name;
                                                   });
    EXPECT_EQ(app, temporary / "TarvikExport-BBBBBB" / "Linked");
    // Writing through the link would have put the project here.
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
    EXPECT_EQ(temporary.read(app / "x.txt"), "// x.txt");
}

} // namespace sourceTreeTests
