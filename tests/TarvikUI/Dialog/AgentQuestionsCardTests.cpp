/*
 * Checks a card that lists questions with tappable options and reports picks to its owner. The
 * card is given the recorded answers as a map from question id to option position, and draws each
 * row as open, chosen or closed from it. A tap on an open row calls back with the question and the
 * position; it does not record the answer itself. The tests therefore compare drawn rows with the
 * map, and reported picks with the taps made.
 */
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/Dialog/AgentQuestionsCard.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace tarvik::testing {

namespace {

// "Blue" appears twice on purpose: options are identified by position, so a card that went by text
// would mark or report the wrong row.
const TarvikAgentQuestion questionsCardColour{tarvik::Uuid::random(), "Which colour?", {"Blue", "Green", "Blue"}};
const TarvikAgentQuestion questionsCardSize{tarvik::Uuid::random(), "How big?", {"Small", "Large"}};
const TarvikAgentQuestion questionsCardEmpty{tarvik::Uuid::random(), "Anything else?", {}};

struct QuestionsCardPick {
    std::string prompt;
    std::int64_t position;
    friend bool operator==(const QuestionsCardPick&, const QuestionsCardPick&) = default;
};

// What each option row of a question shows: enabled, selected.
struct QuestionsCardRow {
    bool enabled;
    bool selected;
    friend bool operator==(const QuestionsCardRow&, const QuestionsCardRow&) = default;
};

// What every option row of the card shows, in order.
std::vector<QuestionsCardRow> questionsCardRows(views::TestHost& host)
{
    std::vector<QuestionsCardRow> rows;
    // Rows are read in the order findAll returns the buttons, so the expected lists must put the
    // colour options before the size options. The question without options adds no button.
    for (views::Element& button : host.findAll(views::kind("Button"))) {
        const auto traits = button.accessibility().traits;
        // Comparing the count with 1 also makes a row that carries the selected trait twice read
        // as not selected.
        rows.push_back(
            {button.isEnabled(), std::count(traits.begin(), traits.end(), views::AccessibilityTrait::isSelected) == 1});
    }
    return rows;
}

} // namespace

TEST(TarvikAgentQuestionsCard, DrawsWhatTheOwnerRecordedAndReportsPicksOfUnansweredQuestionsOnly)
{
    using Row = QuestionsCardRow;
    using Pick = QuestionsCardPick;
    struct Case {
        const char* name;
        std::map<tarvik::Uuid, std::int64_t> answered;
        std::vector<Row> colourRows;
        std::vector<Row> sizeRows;
        // Taps on (question, position), and what they report.
        std::vector<std::pair<const TarvikAgentQuestion*, std::size_t>> taps;
        std::vector<Pick> picks;
    };
    // A chosen row stays enabled although tapping it reports nothing, so being enabled does not
    // show whether a row reacts.
    const Row open{true, false}, chosen{true, true}, closed{false, false};
    const Case cases[] = {
        {"nothing answered: two taps on one question are both reported, in order",
         {},
         {open, open, open},
         {open, open},
         {{&questionsCardColour, 2}, {&questionsCardColour, 1}},
         {{"Which colour?", 2}, {"Which colour?", 1}}},
        {"an answered question: the chosen option is selected and inert, the others disabled; the other "
         "question is untouched",
         {{questionsCardColour.id, 2}},
         {closed, closed, chosen},
         {open, open},
         {{&questionsCardColour, 2}, {&questionsCardColour, 0}, {&questionsCardSize, 1}},
         {{"How big?", 1}}},
        {"an answer outside the options: nothing selected, everything disabled",
         {{questionsCardSize.id, 7}},
         {open, open, open},
         {closed, closed},
         {{&questionsCardSize, 0}},
         {}},
        {"an answer of a question not shown changes nothing",
         {{tarvik::Uuid::random(), 0}},
         {open, open, open},
         {open, open},
         {{&questionsCardSize, 0}},
         {{"How big?", 0}}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        // Declared before the host because the callback holds a reference to it and must not
        // outlive it.
        std::vector<Pick> picks;
        views::TestHost host(TarvikAgentQuestionsCard({questionsCardColour, questionsCardSize, questionsCardEmpty},
                                                      entry.answered,
                                                      [&](const TarvikAgentQuestion& question, std::int64_t position) {
                                                          picks.push_back({question.prompt, position});
                                                      }),
                             {360, 700});
        std::vector<Row> rows = entry.colourRows;
        rows.insert(rows.end(), entry.sizeRows.begin(), entry.sizeRows.end());
        EXPECT_EQ(questionsCardRows(host), rows);
        for (const auto& [question, position] : entry.taps) {
            // Option rows are found by position: "Blue" is there twice.
            std::vector<views::Element> shown = host.findAll(views::text(question->options[position]));
            // Counts equal texts before the position to find which match to tap. For position 2 of
            // Blue, Green, Blue the count is 1, so the second "Blue" is tapped.
            const auto nth = std::count(question->options.begin(), question->options.begin() + long(position),
                                        question->options[position]);
            // Stops before indexing past the end if fewer matches are on screen than the option
            // list calls for.
            ASSERT_GT(shown.size(), std::size_t(nth));
            shown[std::size_t(nth)].tap();
        }
        // Comparing the whole list also proves that taps on answered questions reported nothing.
        EXPECT_EQ(picks, entry.picks);
        // The question without options still shows its prompt.
        EXPECT_TRUE(host.contains(views::text("Anything else?")));
    }
}

TEST(TarvikAgentQuestionsCard, WithoutQuestionsOnlyTheTitleShows)
{
    views::TestHost host(TarvikAgentQuestionsCard({}, {}, [](const TarvikAgentQuestion&, std::int64_t) {}), {360, 200});
    EXPECT_TRUE(host.contains(views::text(TarvikL10n::s("agent.questions.title"))));
    // Option rows are the card's buttons, so with no questions there must be none.
    EXPECT_FALSE(host.contains(views::kind("Button")));
}

} // namespace tarvik::testing
