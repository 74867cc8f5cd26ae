/*
 * Checks the two ends of an agent's reply: reading its JSON envelope leniently, key by key, and
 * the helpers that fill a build result with a thought, a plan and narration when the reply lacks
 * them. Envelope tests go through `envelopeOf`, which parses and decodes in one go. Result tests
 * feed briefs and small documents to the static functions of `Result` and compare exact text, so
 * word limits, caps and fallbacks are all fixed here.
 */
#include "TarvikPlatform/Json.hpp"
#include "TarvikServices/Builder/AgentBuildResult.hpp"
#include "TarvikServices/Bundle/L10n.hpp"

#include <gtest/gtest.h>

namespace {

using Result = TarvikAgentBuildResult;

// Parsing and decoding are separate stages. Text such as "[]" passes the first and fails in the
// second, which is why the tests can expect a `DecodeError` for it.
TarvikAgentEnvelope envelopeOf(const std::string& json)
{
    return tarvik::json::decode<TarvikAgentEnvelope>(tarvik::json::parse(json));
}

// Screens get the ids s0, s1 and so on, while the given strings become their titles, so a test can
// tell whether output uses the title. Collections stay without records.
TarvikAppDocument documentWith(std::vector<std::string> screenTitles, std::vector<std::string> collectionNames)
{
    TarvikAppDocument document{.name = "N"};
    for (std::size_t index = 0; index < screenTitles.size(); ++index)
        document.screens.emplace_back("s" + std::to_string(index), screenTitles[index],
                                      TarvikElement(TarvikElement::Spacer{}));
    for (const auto& name : collectionNames)
        document.collections.push_back({.name = name, .shared = false});
    return document;
}

TEST(AgentEnvelope, ReadsEachKeyOnItsOwn)
{
    const auto thoughtNumber = envelopeOf(R"({"thought":3,"plan":["a","b"],"todos":"one"})");
    EXPECT_FALSE(thoughtNumber.thought);
    EXPECT_EQ(thoughtNumber.plan, (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(thoughtNumber.todos) << "a single string is not a list";

    EXPECT_EQ(envelopeOf("{}"), TarvikAgentEnvelope{});
    // Leniency ends at the top level: if the whole reply is not an object there are no keys to
    // read, and decoding throws.
    for (const char* notAnObject : {"[]", "\"text\"", "3", "null"})
        EXPECT_THROW(envelopeOf(notAnObject), tarvik::json::DecodeError) << notAnObject;

    // One bad element discards its whole list: ["a",1,"b"] leaves no plan at all, not a plan of
    // two. Missing options spoil a question while an empty list is accepted, and a beat may lack
    // both fields.
    const struct {
        const char* name;
        const char* json;
        bool planPresent, questionsPresent, narrationPresent, filesPresent, documentPresent;
    } cases[] = {
        {"a number among the plan's strings", R"({"plan":["a",1,"b"],"thought":"t"})", false, false, false, false,
         false},
        {"an option that is a number", R"({"questions":[{"prompt":"p","options":["a",2]}]})", false, false, false,
         false, false},
        {"a question without options", R"({"questions":[{"prompt":"p"}]})", false, false, false, false, false},
        {"a question whose prompt is null", R"({"questions":[{"prompt":null,"options":[]}]})", false, false, false,
         false, false},
        {"empty options are fine", R"({"questions":[{"prompt":"p","options":[]}]})", false, true, false, false, false},
        {"a bare string among the beats", R"({"narration":[{"text":"a"},"b"]})", false, false, false, false, false},
        {"a beat whose made is a number", R"({"narration":[{"made":3}]})", false, false, false, false, false},
        {"beats with one field or none", R"({"narration":[{"text":"a"},{}]})", false, false, true, false, false},
        {"a bare string among the files", R"({"files":["x"]})", false, false, false, false, false},
        {"a document that is a string", R"({"document":"app","thought":"t"})", false, false, false, false, false},
        {"a document object", R"({"document":{"name":"N"}})", false, false, false, false, true},
    };
    for (const auto& c : cases) {
        // Adds the row's name to a failure message, as the five checks below look the same for
        // every row.
        SCOPED_TRACE(c.name);
        const auto envelope = envelopeOf(c.json);
        EXPECT_EQ(envelope.plan.has_value(), c.planPresent);
        EXPECT_EQ(envelope.questions.has_value(), c.questionsPresent);
        EXPECT_EQ(envelope.narration.has_value(), c.narrationPresent);
        EXPECT_EQ(envelope.files.has_value(), c.filesPresent);
        EXPECT_EQ(envelope.document.has_value(), c.documentPresent);
    }
    EXPECT_EQ(envelopeOf(R"({"document":"app","thought":"t"})").thought, "t");
    EXPECT_EQ(envelopeOf(R"({"narration":[{"text":"a"},{}]})").narration,
              (std::vector<TarvikNarrationBeat>{{"a", std::nullopt}, {}}));
    // A file entry may lack either field, which then reads as an empty string. A leading "./" is
    // removed from the path.
    const auto files = envelopeOf(R"({"files":[{"contents":"x"},{"path":"./src/App.tsx"}]})").files;
    ASSERT_TRUE(files);
    EXPECT_EQ(*files, (std::vector<TarvikSourceFile>{{"", "x"}, {"src/App.tsx", ""}}));
}

TEST(AgentEnvelope, QuestionIdsAreKeptOnlyInUuidForm)
{
    const std::string given = "e621e1f8-c36c-495a-93fc-0c247a3e6e5f";
    const auto kept = envelopeOf(R"({"questions":[{"id":")" + given + R"(","prompt":"p","options":["a"]}]})");
    EXPECT_EQ(kept.questions->front().id, tarvik::Uuid::parse(given));
    // Each fragment is spliced in behind the options and so carries its own comma; the empty one
    // stands for a missing id. A number, a string in another form and no id all lead to a
    // generated one.
    for (const char* id : {R"(,"id":7)", R"(,"id":"not-a-uuid")", ""}) {
        const std::string json = std::string(R"({"questions":[{"prompt":"p","options":[])") + id + "}]}";
        // The same text is decoded twice on purpose. Generated ids differ from one reading to the
        // next, so a question without a usable id cannot be matched across two readings.
        const auto first = envelopeOf(json).questions->front().id;
        const auto second = envelopeOf(json).questions->front().id;
        EXPECT_FALSE(first.isNil()) << id;
        EXPECT_NE(first, second) << "each reading gives a fresh id: " << id;
    }
}

TEST(AgentEnvelope, WritesPresentFieldsInOrderAndReadsBack)
{
    TarvikAgentEnvelope envelope;
    // The fields are set in a different order from the one expected in the output: the keys have a
    // fixed order. Absent fields are left out instead of being written as null, also inside a
    // beat.
    envelope.todos = std::vector<std::string>{"t"};
    envelope.thought = "why";
    envelope.narration = std::vector<TarvikNarrationBeat>{{std::nullopt, "made"}};
    const auto written = tarvik::json::encode(envelope);
    EXPECT_EQ(tarvik::json::dump(written), R"({"thought":"why","todos":["t"],"narration":[{"made":"made"}]})");
    EXPECT_EQ(envelopeOf(tarvik::json::dump(written)), envelope);
}

TEST(AgentBuildResult, NeedsInputForQuestionsOrAPlanWithoutADocument)
{
    const TarvikAgentQuestion question{tarvik::Uuid::random(), "p", {"a", "b"}};
    const struct {
        bool document, todos, questions, expected;
    } cases[] = {{true, false, true, true},
                 {true, true, false, false},
                 {false, true, false, true},
                 {false, false, false, false}};
    for (const auto& c : cases) {
        Result result;
        if (c.document)
            result.document = TarvikAppDocument{};
        if (c.todos)
            result.todos = {"t"};
        if (c.questions)
            result.questions = {question};
        EXPECT_EQ(result.needsUserInput(), c.expected) << c.document << c.todos << c.questions;
    }
}

TEST(AgentBuildResult, TellsGenericThoughtsAndBringsThoughtsUpToLength)
{
    // Leading white space and letter case are ignored, and three dots count the same as the
    // ellipsis character. A generic opening is enough, whatever follows it; the localised working
    // text is recognised too.
    const struct {
        std::string text;
        bool generic;
    } thoughts[] = {
        {"", true},
        {"  Reading the brief…", true},
        {"Exploring... options", true},
        {"exploring… the space", true},
        {"\n" + TarvikL10n::s("agent.thought.working") + " more", true},
        {"Habit tracker with streaks", false},
    };
    for (const auto& c : thoughts)
        EXPECT_EQ(tarvik::builderReply::isGenericThought(c.text), c.generic) << c.text;

    // The seed is the same for "anything" as for the empty briefs below, so one value serves for
    // all the comparisons. Its size is in bytes, not in characters.
    const std::string seed = Result::seedThought("anything");
    EXPECT_EQ(seed.size(), 277u);
    // Blank and generic thoughts are replaced by the seed. A short but real one is trimmed and
    // kept, with the seed appended after one space.
    EXPECT_EQ(Result::ensureThought("   ", "", 30), seed);
    EXPECT_EQ(Result::ensureThought("Reading the brief now", "", 30), seed);
    EXPECT_EQ(Result::ensureThought(" one two three four five \n", "", 30), "one two three four five " + seed);
    // Builds "w0 w1 … w29", exactly 30 words. Meeting the minimum is enough, so the result is only
    // trimmed and nothing is appended.
    std::string thirty;
    for (int word = 0; word < 30; ++word)
        thirty += (word ? " w" : "w") + std::to_string(word);
    EXPECT_EQ(Result::ensureThought("\t" + thirty + " ", "", 30), thirty);
    EXPECT_EQ(Result::wordCount(" a\u00A0b\u2028c  "), 3u) << "no-break spaces and line separators part words";
}

TEST(AgentBuildResult, TakesTheSubjectAndTheProductLabelFromTheBrief)
{
    const struct {
        std::string text;
        std::size_t limit;
        std::string subject;
    } subjects[] = {
        {"Context lines — User message — /steel-man  Plan my trip to Rome", 12, "Plan my trip to Rome"},
        {"/plan", 12, "/plan"},
        {"  one\ntwo   three  ", 2, "one two"},
        {"/a /b  make it", 12, "make it"},
    };
    for (const auto& c : subjects)
        EXPECT_EQ(Result::shortSubject(c.text, c.limit), c.subject) << c.text;

    const struct {
        std::string brief, label;
    } labels[] = {
        {"Build me a simple habit tracker app", "habit tracker app"},
        {"make a new app", "make a new app"},
        {"", "this app"},
        {"A happy plant diary for my balcony garden", "happy plant diary balcony"},
        {"“Recipes!” for (my) kitchen", "recipes kitchen"},
    };
    for (const auto& c : labels)
        EXPECT_EQ(Result::productLabel(c.brief), c.label) << c.brief;
    // All four steps are built around the product label, which lets a plan be shown before any
    // document exists.
    EXPECT_EQ(Result::provisionalPlan("Build me a simple habit tracker app"),
              (std::vector<std::string>{"Understand habit tracker app", "habit tracker app screens",
                                        "habit tracker app data", "Verify habit tracker app"}));
}

TEST(AgentBuildResult, PlansFromADocumentAndSynthesisesAroundIt)
{
    // Seven screens and six collections exceed both caps: five screens, four collections and two
    // closing steps make 11. Index 5 holding the first collection and index 9 the wiring step show
    // where each list was cut.
    const auto large = documentWith({"A", "B", "C", "D", "E", "F", "G"}, {"c1", "c2", "c3", "c4", "c5", "c6"});
    const auto plan = Result::planFrom(large);
    ASSERT_EQ(plan.size(), 11u);
    EXPECT_EQ(plan[0], "Screen · A");
    EXPECT_EQ(plan[5], "Collection · c1");
    EXPECT_EQ(plan[9], "Wire N actions");
    EXPECT_EQ(plan[10], "Check");
    // With no screens, one general step named after the document takes their place, so the plan
    // does not start with the wiring.
    EXPECT_EQ(Result::planFrom(documentWith({}, {})),
              (std::vector<std::string>{"Screens for N", "Wire N actions", "Check"}));

    // An empty brief makes the document's name stand in for the subject, and "the core flow"
    // replaces the missing screen titles. The narration has one beat for the intro, one per
    // collection and one for the end, here 3.
    const auto empty = Result::synthesizing(documentWith({}, {"jobs"}), "");
    EXPECT_NE(empty.thought.find("Building N around N. First screens: the core flow."), std::string::npos)
        << empty.thought;
    ASSERT_EQ(empty.narration.size(), 3u);
    EXPECT_EQ(empty.narration[0], (TarvikNarrationBeat{TarvikL10n::s("agent.narration.intro", {"N"}),
                                                       TarvikL10n::s("agent.made.named", {"N"})}));
    EXPECT_EQ(empty.narration[1],
              (TarvikNarrationBeat{std::nullopt, TarvikL10n::s("agent.made.collection", {"jobs"})}));
    EXPECT_EQ(empty.narration[2],
              (TarvikNarrationBeat{TarvikL10n::s("agent.narration.ready"), TarvikL10n::s("agent.made.checked")}));
    EXPECT_TRUE(empty.todos.empty() && empty.questions.empty() && empty.files.empty());

    // The line breaks in the brief collapse to one space. The thought names only the first three
    // screens, but the narration covers all four: 1 + 4 + 1 = 6 beats, and the document keeps all
    // of its screens.
    const auto named = Result::synthesizing(documentWith({"Home", "List", "Detail", "More"}, {}), "a dog\n\nwalker");
    EXPECT_TRUE(named.thought.starts_with("Building N around a dog walker. First screens: Home, List, Detail. Keep"))
        << named.thought;
    EXPECT_EQ(named.narration.size(), 6u);
    EXPECT_EQ(named.document->screens.size(), 4u);
}

} // namespace
