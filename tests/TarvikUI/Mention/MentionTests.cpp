/*
 * Covers mentions from the typed "@" to the chosen row. The query finds the mention being typed at
 * the end of a text and filters items by it, items are built from projects, chats and connector
 * results, and the picker shows them and reports a click. The parts meet in the insert token: once
 * it is in the text, the query must no longer see an open mention. The cases are tables where
 * possible, with the picker run in a test host and its highlight read from rendered pixels.
 */
#include "TarvikUI/Mention/MentionItem.hpp"
#include "TarvikUI/Mention/MentionPicker.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/Creation/Project.hpp"
#include "TarvikUI/Sidebar/HistoryEntry.hpp"
#include "TarvikViews/Observation.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/TestHost.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <unordered_set>

using namespace tarvik::views;

namespace mention_tests {

// When a mention is open, `expected` holds the position of its "@" in UTF-8 bytes, not characters,
// and the text after it.
struct ActiveCase {
    const char* name;
    std::string text;
    std::optional<TarvikMentionQuery::Active> expected;
};

TEST(MentionQuery, FindsOnlyTheLastAtSignWhereAMentionMayOpen)
{
    using Active = TarvikMentionQuery::Active;
    // Positions count what comes before the "@": an em dash is 3 bytes, "a" and U+2028 are 1 + 3 =
    // 4, and "a" and U+0085 are 1 + 2 = 3. In "me@mail @c" the last sign is at byte 8. The
    // inserted token has its "@" after a space and no blank behind it, so it is the quote mark
    // that keeps it from opening. A sign with a combining accent is passed over and stays in the
    // query of the earlier one.
    const ActiveCase cases[] = {
        {"empty", "", std::nullopt},
        {"no at sign", "hello", std::nullopt},
        {"lone at sign", "@", Active{0, ""}},
        {"after a word and a space", "see @pro", Active{4, "pro"}},
        {"a space closes it", "see @pro ", std::nullopt},
        {"inside an address", "me@mail", std::nullopt},
        {"only the last counts", "me@mail @c", Active{8, "c"}},
        {"after (", "(@x", Active{1, "x"}},
        {"after [", "[@x", Active{1, "x"}},
        {"after an em dash", "\u2014@x", Active{3, "x"}},
        {"after a hyphen", "-@x", Active{1, "x"}},
        {"after a line feed", "a\n@x", Active{2, "x"}},
        {"after CR LF", "a\r\n@x", Active{3, "x"}},
        {"at the start after CR LF", "\r\n@x", Active{2, "x"}},
        {"after a line separator", "a\u2028@x", Active{4, "x"}},
        {"after a paragraph separator", "a\u2029@x", Active{4, "x"}},
        {"after next line", "a\u0085@x", Active{3, "x"}},
        {"after a brace", "{@x", std::nullopt},
        {"after a dot", ".@x", std::nullopt},
        {"after a letter", "a@x", std::nullopt},
        {"query spans a space", "@a b", std::nullopt},
        {"query spans a line break", "@a\nb", std::nullopt},
        {"an inserted token", "hi @\"Alpha\"", std::nullopt},
        {"a token and a new mention", "hi @\"Alpha\" @do", Active{12, "do"}},
        {"an at sign with a combining mark is another character", "@x@\u0301", Active{0, "x@\u0301"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TarvikMentionQuery::active(c.text), c.expected) << c.name;
}

// Tool and platform start out empty, and the symbol is a fixed "folder", which gives the filter
// test a word that must not match.
TarvikMentionItem named(std::string title, std::string subtitle)
{
    return {tarvik::Uuid::random(),
            TarvikMentionItem::Kind::project,
            std::move(title),
            std::move(subtitle),
            "folder",
            std::nullopt,
            std::nullopt};
}

TEST(MentionQuery, FilteringKeepsOrderIgnoresCaseButNotAccents)
{
    const std::vector<TarvikMentionItem> items{named("My project", "App"), named("Other", "Site"),
                                               named("Notes", "Project"), named("Café", "")};
    const auto titles = [](const std::vector<TarvikMentionItem>& kept) {
        std::vector<std::string> out;
        for (const auto& item : kept)
            out.push_back(item.title);
        return out;
    };
    EXPECT_EQ(titles(TarvikMentionQuery::filtered(items, "   ")), titles(items));
    // "PRO" matches the title "My project" and the subtitle "Project" of Notes, so both fields are
    // searched.
    EXPECT_EQ(titles(TarvikMentionQuery::filtered(items, "PRO")), (std::vector<std::string>{"My project", "Notes"}));
    EXPECT_EQ(titles(TarvikMentionQuery::filtered(items, " site\n")), (std::vector<std::string>{"Other"}));
    // Case is ignored beyond ASCII too: the capital accented letter finds the small one, while the
    // plain "cafe" below does not.
    EXPECT_EQ(titles(TarvikMentionQuery::filtered(items, "CAFÉ")), (std::vector<std::string>{"Café"}));
    EXPECT_TRUE(TarvikMentionQuery::filtered(items, "cafe").empty()) << "accents count";
    EXPECT_TRUE(TarvikMentionQuery::filtered(items, "folder").empty()) << "the symbol takes no part";
}

TEST(MentionItem, ConstructorsFillEveryFieldAndSourcesAreNeverEqual)
{
    const TarvikProject project(tarvik::Uuid::random(), "Alpha", TarvikProjectKind::game, "", {}, {}, "", false);
    const TarvikMentionItem fromProject = TarvikMentionItem::project(project);
    EXPECT_EQ(fromProject.id, project.id());
    EXPECT_EQ(fromProject.kind, TarvikMentionItem::Kind::project);
    EXPECT_EQ(fromProject.subtitle, tarvik::projectKind::localizedName(TarvikProjectKind::game));
    EXPECT_EQ(fromProject.symbol, "folder");
    // Building twice from one project gives equal items with equal hashes, because the id comes
    // from the project. Sources behave differently, as shown below.
    EXPECT_EQ(fromProject, TarvikMentionItem::project(project));
    EXPECT_EQ(std::hash<TarvikMentionItem>{}(fromProject),
              std::hash<TarvikMentionItem>{}(TarvikMentionItem::project(project)));

    // The entry has both a tool and a platform, and the tool wins: it supplies the subtitle, and
    // the platform is dropped. The plain chat further down has no tool and so shows its platform.
    const TarvikHistoryEntry toolChat{tarvik::Uuid::random(),  "Deck", "now", false, TarvikPlatform::web,
                                      TarvikTool::presentation};
    const TarvikMentionItem deck = TarvikMentionItem::chat(toolChat);
    EXPECT_EQ(deck.tool, TarvikTool::presentation);
    EXPECT_EQ(deck.platform, std::nullopt);
    EXPECT_EQ(deck.subtitle, tarvik::localizedName(TarvikTool::presentation));
    const TarvikHistoryEntry plainChat{tarvik::Uuid::random(),  "Shop",      "now", true,
                                       TarvikPlatform::android, std::nullopt};
    const TarvikMentionItem shop = TarvikMentionItem::chat(plainChat);
    EXPECT_EQ(shop.symbol, "bubble.left");
    EXPECT_EQ(shop.platform, TarvikPlatform::android);
    EXPECT_EQ(shop.subtitle, TarvikL10n::s("platform.android.title"));

    const TarvikConnectorItem result{"ISS-1", "Crash on start", "github.com/acme", TarvikConnectorKind::linear};
    const TarvikMentionItem first = TarvikMentionItem::source(result);
    // Two items from one result share sourceID and sourceKind but must still differ, so the same
    // result can be mentioned twice. In the set, the repeated `first` equals itself and adds
    // nothing, which leaves two.
    const TarvikMentionItem second = TarvikMentionItem::source(result);
    EXPECT_NE(first, second);
    EXPECT_EQ(first.sourceID, "ISS-1");
    EXPECT_EQ(first.sourceKind, TarvikConnectorKind::linear);
    const std::unordered_set<TarvikMentionItem> set{first, second, first};
    EXPECT_EQ(set.size(), 2u);
}

TEST(MentionItem, TheTokenAlwaysEndsAtItsOwnClosingMark)
{
    struct Case {
        std::string title;
        std::string token;
    };
    // A straight quote inside the title would end the token early, so it turns into the curly
    // U+201D. A line break becomes one space, and CR LF counts as one break, not two. Outer spaces
    // are kept, and an empty title still gives a pair of quotes.
    const Case cases[] = {
        {"Alpha", "@\"Alpha\""},
        {"  spaced  ", "@\"  spaced  \""},
        {"Fix \" /deploy #stripe", "@\"Fix \u201D /deploy #stripe\""},
        {"two\nlines\r\nhere", "@\"two lines here\""},
        {"", "@\"\""},
    };
    for (const auto& c : cases) {
        const TarvikMentionItem item = named(c.title, "");
        EXPECT_EQ(item.insertToken(), c.token) << c.title;
        // Whatever the title holds, the text after a chosen mention holds no command or tag of its own.
        EXPECT_EQ(TarvikMentionQuery::active(item.insertToken()), std::nullopt) << c.title;
    }
}

TEST(MentionPicker, HighlightsTheFirstRowThenTheHoveredOneAndReportsAClick)
{
    std::vector<TarvikMentionItem> items{named("Alpha", "App"), named("Beta", ""), named("Gamma", "Site")};
    items[1].tool = TarvikTool::presentation;
    items[1].platform = TarvikPlatform::ios;
    std::optional<std::string> chosen;
    // The page reads this in its body, so assigning a new list later rebuilds the picker inside
    // the same host and keeps its hover state in play.
    Tracked<std::vector<TarvikMentionItem>> shown{items};
    // Holds pointers to the test's locals, which are declared before the host and so outlive it.
    struct Page {
        Tracked<std::vector<TarvikMentionItem>>* items;
        std::optional<std::string>* chosen;
        View body() const
        {
            // Copied to a local so that the handler captures the pointer itself. Naming the member
            // in the lambda would capture `this` and tie the handler to the life of this Page
            // value.
            auto* out = chosen;
            return VStack(
                {View(TarvikMentionPicker{items->get(), [out](const TarvikMentionItem& item) { *out = item.title; }})});
        }
    };
    TestHost host(View(Page{&shown, &chosen}), {360, 400});
    // The highlighted row lies on its rounded fill: a point just inside the row's leading edge
    // takes that fill's colour.
    const auto shade = [&host](const std::string& title) {
        host.setScale(2);
        const QImage image = host.render();
        const tarvik::views::Rect row = host.find(text(title)).frame();
        return tarvik::testing::pixelAt(image, 8, row.y + row.height / 2, 2).rgb();
    };
    EXPECT_NE(shade("Alpha"), shade("Beta")) << "the first row is highlighted";
    // Two plain rows must match, or the difference found above could come from something other
    // than the highlight.
    EXPECT_EQ(shade("Beta"), shade("Gamma"));
    EXPECT_TRUE(host.contains(text("App")));
    EXPECT_EQ(host.findAll(text("")).size(), 0u) << "an empty subtitle adds no second line";
    tarvik::testing::writeRender(host, "mention-picker");

    host.find(text("Gamma")).hover();
    // The hover has to reach a new frame before colours are compared.
    host.frame();
    EXPECT_EQ(shade("Alpha"), shade("Beta")) << "the hovered row takes the highlight";
    EXPECT_NE(shade("Gamma"), shade("Beta"));
    // Takes away the row under the pointer. The highlight must not jump back to Alpha, even though
    // Alpha had it before the hover.
    shown = std::vector<TarvikMentionItem>{items[0], items[1]};
    host.frame();
    EXPECT_FALSE(host.contains(text("Gamma")));
    EXPECT_EQ(shade("Alpha"), shade("Beta")) << "the hovered row gone, no row is highlighted";
    host.find(text("Beta")).tap();
    EXPECT_EQ(chosen, "Beta");

    // With no items, the picker shows its message and builds no buttons, so there is nothing to
    // click.
    TestHost empty(View(TarvikMentionPicker{{}, [](const TarvikMentionItem&) {}}), {360, 200});
    EXPECT_TRUE(empty.contains(text(TarvikL10n::s("mention.picker.empty"))));
    EXPECT_EQ(empty.findAll(kind("Button")).size(), 0u);
}

} // namespace mention_tests
