/*
 * Checks how an agent's turn is turned into a feed of steps: thinking, exploring, reading, editing
 * and a closing check. The tests build small documents with the helpers below, pass them to
 * `Synth::make` with an optional previous document and narration beats, and compare the verbs,
 * targets and line counts that come back. Expected line counts are taken from
 * `TarvikDocumentSnippet::lines` on the same document, so they follow the JSON layout instead of
 * fixed numbers. Expected wording goes through `TarvikL10n::s` where it is localised, which ties
 * those checks to the string key and its arguments.
 */
#include "TarvikServices/AppDocument/AppDocument.hpp"
#include "TarvikServices/Builder/ActivitySynth.hpp"
#include "TarvikServices/Builder/DocumentCheck.hpp"
#include "TarvikServices/Bundle/L10n.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

namespace {

using E = TarvikElement;
using S = TarvikSource;
using Verb = TarvikAgentActivityVerb;
using Ref = TarvikDocumentRef;
namespace Synth = TarvikAgentActivitySynth;

// A screen whose root column holds `texts` literal texts, so its JSON grows with them.
TarvikScreenDoc activityScreen(std::string id, std::string title, std::size_t texts = 1)
{
    std::vector<TarvikElement> children;
    // Each text gets its own content, t0, t1 and so on. A test that needs two versions of one
    // screen keeps the id and changes only `texts`, as in 1 against 6.
    for (std::size_t index = 0; index < texts; ++index)
        children.emplace_back(E::Text{S::literal("t" + std::to_string(index)), E::Style::body});
    return {std::move(id), std::move(title), E::Column{0, std::move(children)}};
}

// Both lists are taken by value and moved in, so a caller can pass the same vector twice and get
// two equal documents. Every collection holds one record with a single flag, enough to give its
// snippet some content.
TarvikAppDocument activityDocument(std::vector<TarvikScreenDoc> screens, std::vector<std::string> collections = {})
{
    TarvikAppDocument document{.name = "N", .screens = std::move(screens)};
    for (auto& name : collections)
        document.collections.push_back({.name = std::move(name),
                                        .records = std::vector<TarvikRecordRow>{{{"x", TarvikValue::flag(true)}}},
                                        .shared = false});
    return document;
}

// Keeps the order of the steps, so one comparison checks which steps exist and how they follow
// each other.
std::vector<Verb> verbsOf(const TarvikAgentActivity& activity)
{
    std::vector<Verb> verbs;
    for (const auto& step : activity.steps)
        verbs.push_back(step.verb);
    return verbs;
}

TEST(AgentActivityRecords, LabelPartsAndCountEdits)
{
    // The trailing space in "Home " has to survive in the id and both labels: names are used
    // exactly as given, without trimming. An empty name still yields the suffix and the folder.
    // The check part has no name, so its id is the bare word without a colon.
    const struct {
        Ref ref;
        std::string id, fileLabel, pathLabel, image;
    } cases[] = {
        {Ref::screen("Home "), "screen:Home ", "Home .screen", "screens/Home ", "doc.text"},
        {Ref::screen(""), "screen:", ".screen", "screens/", "doc.text"},
        {Ref::collection("jobs"), "collection:jobs", "jobs.collection", "collections/jobs", "cylinder"},
        {Ref::state("Draft"), "state:Draft", "Draft.state", "state/Draft", "textformat"},
        {Ref::check(), "check", "checks", "checks", "checkmark.seal"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.ref.id(), c.id);
        EXPECT_EQ(c.ref.fileLabel(), c.fileLabel);
        EXPECT_EQ(c.ref.pathLabel(), c.pathLabel);
        EXPECT_EQ(c.ref.systemImage(), c.image);
    }
    EXPECT_EQ(Ref::check().displayName(), TarvikL10n::s("structure.node.checks"));
    // The kind is part of the identity: a screen and a collection may share a name and still be
    // two parts.
    EXPECT_NE(Ref::screen("a"), Ref::collection("a"));
    EXPECT_EQ(Ref::screen("a"), Ref::screen("a"));
    EXPECT_EQ(feedLabel(Verb::create), feedLabel(Verb::edit));
    // Raw names are matched by exact case, so "Read" gives no verb while "read" does.
    EXPECT_FALSE(tarvik::enumFromRawName<Verb>("Read"));
    EXPECT_EQ(tarvik::enumFromRawName<Verb>("read"), Verb::read);

    // Of the three steps only the first counts as a file edit: the second edits without a target,
    // and the third has a target but only reads.
    const TarvikAgentActivityStep edit{.verb = Verb::edit, .target = Ref::screen("a"), .detail = "d", .added = 1};
    TarvikAgentActivity activity{.steps = {edit,
                                           {.verb = Verb::edit, .detail = "no target"},
                                           {.verb = Verb::read, .target = Ref::screen("a"), .detail = "r"}}};
    EXPECT_EQ(activity.fileEditCount(), 1u);
    EXPECT_FALSE(activity.hasDiffStats()) << "the turn's own counts decide, not its steps'";
    // A copy keeps the id and so equals its source. A new id alone makes two otherwise identical
    // steps differ.
    EXPECT_EQ(edit, TarvikAgentActivityStep(edit));
    TarvikAgentActivityStep twin = edit;
    twin.id = tarvik::Uuid::random();
    EXPECT_NE(edit, twin);
}

// Sets of parts and records hold one of each equal value: hashing reads what equality reads.
TEST(AgentActivityRecords, HashLikeTheyCompare)
{
    // Six parts go in and four stay: the repeated screen and the repeated check collapse, while
    // the collection and the state named "a" remain apart from the screen "a".
    const std::unordered_set<Ref> parts{Ref::screen("a"), Ref::screen("a"), Ref::collection("a"),
                                        Ref::state("a"),  Ref::check(),     Ref::check()};
    EXPECT_EQ(parts.size(), 4u);
    EXPECT_TRUE(parts.contains(Ref::screen(std::string("a"))));
    EXPECT_FALSE(parts.contains(Ref::screen("A")));

    const TarvikDiffLine line{.number = 3, .kind = TarvikDiffKind::added, .text = "x"};
    // Only the id differs from `line`. The same change is then carried one level up through
    // `otherStep`, so the step's equality has to look inside its lines.
    TarvikDiffLine otherLine = line;
    otherLine.id = tarvik::Uuid::random();
    const TarvikAgentActivityStep step{
        .verb = Verb::edit, .target = Ref::screen("a"), .detail = "d", .added = 1, .lines = {line}};
    TarvikAgentActivityStep otherStep = step;
    otherStep.lines = {otherLine};
    EXPECT_EQ((std::unordered_set<TarvikDiffLine>{line, TarvikDiffLine(line), otherLine}.size()), 2u);
    EXPECT_EQ((std::unordered_set<TarvikAgentActivityStep>{step, TarvikAgentActivityStep(step), otherStep}.size()), 2u);
    const TarvikAgentActivity activity{.summary = "s", .steps = {step}, .added = 1};
    TarvikAgentActivity timed = activity;
    // Zero seconds is a known duration and differs from an absent one, so the set keeps both.
    timed.seconds = 0;
    EXPECT_EQ((std::unordered_set<TarvikAgentActivity>{activity, TarvikAgentActivity(activity), timed}.size()), 2u);
}

TEST(AgentActivitySynthesis, FeedsAFirstBuild)
{
    const auto document = activityDocument({activityScreen("home", "Home"), activityScreen("list", "List", 3)},
                                           {"jobs"});
    // With no previous document every part is new. The beat "Made it" adds no step of its own,
    // because the three parts already supply the edits.
    const auto activity = Synth::make(document, std::nullopt, {{std::nullopt, "Made it"}}, "Because", 5);
    EXPECT_EQ(verbsOf(activity), (std::vector<Verb>{Verb::thought, Verb::explore, Verb::read, Verb::read, Verb::read,
                                                    Verb::explore, Verb::edit, Verb::edit, Verb::edit, Verb::check}));
    EXPECT_EQ(activity.steps[0].detail, "Because");
    EXPECT_EQ(activity.steps[0].thoughtLabel, TarvikL10n::s("agent.activity.thought.for", {5}));
    // The explored count covers screens and collections together: 2 + 1 = 3.
    EXPECT_EQ(activity.steps[1].detail, TarvikL10n::s("agent.activity.explored", {3}));
    // The list screen has three texts against one, so its snippet must be longer. If both had the
    // same length, the two "L1-" checks below could not tell one screen's range from the other's.
    const auto homeLines = TarvikDocumentSnippet::lines(Ref::screen("home"), document);
    const auto listLines = TarvikDocumentSnippet::lines(Ref::screen("list"), document);
    EXPECT_LT(homeLines.size(), listLines.size());
    EXPECT_EQ(activity.steps[2].detail, "Read home.screen L1-" + std::to_string(homeLines.size()))
        << "the real length of the part";
    EXPECT_EQ(activity.steps[3].detail, "Read list.screen L1-" + std::to_string(listLines.size()));
    EXPECT_EQ(activity.steps[4].target, Ref::collection("jobs"));
    // Index 6 is the first edit: thought, explore, three reads and a second explore take 0 to 5. A
    // new screen counts all of its lines as added.
    EXPECT_EQ(activity.steps[6].target, Ref::screen("home"));
    EXPECT_EQ(activity.steps[6].added, static_cast<std::int64_t>(homeLines.size()));
    EXPECT_EQ(activity.steps[6].detail, TarvikL10n::s("agent.activity.step.screen", {"Home"}));
    const auto& check = activity.steps.back();
    EXPECT_EQ(check.detail, TarvikL10n::s("agent.activity.step.checked"));
    ASSERT_EQ(check.lines.size(), 1u);
    EXPECT_EQ(check.lines[0].text, "checks: passed");
    EXPECT_EQ(activity.summary,
              TarvikL10n::s("agent.activity.verb.thought") + " " + TarvikL10n::s("agent.activity.thought.for", {5}));
    // The turn's total must equal the sum over its steps, otherwise the header and the rows of the
    // feed would disagree.
    std::int64_t added = 0;
    for (const auto& step : activity.steps)
        added += step.added;
    EXPECT_EQ(activity.added, added);
    EXPECT_EQ(activity.removed, 0);
    EXPECT_EQ(activity.prose, "Because");
}

TEST(AgentActivitySynthesis, ShowsABrokenDocumentAsFailingItsChecks)
{
    auto document = activityDocument({activityScreen("home", "Home")});
    // A button whose action is none does nothing when pressed, and that is the one failure
    // expected below. No other screen leads to "more", which raises the second, milder finding.
    document.screens.emplace_back("more", "More", E::Button{"Go", TarvikAction::none(), E::ButtonStyle::primary});
    // The last step is copied out of the temporary activity, so it stays valid after this
    // statement.
    const auto check = Synth::make(document, std::nullopt, {}, "", std::nullopt).steps.back();
    EXPECT_EQ(check.detail, TarvikL10n::s("agent.activity.step.checkfailed"));
    ASSERT_EQ(check.lines.size(), 2u) << "the suspicious unreachable screen is not a failure";
    EXPECT_EQ(check.lines[0].text, "checks: 1 failed");
    EXPECT_EQ(check.lines[1].text, "more · Go: " + TarvikL10n::s("check.deadbutton", {"Go"}));
    EXPECT_EQ(check.lines[1].number, 2);
}

TEST(AgentActivitySynthesis, ComparesWithThePreviousDocumentAndFallsBackOnNarration)
{
    std::vector<TarvikScreenDoc> seven;
    for (int index = 0; index < 7; ++index)
        seven.push_back(activityScreen("s" + std::to_string(index), "S" + std::to_string(index)));
    // The same content stands on both sides. Reads stop at five screens, giving 5 + 1 = 6, but the
    // explored count is not capped and gives 7 + 1 = 8.
    const auto many = Synth::make(activityDocument(seven, {"a"}), activityDocument(seven, {"a"}), {}, "", 2);
    const auto manyVerbs = verbsOf(many);
    EXPECT_EQ(std::count(manyVerbs.begin(), manyVerbs.end(), Verb::read), 6) << "five screens, one collection";
    EXPECT_EQ(many.steps[1].detail, TarvikL10n::s("agent.activity.explored", {8}));
    EXPECT_EQ(many.steps[0].thoughtLabel, TarvikL10n::s("agent.activity.thought.briefly"));

    // Between the two documents "home" grows from one text to six, while the screen "old" and the
    // collection "gone" disappear.
    const auto before = activityDocument({activityScreen("home", "Home"), activityScreen("old", "Old")}, {"gone"});
    const auto after = activityDocument({activityScreen("home", "Home", 6)});
    const auto edited = Synth::make(after, before, {{std::nullopt, "Reworked the HOME screen"}}, "", 3);
    std::vector<TarvikAgentActivityStep> edit;
    for (const auto& step : edited.steps)
        if (step.verb == Verb::edit)
            edit.push_back(step);
    // Has to be an assertion that ends the test, because the lines below index into `edit`.
    // Removals come before the edited screen.
    ASSERT_EQ(edit.size(), 3u) << "removed screen, removed collection, edited screen; no narration steps";
    EXPECT_EQ(edit[0].target, Ref::screen("old"));
    // A removed part counts as a single removed line and has no snippet, since the new document no
    // longer contains it. Two removed parts give the total of 2 further down.
    EXPECT_EQ(edit[0].removed, 1);
    EXPECT_TRUE(edit[0].lines.empty());
    EXPECT_EQ(edit[1].target, Ref::collection("gone"));
    const auto lines = TarvikDocumentSnippet::lines(Ref::screen("home"), after);
    const auto n = static_cast<std::int64_t>(lines.size());
    // For a changed screen the added count is a third of its length, rounded down, not a real
    // diff. The snippet shows at least 8 lines but no more than exist: n = 20 gives 6 added and 8
    // shown, n = 30 gives 10 and 10, n = 5 gives 1 and 5.
    EXPECT_EQ(edit[2].added, n / 3);
    EXPECT_EQ(edit[2].lines.size(),
              static_cast<std::size_t>(std::min<std::int64_t>(n, std::max<std::int64_t>(8, n / 3))));
    EXPECT_EQ(edited.removed, 2);

    // The same document, no beat naming a screen: the narration steps follow, then the check.
    const auto same = activityDocument({activityScreen("home", "Home")}, {"jobs"});
    // Five beats give three edits: the blank one and the one with only a text are skipped, as
    // steps come from the second field. Double brackets mark a reference and are stripped from the
    // detail.
    const auto narrated = Synth::make(same, same,
                                      {{std::nullopt, "Tuned [[Jobs]]"},
                                       {std::nullopt, "  "},
                                       {std::nullopt, "[[all checks]]"},
                                       {std::nullopt, "Polished the colours"},
                                       {"text only", std::nullopt}},
                                      "", std::nullopt);
    std::vector<TarvikAgentActivityStep> fallback;
    for (const auto& step : narrated.steps)
        if (step.verb == Verb::edit)
            fallback.push_back(step);
    ASSERT_EQ(fallback.size(), 3u);
    EXPECT_EQ(fallback[0].target, Ref::collection("Jobs")) << "the reference's own letters";
    EXPECT_EQ(fallback[0].detail, "Tuned Jobs");
    ASSERT_EQ(fallback[0].lines.size(), 1u);
    // "Jobs" was recognised as a collection although the document spells it "jobs". The snippet is
    // looked up with the letters of the reference, finds no such part and falls back to the
    // placeholder line.
    EXPECT_EQ(fallback[0].lines[0].text, "// collection Jobs");
    EXPECT_EQ(fallback[1].target, Ref::check());
    EXPECT_EQ(fallback[1].lines[0].text, "checks: passed");
    // A beat without a reference still becomes an edit with one added line, but has no target and
    // therefore no snippet.
    EXPECT_FALSE(fallback[2].target);
    EXPECT_TRUE(fallback[2].lines.empty());
    EXPECT_EQ(fallback[2].added, 1);
    EXPECT_EQ(narrated.steps.back().verb, Verb::check);

    // Without a document there is nothing to explore, read or check, so only the thought and the
    // narrated edit remain. The bracketed name is taken as a screen.
    const auto none = Synth::make(std::nullopt, std::nullopt, {{std::nullopt, "[[Home]]"}, {"x", std::nullopt}}, "t",
                                  1);
    EXPECT_EQ(verbsOf(none), (std::vector<Verb>{Verb::thought, Verb::edit}));
    EXPECT_EQ(none.steps[1].target, Ref::screen("Home"));
    EXPECT_TRUE(none.steps[1].lines.empty());
    EXPECT_EQ(none.added, 1);

    // An empty document is still explored and checked. The explored count has a floor of 1,
    // although there are no screens or collections.
    const auto empty = Synth::make(TarvikAppDocument{}, std::nullopt, {}, "", std::nullopt);
    EXPECT_EQ(verbsOf(empty), (std::vector<Verb>{Verb::thought, Verb::explore, Verb::explore, Verb::check}));
    EXPECT_EQ(empty.steps[1].detail, TarvikL10n::s("agent.activity.explored", {1}));
}

TEST(AgentActivitySynthesis, CutsSnippetsAndTheWorkingEntry)
{
    TarvikAppDocument document = activityDocument({activityScreen("home", "Home")}, {"jobs"});
    document.initialState["name"] = TarvikValue::text("Ada");
    const auto state = TarvikDocumentSnippet::lines(Ref::state("name"), document);
    ASSERT_FALSE(state.empty());
    // A state snippet begins with its key, so the value's opening brace shares the first line.
    EXPECT_EQ(state[0].text, "\"name\": {");
    EXPECT_EQ(state[0].number, 1);
    // Parts that cannot be found still give one line: a state shows an empty string as its value,
    // a screen a comment with its name.
    EXPECT_EQ(TarvikDocumentSnippet::lines(Ref::state("missing"), document)[0].text, "\"missing\": \"\"");
    EXPECT_EQ(TarvikDocumentSnippet::lines(Ref::screen("nowhere"), document)[0].text, "// screen nowhere");
    const auto screen = TarvikDocumentSnippet::lines(Ref::screen("home"), document);
    EXPECT_EQ(screen.front().text, "{");
    EXPECT_EQ(screen.back().text, "}");
    EXPECT_EQ(screen.back().number, static_cast<std::int64_t>(screen.size()));

    // Outline names are trimmed and matched without regard to case. A screen comes back under the
    // document's own id, "home", whereas a state keeps the letters of the outline, "Name".
    EXPECT_EQ(Ref::fromOutline(" HOME ", &document), Ref::screen("home"));
    EXPECT_EQ(Ref::fromOutline("Name", &document), Ref::state("Name"));
    // Neither call has a document to search: "Recheck" is still recognised as the check, and an
    // unknown name falls back to a screen. A blank name gives no part.
    EXPECT_EQ(Ref::fromOutline("Recheck", nullptr), Ref::check());
    EXPECT_EQ(Ref::fromOutline("Profile", nullptr), Ref::screen("Profile"));
    EXPECT_FALSE(Ref::fromOutline("  ", &document));

    // The wording changes between 2 and 3 seconds; an absent time reads like a short one. The two
    // nines must leave no trace in the line, as it has only the thought to report.
    for (const auto& [seconds, key] : {std::pair<std::optional<std::int64_t>, const char*>{std::nullopt, "briefly"},
                                       {0, "briefly"},
                                       {2, "briefly"},
                                       {3, "for"}})
        EXPECT_EQ(Synth::summaryLine({}, 9, 9, seconds, false),
                  TarvikL10n::s("agent.activity.verb.thought") + " " +
                      (std::string(key) == "for" ? TarvikL10n::s("agent.activity.thought.for", {3})
                                                 : TarvikL10n::s("agent.activity.thought.briefly")));
    // The summary is the one for 30 seconds with the last flag set, but the entry stores no time
    // of its own and its single step is labelled as brief.
    const auto working = Synth::working("Sketching", "subject");
    EXPECT_EQ(working.summary, Synth::summaryLine({}, 0, 0, 30, true));
    ASSERT_EQ(working.steps.size(), 1u);
    EXPECT_EQ(working.steps[0].detail, "Sketching");
    EXPECT_EQ(working.steps[0].thoughtLabel, TarvikL10n::s("agent.activity.thought.briefly"));
    EXPECT_FALSE(working.seconds);
}

} // namespace
