/*
 * Builds brains from documents held in memory and checks the components, edges and states that
 * come out. Edges are turned into strings with their first evidence, so a whole graph can be
 * compared as a set. Small tables fix the rules for kinds, imports and mentions; larger inputs are
 * then checked against a slow, literal search that applies the mention rule. Further tests compare
 * builds running at once, states returned with a build, and the written form of a brain. The
 * largest input is made from the project's own source folder, so it changes as that code does.
 */
#include "TarvikKit/Brain/BrainText.hpp"
#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/AppDocument/AppDocument.hpp"
#include "TarvikServices/Brain/BrainBuilder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <thread>

// Named, so that its helpers stay apart from other test files built in the same unit.
namespace brain_builder_tests {

using Kind = TarvikComponentKind;

TarvikAppDocument documentOf(std::vector<TarvikSourceFile> sources)
{
    // Designated initialisers have to follow the order in which the fields are declared. The
    // platform set here comes back in the brain's stack.
    return {.name = "atlas", .accent = "blue", .sources = std::move(sources), .platform = "mac"};
}

TarvikBrain build(std::vector<TarvikSourceFile> sources)
{
    // A clock that stands still gives repeated builds the same dates, without which comparing two
    // brains for equality would fail.
    const tarvik::ManualClock clock(tarvik::Date{100});
    return TarvikBrainBuilder::brain(documentOf(std::move(sources)), tarvik::Uuid(), "brief", "working copy", clock);
}

// Every edge as "from -> to @ evidence".
std::set<std::string> edgesOf(const TarvikBrain& brain)
{
    // A set ignores order and merges equal strings, so the order of edges is checked separately
    // where it matters. Each edge must have some evidence, since `front` on an empty list is
    // undefined.
    std::set<std::string> edges;
    for (const TarvikEdge& edge : brain.edges)
        edges.insert(edge.from + " -> " + edge.to + " @ " + edge.evidence.front());
    return edges;
}

TEST(BrainBuilderTest, EveryCodeFileIsAComponentOfItsKindStampedWithItsFile)
{
    // The kind comes from the path alone, as the files are empty. A file's own name outranks its
    // folder: `db/User.view.swift` is UI although `src/db/rows.js` is data. `src/reviews/list.ts`
    // is a model, so the `views` inside `reviews` does not count. The component's name ends at the
    // first dot, which leaves `.env.ts` with an empty one.
    const struct {
        const char* path;
        Kind kind;
        const char* name;
    } cases[] = {
        {"src/views/UserViewModel.swift", Kind::ui, "UserViewModel"},
        {"Sources/App/UserViewModel.swift", Kind::ui, "UserViewModel"},
        {"lib/restore.ts", Kind::service, "restore"},
        {"src/reviews/list.ts", Kind::model, "list"},
        {"api/user.kt", Kind::service, "user"},
        {"db/User.view.swift", Kind::ui, "User"},
        {"src/db/rows.js", Kind::data, "rows"},
        {"src/Migration1.ts", Kind::data, "Migration1"},
        {"entities/.env.ts", Kind::model, ""},
    };
    // Markdown is not code, so this file must add no component; the size check below would notice
    // one.
    std::vector<TarvikSourceFile> sources{{"README.md", "# atlas"}};
    for (const auto& c : cases)
        sources.emplace_back(c.path, "");
    const TarvikBrain brain = build(sources);
    ASSERT_EQ(brain.components.size(), std::size(cases));
    const auto hashes = TarvikBrainBuilder::fileHashes(sources);
    for (const auto& c : cases) {
        // A component's id is the path of its file.
        const TarvikComponent* component = brain.component(c.path);
        ASSERT_TRUE(component) << c.path;
        EXPECT_EQ(component->kind, c.kind) << c.path;
        EXPECT_EQ(component->name, c.name) << c.path;
        EXPECT_EQ(component->paths, std::vector<std::string>{c.path});
        // The fingerprint covers this one path, so a change to another file leaves it as it is.
        EXPECT_EQ(component->provenance,
                  (TarvikProvenance{TarvikProvenanceKind::derived,
                                    tarvik::Date{100},
                                    "working copy",
                                    TarvikFingerprint::of(std::vector<std::string>{c.path}, hashes),
                                    {c.path}}));
    }
    EXPECT_TRUE(std::is_sorted(brain.components.begin(), brain.components.end(),
                               [](const auto& a, const auto& b) { return a.id < b.id; }));
    // Four of the nine code files are TypeScript and one is JavaScript, so the number of files is
    // not what picks the language.
    EXPECT_EQ(brain.dna.stack, (std::map<std::string, std::string>{{"language", "javascript"}, {"platform", "mac"}}));
    EXPECT_EQ(brain.dna.provenance.kind, TarvikProvenanceKind::inferred);
    EXPECT_EQ(brain.intent.product, "brief");
    EXPECT_EQ(brain.intent.provenance, TarvikProvenance::stated(tarvik::Date{100}, "working copy"));
    EXPECT_EQ(brain.sourceRef, "working copy");
}

TEST(BrainBuilderTest, ImportsResolveRelativeReferencesAgainstTheKnownFiles)
{
    // `./foo` fits both `foo.ts` and `foo.tsx`, and the first wins. `.` means the index file of
    // the same folder, and the bare name `lodash` gives nothing. An import inside a comment still
    // counts. `../../c` climbs above the top folder from `src`, and the surplus step is dropped,
    // which leads to `c.kt`. That file's import of `./c` is itself, so it makes no edge.
    const TarvikBrain brain = build({
        {"src/app.ts", "import { foo } from './foo'\nimport x from '.'\nimport lodash from 'lodash'\n"
                       "// import { b } from './b'\nconst c = require(\"../../c\")"},
        {"src/foo.ts", ""},
        {"src/foo.tsx", ""},
        {"src/index.ts", ""},
        {"src/b.js", ""},
        {"c.kt", "import './c'"},
        {"top.ts", "import '../../c.kt'"},
    });
    EXPECT_EQ(edgesOf(brain), (std::set<std::string>{
                                  "src/app.ts -> src/foo.ts @ src/app.ts:1",
                                  "src/app.ts -> src/index.ts @ src/app.ts:2", "src/app.ts -> src/b.js @ src/app.ts:4",
                                  "src/app.ts -> c.kt @ src/app.ts:5", "top.ts -> c.kt @ top.ts:1"}));
    EXPECT_TRUE(std::is_sorted(brain.edges.begin(), brain.edges.end(),
                               [](const auto& a, const auto& b) { return a.id() < b.id(); }));
    // An edge rests on the file that holds the reference, not on the one it points to.
    for (const TarvikEdge& edge : brain.edges)
        EXPECT_EQ(edge.provenance.inputs, std::vector<std::string>{edge.from});
}

TEST(BrainBuilderTest, MentionsCountOnlyAsWholeWordsOfUniqueNames)
{
    const std::string decomposedE = "e\xCC\x81";
    const TarvikBrain brain = build({
        {"a/User.swift", ""},
        {"b/User.kt", ""},
        {"Order.swift", ""},
        {"Cart.swift", ""},
        {"Item.swift", ""},
        {"Line.swift", ""},
        {"Note.swift", ""},
        {"Pay-Gate.ts", ""},
        {"Main.swift", "let u = User()\nlet v = OrderView()\nlet w = _Order\nlet c = (Cart)\nlet i = Item.name\n"
                       "return Line\nlet n = Note" +
                           decomposedE +
                           "\nlet n2 = Note\ngate = Pay-Gate; Pay-Gate2\n"
                           "Main()"},
        {"Page.ts", "// Order\n  * Order\n# Order\nfoo(Order)\nfoo(Cart) // Order\nimport './Order.swift'"},
    });
    EXPECT_EQ(edgesOf(brain), (std::set<std::string>{
                                  "Main.swift -> Cart.swift @ Main.swift:4", "Main.swift -> Item.swift @ Main.swift:5",
                                  "Main.swift -> Line.swift @ Main.swift:6", "Main.swift -> Note.swift @ Main.swift:8",
                                  "Main.swift -> Pay-Gate.ts @ Main.swift:9", "Page.ts -> Order.swift @ Page.ts:4",
                                  "Page.ts -> Cart.swift @ Page.ts:5"}));
}

TEST(BrainBuilderTest, AFileWithNoCodeBuildsFromTheDocumentInstead)
{
    // JSON and Markdown are not code, so there is nothing to build components from, and the stack
    // has no language.
    const TarvikBrain empty = build({{"README.md", "# atlas"}, {"package.json", "{}"}});
    EXPECT_TRUE(empty.components.empty());
    EXPECT_TRUE(empty.edges.empty());
    EXPECT_EQ(empty.intent.product, "brief");
    EXPECT_EQ(empty.dna.stack, (std::map<std::string, std::string>{{"platform", "mac"}}));

    using Element = TarvikElement;
    // `tasks` is named by two buttons and still gives one edge. `ghost` is not among the
    // document's collections, so the toggle that names it gives none.
    const Element root = Element::Column{
        0,
        {Element::Button{
             .label = "Add", .action = TarvikAction::Append{"tasks", {}}, .style = Element::ButtonStyle::primary},
         Element::Button{
             .label = "Drop", .action = TarvikAction::DeleteCurrent{"tasks"}, .style = Element::ButtonStyle::plain},
         Element::Button{.label = "Flip",
                         .action = TarvikAction::ToggleField{"habits", "done"},
                         .style = Element::ButtonStyle::plain},
         Element::Text{.source = TarvikSource::countWhere("notes", "pinned"), .style = Element::Style::body},
         Element::Toggle{.label = "x", .field = "y", .collection = "ghost"}}};
    TarvikAppDocument document = documentOf({});
    // The fields are given as title, then due, and the summary must list them by name: `due ·
    // title`.
    document.collections = {{.name = "tasks", .fields = {{"title", "text"}, {"due", "number"}}, .shared = false},
                            {.name = "habits", .shared = false},
                            {.name = "notes", .shared = false}};
    // The first screen has an empty title and falls back to its id for a name. The second holds a
    // spacer, which uses no collection, so no edge starts there.
    document.screens = {TarvikScreenDoc("home", "", root), TarvikScreenDoc("about", "About", Element::Spacer{})};
    const tarvik::ManualClock clock(tarvik::Date{7});
    const TarvikBrain brain = TarvikBrainBuilder::brain(document, tarvik::Uuid(), "", "rev", clock);
    // Joined with spaces, so an empty summary leaves a space at the end of the expected strings.
    std::vector<std::string> ids;
    for (const auto& component : brain.components)
        ids.push_back(component.id + " " + component.name + " " + component.summary);
    EXPECT_EQ(ids, (std::vector<std::string>{"data/habits habits ", "data/notes notes ", "data/tasks tasks due · title",
                                             "screen/about About ", "screen/home home "}));
    EXPECT_EQ(edgesOf(brain), (std::set<std::string>{"screen/home -> data/habits @ screens/home",
                                                     "screen/home -> data/notes @ screens/home",
                                                     "screen/home -> data/tasks @ screens/home"}));
    // The facts share one hash of the whole encoded document, so any change to that text gives
    // each component a new fingerprint.
    const std::string documentHash = TarvikFingerprint::ofContents(document.encoded());
    for (const auto& component : brain.components)
        EXPECT_EQ(component.provenance.fingerprint, documentHash);
    EXPECT_EQ(brain.edges.front().kind, TarvikEdgeKind::reads);
    // Inputs and evidence use the place in the document, `screens/home`, while the component's id
    // is `screen/home`.
    EXPECT_EQ(brain.edges.front().provenance.inputs, std::vector<std::string>{"screens/home"});
}

TEST(BrainBuilderTest, BrainsBuiltAtOnceOnTwoThreadsAreEachTheBrainBuiltAlone)
{
    // Two folders whose files name one another in different patterns, each large enough that the
    // builds share the helper threads while both run.
    const auto folder = [](const std::string& prefix, std::size_t step) {
        std::vector<TarvikSourceFile> files;
        for (std::size_t at = 0; at < 300; ++at) {
            std::string text;
            // File `at` names 20 files in a row, starting at `at * step` and wrapping at 300. With
            // step 7, file 1 names 7 to 26 and file 299 names 293 to 299 and then 0 to 12. The dot
            // after the name ends the word, so each counts as a mention.
            for (std::size_t line = 0; line < 20; ++line)
                text += "let v = " + prefix + std::to_string((at * step + line) % 300) + ".value;\n";
            files.emplace_back("src/" + prefix + std::to_string(at) + ".ts", text);
        }
        return files;
    };
    const auto first = folder("Order", 7);
    const auto second = folder("Invoice", 3);
    // Both reference brains are made before the second thread starts, so no other build of this
    // test is running at the time.
    const TarvikBrain firstAlone = build(first);
    const TarvikBrain secondAlone = build(second);
    // Written by the other thread and read here after `join`, so it needs no lock.
    bool secondAlwaysSame = true;
    std::thread other([&] {
        // After a first difference `&&` skips the remaining builds, and the flag stays false.
        for (int round = 0; round < 5; ++round)
            secondAlwaysSame = secondAlwaysSame && build(second) == secondAlone;
    });
    for (int round = 0; round < 5; ++round)
        EXPECT_EQ(build(first), firstAlone);
    other.join();
    EXPECT_TRUE(secondAlwaysSame);
}

TEST(BrainBuilderTest, StatesThatComeWithTheBuildAreTheBrainsOwnAgainstTheSameHashes)
{
    std::vector<TarvikSourceFile> files;
    // Each file names the next one. The last names `f40`, which does not exist.
    for (std::size_t at = 0; at < 40; ++at)
        files.emplace_back("src/f" + std::to_string(at) + ".ts", "let x = f" + std::to_string(at + 1) + ";\n");
    // Two files with one path, and hashes that are not those of the files read, or of fewer files.
    files.emplace_back("src/f7.ts", "other");
    // The hashes are altered after they are taken, so a build that worked them out again from the
    // files would give other fingerprints and states.
    auto hashes = TarvikBrainBuilder::fileHashes(files);
    hashes["src/f1.ts"] = TarvikFingerprint::ofContents("changed");
    hashes.erase("src/f2.ts");
    hashes.erase("src/f7.ts");
    const tarvik::ManualClock clock(tarvik::Date{100});
    const auto built = TarvikBrainBuilder::brainWithStates(documentOf(files), hashes, tarvik::Uuid(), "brief",
                                                           "working copy", clock);
    EXPECT_EQ(built.brain,
              TarvikBrainBuilder::brain(documentOf(files), hashes, tarvik::Uuid(), "brief", "working copy", clock));
    EXPECT_EQ(built.states, built.brain.states(TarvikFileView::known(hashes)));
    // `f1` counts as verified although its hash does not fit its contents, because the fingerprint
    // and the check both use the hashes passed in. `f2` and `f7` have no hash there and are
    // orphaned.
    EXPECT_EQ(built.states.at("src/f1.ts"), TarvikBrainState::verified);
    EXPECT_EQ(built.states.at("src/f2.ts"), TarvikBrainState::orphaned);
    EXPECT_EQ(built.states.at("src/f7.ts"), TarvikBrainState::orphaned);

    // Without code the brain comes from the document, whose facts the files' hashes do not cover.
    TarvikAppDocument document = documentOf({{"README.md", "# atlas"}});
    document.collections.push_back({.name = "Order", .shared = false});
    const auto fromDocument = TarvikBrainBuilder::brainWithStates(document, hashes, tarvik::Uuid(), "", "working copy",
                                                                  clock);
    // Two empty sets of states would be equal and prove nothing.
    ASSERT_FALSE(fromDocument.states.empty());
    EXPECT_EQ(fromDocument.states, fromDocument.brain.states(TarvikFileView::known(hashes)));
}

// The mention rule read literally: every unique name searched in every line that is not a comment,
// then tested as a whole word character by character. Its files hold no import line.
std::set<std::string> literalMentions(const std::vector<TarvikSourceFile>& files, const TarvikBrain& brain)
{
    // Names with more than one id stay in the map and are passed over in the loop below.
    std::map<std::string, std::vector<std::string>> idsByName;
    for (const auto& component : brain.components)
        idsByName[component.name].push_back(component.id);
    // Takes one whole character as a reader sees it, with its accents, not one byte.
    const auto wordy = [](std::string_view character) {
        return character == "_" || tarvik::text::isLetter(character) || tarvik::text::isNumber(character);
    };
    std::set<std::string> found;
    // Holds each pair of files already linked, so that later lines do not add a second edge with
    // other evidence.
    std::set<std::string> linked;
    for (const auto& file : files) {
        std::size_t number = 0;
        // `<=` also visits the empty line after a closing newline. The loop ends because the last
        // `end` is the size, which puts `start` one past it.
        for (std::size_t start = 0; start <= file.contents.size();) {
            // Without a further newline `find` returns the largest number there is, and `min`
            // turns it into the end of the text.
            const std::size_t end = std::min(file.contents.find('\n', start), file.contents.size());
            const std::string_view line = std::string_view(file.contents).substr(start, end - start);
            start = end + 1;
            ++number;
            const std::string_view trimmed = tarvik::text::trimmingSpacesAndTabs(line);
            if (trimmed.starts_with("//") || trimmed.starts_with("*") || trimmed.starts_with("/*") ||
                trimmed.starts_with("#"))
                continue;
            for (const auto& [name, ids] : idsByName) {
                // The plain byte search comes last as a cheap filter, so that just the lines
                // holding the name's bytes are split into characters.
                if (ids.size() != 1 || ids.front() == file.path || name.empty() ||
                    line.find(name) == std::string_view::npos)
                    continue;
                const auto text = tarvik::text::graphemes(line);
                const auto wanted = tarvik::text::graphemes(name);
                // Written as a sum because `text.size() - wanted.size()` would wrap round when the
                // line is shorter than the name.
                for (std::size_t at = 0; at + wanted.size() <= text.size(); ++at) {
                    if (!std::equal(wanted.begin(), wanted.end(), text.begin() + static_cast<std::ptrdiff_t>(at)))
                        continue;
                    const std::size_t after = at + wanted.size();
                    // Moves on to later places in the same line. For `n1` in `n1n1 n1`, the first
                    // is followed by a letter, the second comes after a digit, and the third
                    // stands alone and counts.
                    if ((at > 0 && wordy(text[at - 1])) || (after < text.size() && wordy(text[after])))
                        continue;
                    if (linked.insert(file.path + "->" + ids.front()).second)
                        found.insert(file.path + " -> " + ids.front() + " @ " + file.path + ":" +
                                     std::to_string(number));
                    // One whole word settles the name for this line.
                    break;
                }
            }
        }
    }
    return found;
}

TEST(BrainBuilderTest, LookingUpEachWordFindsWhatSearchingEveryNameFinds)
{
    // Names of every shape: plain words, digits, "_", accents composed and decomposed, a name with
    // a hyphen and one with a dollar sign, which only the search finds, and two long names of one
    // length and first letter.
    const std::vector<std::string> names{"User",
                                         "user_2",
                                         "Café",
                                         "Cafe\xCC\x81s",
                                         "Día",
                                         "$store",
                                         "x-ray",
                                         "Über",
                                         "n1",
                                         "_private",
                                         "Order",
                                         std::string(70, 'w') + "Y",
                                         std::string(70, 'w') + "Z"};
    std::vector<TarvikSourceFile> files;
    for (const auto& name : names)
        files.emplace_back("src/" + name + ".ts", "");
    std::string text;
    for (std::size_t line = 0; line < 200; ++line) {
        const auto& name = names[line % names.size()];
        const auto& other = names[(line * 7 + 3) % names.size()];
        text += std::to_string(line % 3 == 0 ? 0 : 1) + name + " " + other + "." + name + "_" + " (" + other + ")\n";
    }
    files.emplace_back("src/main.ts", text);
    // The rest of the shapes: a name inside a string literal counts, `über` in lower case is not
    // `Über`, and `n1n1` is not `n1`.
    files.emplace_back("src/more.ts", "let a = x-ray;\nlet b = $store.value\nlet c = Café\nlet d = Cafe\xCC\x81s\n"
                                      "über Über\nn1n1 n1\nconst label = \"User\" + Order;\n");
    const TarvikBrain brain = build(files);
    EXPECT_EQ(edgesOf(brain), literalMentions(files, brain));
    // Guards against both sides agreeing on next to nothing.
    EXPECT_GE(brain.edges.size(), 10u);
}

// Whether a line is an import line, which the mention rule never scans.
bool importLine(std::string_view line)
{
    // Broad on purpose of the comparison: any line with `from ` in it counts, even prose in a
    // comment, because the literal search has no rule for imports.
    const std::string_view trimmed = tarvik::text::trimmingSpacesAndTabs(line);
    return trimmed.starts_with("import") || trimmed.find("require(") != std::string_view::npos ||
           trimmed.find("from ") != std::string_view::npos;
}

// The contents without their import lines.
std::string withoutImports(const std::string& contents)
{
    std::string kept;
    for (std::size_t start = 0; start < contents.size();) {
        const std::size_t end = std::min(contents.find('\n', start), contents.size());
        // Each kept line gets a newline, even a last one that had none. Dropping lines shifts the
        // numbers of those below, which does no harm as the builder and the search both read the
        // shortened text.
        if (const std::string_view line = std::string_view(contents).substr(start, end - start); !importLine(line))
            kept.append(line).append("\n");
        start = end + 1;
    }
    return kept;
}

// A tree shaped like the ones opening a folder meets: this project's own code as TypeScript (headers
// under their own names, sources under names of their own), a part of it again in three copies whose
// headers then share their names, and JavaScript files named as packages name theirs: with "-", ".",
// "$" and letters beyond ASCII, and an "index" in every folder.
std::vector<TarvikSourceFile> treeShapedFiles()
{
    namespace fs = std::filesystem;
    std::vector<TarvikSourceFile> files;
    const auto copyModule = [&](const char* module, int copies) {
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(TARVIK_SOURCE_DIR) / module)) {
            const auto extension = entry.path().extension();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".hpp"))
                continue;
            // `value` throws if the file cannot be found any more, so the test fails instead of
            // going on with less text.
            const std::string contents = withoutImports(tarvik::readFileIfPresent(entry.path()).value());
            for (int copy = 0; copy < copies; ++copy) {
                fs::path path = fs::path("copy" + std::to_string(copy)) / fs::relative(entry.path(), TARVIK_SOURCE_DIR);
                // A source `Foo.cpp` becomes `Foo_impl.ts` in the first copy and `Foo_impl1.ts` in
                // the second; its header becomes `Foo.ts` and `Foo1.ts`. Without `_impl` the two
                // would share a name, and a shared name links to nothing. The text is not renamed,
                // so a `Foo` in any copy means the header of the first.
                path.replace_filename(path.stem().string() + (extension == ".cpp" ? "_impl" : "") +
                                      (copy == 0 ? "" : std::to_string(copy)) + ".ts");
                files.emplace_back(path.generic_string(), contents);
            }
        }
    };
    copyModule("TarvikKit", 1);
    copyModule("TarvikEngine", 3);

    const std::vector<std::string> packages{"babel-core", "lib.es2015", "$util",    "Über-set", "caf\xC3\xA9",
                                            "x_y-2",      "index",      "plugin_9", "ts"};
    // 30 folders of 9 files with 40 lines each. Folder 0 keeps the bare names and the others add
    // their number, so `index` in the text means `pkg0/index.js`. A component's name stops at the
    // first dot, so the `lib.es2015` files are all called `lib` and none of them can be mentioned.
    for (std::size_t folder = 0; folder < 30; ++folder) {
        for (std::size_t at = 0; at < packages.size(); ++at) {
            std::string text;
            for (std::size_t line = 0; line < 40; ++line) {
                const auto& name = packages[(folder + at * 3 + line) % packages.size()];
                const auto& other = packages[(line * 5 + at) % packages.size()];
                text += line % 7 == 0 ? "// uses " + name + "\n"
                        : line % 5 == 0
                            ? "  const " + other + name + " = \"" + name + "\";\n"
                            : "exports." + name + " = " + other + "." + name + "(" + name + "_x, " + other + ");\n";
            }
            files.emplace_back("pkg" + std::to_string(folder) + "/" + packages[at] +
                                   (folder == 0 ? std::string() : std::to_string(folder)) + ".js",
                               text);
        }
    }
    return files;
}

TEST(BrainBuilderTest, LookingUpEachWordFindsWhatSearchingEveryNameFindsOnAWholeTree)
{
    const auto files = treeShapedFiles();
    const TarvikBrain brain = build(files);
    EXPECT_EQ(edgesOf(brain), literalMentions(files, brain));
    // The slow search could also match a builder that found hardly anything, so a minimum is
    // required.
    EXPECT_GE(brain.edges.size(), 1000u) << "a tree that mentions its files";
}

TEST(BrainBuilderTest, ATreeBrainIsWrittenAsTheSharedCodingWritesItAndReadsBackTheFastWay)
{
    const TarvikBrain brain = build(treeShapedFiles());
    const std::string written = TarvikBrainText::write(brain);
    // The special writer must give the same bytes as the general encoder, so a change to how a
    // brain is encoded has to be made in both.
    EXPECT_EQ(written, tarvik::json::dump(tarvik::json::encode(brain)));
    // Covers what the text comparison cannot: that nothing is lost or altered on the way back.
    EXPECT_EQ(TarvikBrainText::readWritten(written), brain);
}

} // namespace brain_builder_tests
