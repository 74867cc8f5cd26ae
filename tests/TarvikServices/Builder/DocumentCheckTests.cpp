/*
 * Checks which problems TarvikDocumentCheck::run finds in an app document and in what order. Small
 * builders make documents of one screen, and idsOf turns the problems into strings, so most cases
 * compare the complete list: a surplus problem fails as surely as a missing one. The expected
 * lists are in order of id, because that is how the problems come back. The last test uses several
 * screens, for links and reachability, and then the example apps.
 */
#include "TarvikServices/AppDocument/AppDocument.hpp"
#include "TarvikServices/AppDocument/AppExample.hpp"
#include "TarvikServices/Builder/DocumentCheck.hpp"
#include "TarvikServices/Bundle/L10n.hpp"

#include <gtest/gtest.h>

namespace {

using E = TarvikElement;
using S = TarvikSource;
using A = TarvikAction;
using Kind = TarvikDocumentProblem::Kind;

TarvikElement checkColumn(std::vector<TarvikElement> children)
{
    return E::Column{8, std::move(children)};
}

TarvikElement checkButton(std::string label, TarvikAction action)
{
    return E::Button{std::move(label), std::move(action), E::ButtonStyle::primary};
}

TarvikElement checkText(TarvikSource source)
{
    return E::Text{std::move(source), E::Style::body};
}

// The screen's id is `home`, which is why the expected places begin with `home ·`. It is the first
// screen and nothing links to it, yet the cases expect no unreachable screen: the first one counts
// as the start.
TarvikAppDocument oneScreen(std::vector<TarvikElement> children, std::vector<TarvikCollectionDoc> collections = {})
{
    TarvikAppDocument document{.name = "N"};
    document.screens.emplace_back("home", "Home", checkColumn(std::move(children)));
    document.collections = std::move(collections);
    return document;
}

// Each problem as "kind:where".
std::vector<std::string> idsOf(const TarvikAppDocument& document)
{
    // Duplicates are kept and the order is left as it came, so the lists compared against these
    // ids also pin both.
    std::vector<std::string> ids;
    for (const auto& problem : TarvikDocumentCheck::run(document))
        ids.push_back(problem.id());
    return ids;
}

// Seeding adds one record with a `title` whether or not `title` is among the declared fields.
TarvikCollectionDoc checkCollection(std::string name, std::vector<std::string> fields, bool seeded = false)
{
    TarvikCollectionDoc collection{.name = std::move(name), .shared = false};
    for (auto& field : fields)
        collection.fields.emplace(std::move(field), "text");
    // A record counts as content, so a seeded collection is not reported as one nobody can fill
    // in. Cases about another problem seed theirs to keep that report out of the list.
    if (seeded)
        collection.records = std::vector<TarvikRecordRow>{{{"title", TarvikValue::text("x")}}};
    return collection;
}

// A control is dead when its action comes to nothing, however deeply empty sequences are nested.
// One live step makes the whole sequence live.
TEST(DocumentCheck, TellsDeadControlsFromLiveOnes)
{
    const struct {
        const char* name;
        TarvikAction action;
        bool dead;
    } cases[] = {
        {"back", A::back(), false},
        {"none", A::none(), true},
        {"an empty sequence", A::sequence({}), true},
        {"none and an empty sequence", A::sequence({A::none(), A::sequence({})}), true},
        {"none and back", A::sequence({A::none(), A::back()}), false},
        {"a set state", A::SetState{"k", S::literal("v")}, false},
    };
    for (const auto& c : cases) {
        const auto ids = idsOf(oneScreen({checkButton("Go", c.action)}));
        EXPECT_EQ(ids == std::vector<std::string>{"deadButton:home · Go"}, c.dead) << c.name;
    }

    // A hero without an action is passed over; with a dead one its action label, else its title, names it.
    const auto heroes = oneScreen({
        E::Hero{.title = S::state("shown")},
        E::Hero{.title = S::literal("Welcome"), .action = A::none()},
        E::Hero{.title = S::literal("Welcome"), .actionLabel = "Start", .action = A::none()},
        E::SectionHeader{"Recent", std::nullopt, A::sequence({})},
        E::RowCard{.title = S::state("picked"), .subtitle = S::state("sub"), .action = A::back()},
    });
    // Three states are shown and nothing writes them, but only `picked`, the row card's title, is
    // expected here; the hero's title and the card's subtitle are not reported. The first hero has
    // no action at all, which is different from having a dead one.
    EXPECT_EQ(idsOf(heroes), (std::vector<std::string>{"deadButton:home · Recent", "deadButton:home · Start",
                                                       "deadButton:home · Welcome", "unwrittenState:picked"}));
    // Gives the places alone, without the kind, in the same order, and leaves out problems that
    // are not dead controls.
    EXPECT_EQ(TarvikDocumentCheck::deadControlLabels(heroes),
              (std::vector<std::string>{"home · Recent", "home · Start", "home · Welcome"}));
}

TEST(DocumentCheck, FollowsStateCollectionsAndFields)
{
    // Each case is a whole document, so it also shows what must not be reported. A field read
    // inside a list's row has a record behind it, even within a column and a card, while the same
    // field on the bare screen has none. Appends and toggles on an undeclared collection give
    // nothing in these cases, whereas an undeclared field of a declared collection does.
    const struct {
        const char* name;
        TarvikAppDocument document;
        // The part after the colon differs by problem: a toggle's unknown field carries the screen
        // (`home · jobs.done`), an append's only the collection and field (`jobs.colour`), and an
        // unwritten state just its key.
        std::vector<std::string> ids;
    } cases[] = {
        {"a list of an undeclared collection, and nothing unreachable",
         oneScreen({E::List{"jobs", checkText(S::field("title")), ""}}),
         {"listOfNothing:home · jobs"}},
        {"a count of an undeclared collection",
         oneScreen({checkText(S::count("jobs")), E::Metric{"Done", S::countWhere("jobs", "done")}}),
         {"listOfNothing:home · jobs"}},
        {"bound controls write what they read",
         oneScreen({E::Field{"Name", "name"}, E::Notes{"", "notes"}, E::Chips{{"a"}, "chip"}, E::Picker{{}, "pick"},
                    checkText(S::state("name"))}),
         {}},
        {"shown state nobody writes, once however often shown",
         oneScreen({checkText(S::state("streak")), checkText(S::state("streak"))}),
         {"unwrittenState:streak"}},
        {"state written by set and clear",
         oneScreen({checkText(S::state("a")), checkText(S::state("b")),
                    checkButton("Go", A::sequence({A::SetState{"a", S::literal("1")}, A::ClearState{{"b"}}}))}),
         {}},
        {"a row field at the top level but not inside a row",
         oneScreen({checkText(S::field("title")),
                    E::List{"jobs", checkColumn({E::Card{{checkText(S::field("title"))}}}), ""}},
                   {checkCollection("jobs", {"title"}, true)}),
         {"fieldWithoutARecord:home · title"}},
        {"a listed collection nothing fills",
         oneScreen({E::List{"jobs", checkText(S::literal("x")), ""}}, {checkCollection("jobs", {"title"})}),
         {"collectionNobodyCanFillIn:jobs"}},
        {"filled by an append nested in a sequence, or seeded, or not listed",
         oneScreen({E::List{"jobs", checkText(S::literal("x")), ""}, E::List{"seeded", checkText(S::literal("x")), ""},
                    checkButton("Add", A::sequence({A::sequence({A::Append{"jobs", {{"title", S::state("name")}}}})})),
                    E::Field{"", "name"}},
                   {checkCollection("jobs", {"title"}), checkCollection("seeded", {}, true),
                    checkCollection("unlisted", {})}),
         {}},
        {"an append with one undeclared field",
         oneScreen({checkButton("Add", A::Append{"jobs", {{"title", S::literal("x")}, {"colour", S::literal("y")}}}),
                    checkButton("Other", A::Append{"ghosts", {{"any", S::literal("x")}}})},
                   {checkCollection("jobs", {"title"}, true)}),
         {"unknownField:jobs.colour"}},
        {"a toggle of an undeclared field, not of an undeclared collection",
         oneScreen({E::Toggle{"Done", "done", "jobs"}, E::Toggle{"Done", "done", "ghosts"}},
                   {checkCollection("jobs", {"title"}, true)}),
         {"unknownField:home · jobs.done"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(idsOf(c.document), c.ids) << c.name;
}

TEST(DocumentCheck, FindsLinksToNothingAndUnreachableScreensInOrder)
{
    // Screen `a` is the start and links to `c`, so only `b` is left without a way in. The labels
    // are chosen to tell orders apart: Aardvark comes before Dead by label, but its screen `c`
    // comes after `a`, and the id puts the screen first.
    TarvikAppDocument document{.name = "N"};
    document.screens.emplace_back("a", "First",
                                  checkColumn({checkButton("Zed", A::navigate("c")), checkButton("Dead", A::none()),
                                               checkButton("Lost", A::navigate("gone"))}));
    // An unreachable screen is still searched for faults: its link to `gone` gives the same id as
    // the one on screen `a`, and both stay in the list.
    document.screens.emplace_back("b", "Second screen", checkColumn({checkButton("Lost", A::navigate("gone"))}));
    document.screens.emplace_back("c", "Third", checkColumn({checkButton("Aardvark", A::none())}));
    const auto problems = TarvikDocumentCheck::run(document);
    std::vector<std::string> ids;
    for (const auto& problem : problems)
        ids.push_back(problem.id());
    EXPECT_EQ(ids, (std::vector<std::string>{"deadButton:a · Dead", "deadButton:c · Aardvark", "linkToNothing:gone",
                                             "linkToNothing:gone", "unreachableScreen:b"}))
        << "sorted by id, the same fault met twice listed twice";
    // The last entry, since `unreachableScreen` sorts after the other kinds here. It is only
    // suspicious, unlike the dead button at the front, which is broken.
    const auto& unreachable = problems.back();
    EXPECT_EQ(unreachable.severity, TarvikDocumentProblem::Severity::suspicious);
    // The detail shown to a person uses the screen's title, while the id above uses the screen's
    // own id, `b`.
    EXPECT_EQ(unreachable.detail, TarvikL10n::s("check.unreachable", {"Second screen"}));
    EXPECT_EQ(problems.front().severity, TarvikDocumentProblem::Severity::broken);
    EXPECT_EQ(problems.front().detail, TarvikL10n::s("check.deadbutton", {"Dead"}));

    // Only the kinds are compared, so the example's wording can change without touching this test,
    // but each kind must come up exactly once and in id order.
    const auto bugs = TarvikDocumentCheck::run(TarvikAppExample::habitTrackerWithTheUsualBugs());
    std::vector<Kind> kinds;
    for (const auto& problem : bugs)
        kinds.push_back(problem.kind);
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::collectionNobodyCanFillIn, Kind::deadButton, Kind::linkToNothing,
                                        Kind::unwrittenState}));
    // The two ends of the scale: a complete app without faults, and a document without screens,
    // which gives no problems either.
    EXPECT_TRUE(TarvikDocumentCheck::run(TarvikAppExample::habitTracker()).empty());
    EXPECT_TRUE(TarvikDocumentCheck::run(TarvikAppDocument{}).empty());
}

} // namespace
