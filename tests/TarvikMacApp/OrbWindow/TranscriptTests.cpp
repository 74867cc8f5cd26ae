/*
 * Tests how a chat is drawn and scrolled, from a single turn or live reply up to a whole
 * transcript in a small viewport. Tests of one turn build its view directly. Transcript tests
 * start from a fixture with a scratch model and one chat, and some keep that chat in Tracked state
 * so that the view follows later changes. They change the chat or `model->live`, run a frame,
 * advance the clock where something moves, and then read positions. Rows far from the viewport are
 * not built, so looking for a text also tells whether its row exists at that moment.
 */
#include "Support/TarvikHome.hpp"
#include "TarvikMacApp/Agents/OrbCopy.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikMacApp/OrbWindow/OrbLiveTurn.hpp"
#include "TarvikMacApp/OrbWindow/OrbThinking.hpp"
#include "TarvikMacApp/OrbWindow/OrbTranscript.hpp"
#include "TarvikMacApp/OrbWindow/OrbTurn.hpp"
#include "TarvikPlatform/RequestLimits.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikUI/Widgets/RenderSupport.hpp"

#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <QImage>
#include <gtest/gtest.h>

#include <ctime>

using namespace tarvik::views;
using tarvik::testing::expectTextsDrawn;
using tarvik::testing::writeRender;
namespace views = tarvik::views;

namespace {

// All turns share one fixed time, so the clock text can be worked out by the test. Without an
// agent the turn leaves the choice to the transcript, which falls back to other sources.
TarvikLinkTurn transcriptTurn(TarvikLinkTurn::Author author, std::string text,
                              std::optional<std::string> agent = std::nullopt)
{
    TarvikLinkTurn turn;
    turn.id = tarvik::Uuid::random();
    turn.author = author;
    turn.text = std::move(text);
    turn.at = tarvik::Date::fromUnix(1'700'000'000);
    turn.agent = std::move(agent);
    return turn;
}

// The darkest pixel of `area` (in points), as its lightness.
int darkestIn(const QImage& image, const Rect& area, double scale)
{
    int darkest = 255;
    for (int y = int(area.minY() * scale); y < int(area.maxY() * scale); ++y)
        for (int x = int(area.minX() * scale); x < int(area.maxX() * scale); ++x)
            darkest = std::min(darkest, image.pixelColor(x, y).lightness());
    return darkest;
}

} // namespace

// The transcript of a chat kept as observed state, as the window draws the open chat.
struct TranscriptOfChat {
    TarvikMacModel* model;
    Tracked<TarvikMacChat>* chat;
    View body() const { return TarvikOrbTranscript{model, chat->get(), std::nullopt}; }
};

// A transcript over a scratch model, with one chat in view.
class TranscriptFixture : public ::testing::Test {
protected:
    // The chat needs an id of its own because a live reply is matched to the chat by id.
    TranscriptFixture() { chat.id = tarvik::Uuid::random(); }

    View transcript() { return TarvikOrbTranscript{model.get(), chat, selectedAgent}; }
    // Puts a live reply into this chat, in place of one that may be there. The arguments choose
    // its state: none for waiting, a text for streaming, a failure for failed.
    void startLive(std::string text = {}, std::optional<std::string> failure = std::nullopt)
    {
        model->live = TarvikMacModel::Live{tarvik::Uuid::random(), chat.id, "atlas", std::move(text),
                                           std::move(failure)};
    }

    tarvik::testing::TarvikHome home;
    std::unique_ptr<TarvikMacModel> model = TarvikMacModel::scratch();
    TarvikMacChat chat;
    std::optional<std::string> selectedAgent;
};

TEST(TarvikOrbTurn, ClockShowsTwentyFourHourTimeOfThisMachine)
{
    // In UTC these are 22:13:20, 09:20:00 and 22:13:19, so they cover an evening hour and one with
    // a leading zero. The expected text is made in the machine's own zone, so the test holds
    // wherever it runs.
    for (double unix : {1'700'000'000.0, 1'700'040'000.0, 1'699'999'999.0}) {
        const std::time_t seconds = std::time_t(unix);
        std::tm local{};
        localtime_r(&seconds, &local);
        // "HH:MM" and its terminator need six bytes.
        char expected[8];
        std::strftime(expected, sizeof expected, "%H:%M", &local);
        EXPECT_EQ(TarvikOrbTurn::clock(tarvik::Date::fromUnix(unix)), expected);
    }
}

TEST(TarvikOrbTurn, HeaderNamesTheTeamOfATeamKeyElseTheAgent)
{
    const TarvikOrbTeam team{tarvik::Uuid::random(), "Launch crew", {"atlas", "nova"}, {}, {}, {}};
    // A team is addressed by "team:" and its id where an agent's id would otherwise stand, so one
    // string can name either. name() needs the list of teams to tell whose key it is.
    const std::string key = "team:" + team.id.string();
    EXPECT_EQ(TarvikOrbTurn::name(key, {team}), "Launch crew");
    // Once the team is gone the key is named like any other id.
    EXPECT_EQ(TarvikOrbTurn::name(key, {}), TarvikOrbCopy::name(key));
    EXPECT_EQ(TarvikOrbTurn::name("atlas", {team}), TarvikOrbCopy::name("atlas"));

    TestHost host(TarvikOrbTurn{transcriptTurn(TarvikLinkTurn::Author::tarvik, "Done."), key, {team}}, {600, 200});
    EXPECT_TRUE(host.contains(views::text("Launch crew")));
}

TEST(TarvikOrbTurn, PersonsBubbleSitsAtTheTrailingEdgeAndWrapsAt520Points)
{
    // The bubble touches the right edge at 700, so its text ends at 686, while the "You" above it
    // has no inset and ends at 700 itself. The turn is also given "orb", whose name must not show
    // on a person's turn.
    TestHost shortHost(TarvikOrbTurn{transcriptTurn(TarvikLinkTurn::Author::person, "Hi"), "orb", {}}, {700, 200});
    const Rect you = shortHost.find(views::text("You")).frame();
    const Rect shortText = shortHost.find(views::text("Hi")).frame();
    EXPECT_NEAR(shortText.maxX(), 700 - 14, 1); // inset 14 inside the bubble at the right edge
    EXPECT_NEAR(you.maxX(), 700, 1);
    EXPECT_LT(you.maxY(), shortText.minY());
    EXPECT_FALSE(shortHost.contains(views::text(TarvikOrbCopy::name("orb"))));

    // Two words of 60 letters with one space between them, so there is a single place to break the
    // line.
    const std::string longMessage(60, 'w');
    TestHost longHost(
        TarvikOrbTurn{transcriptTurn(TarvikLinkTurn::Author::person, longMessage + " " + longMessage), "orb", {}},
        {900, 300});
    const Rect longText = longHost.find(views::textContaining("www")).frame();
    // The bubble is at most 520 wide and its text loses 14 on each side, which leaves 492. The
    // half point allows for rounding.
    EXPECT_LE(longText.width, 520 - 28 + 0.5);
    EXPECT_NEAR(longText.maxX(), 900 - 14, 1);
    EXPECT_GT(longText.height, 30); // more than one line
}

// Two limits apply in turn. of() first shows a short preview, and after "Show the rest" the text
// is still capped at the size of the largest message and ends with a notice giving the full size.
TEST(TarvikOrbTurn, ATurnLongerThanAnyMessageShowsItsStartOnly)
{
    // "é" is two bytes: the cut must not split one.
    std::string words(3 * 1024 * 1024, 'x');
    // A space after every seven letters gives the layout places to wrap.
    for (std::size_t at = 7; at < words.size(); at += 8)
        words[at] = ' ';
    const std::string huge = "a" + words + "\u00E9\u00E9";
    for (const auto author : {TarvikLinkTurn::Author::person, TarvikLinkTurn::Author::tarvik}) {
        TestHost host(TarvikOrbTurn::of(transcriptTurn(author, huge), "orb", {}), {900, 400});
        host.find(views::text("Show the rest")).tap();
        const std::string shown = host.find(views::textContaining("The rest is not shown")).text().value_or("");
        // The 200 bytes on top leave room for the notice that follows the cut text.
        EXPECT_LE(shown.size(), tarvik::http::maxMessageBytes + 200);
        EXPECT_TRUE(tarvik::text::isValidUtf8(shown));
        // The whole text is 1 + 3,145,728 + 4 bytes, five more than 3072 KB, and it is reported as
        // 3073 KB.
        EXPECT_TRUE(shown.ends_with("this message is 3073 KB, more than a message may hold.")) << shown.substr(0, 40);
    }
    // One byte over the limit, with the limit falling between the two bytes of the last letter.
    // The cut has to step back and keep only the bytes before that letter.
    const std::string odd = std::string(tarvik::http::maxMessageBytes - 1, 'x') + "\u00E9";
    const std::string cut = TarvikOrbTurn::shownText(odd);
    EXPECT_TRUE(cut.starts_with(std::string(tarvik::http::maxMessageBytes - 1, 'x') + "\n\n"))
        << "the \u00E9 is not split";
    EXPECT_EQ(TarvikOrbTurn::shownText("Hi"), "Hi");
}

// A text is laid out a block at a time, so a long turn opens showing its start and the rest only
// when asked for: the person's bubble (one text) after fewer bytes than a reply (many blocks). A
// turn that fits shows whole, with nothing to ask.
TEST(TarvikOrbTurn, ALongTurnShowsItsStartUntilTheRestIsAskedFor)
{
    const struct {
        TarvikLinkTurn::Author author;
        std::size_t limit;
    } sides[] = {{TarvikLinkTurn::Author::person, TarvikOrbTurn::previewBytes},
                 {TarvikLinkTurn::Author::tarvik, TarvikOrbTurn::replyPreviewBytes}};
    for (const auto& side : sides) {
        // Lines of prose, and an "é" that straddles the preview's end.
        std::string prose;
        while (prose.size() < side.limit - 1)
            prose += "a line of the notes\n";
        // Leaves one byte free below the limit. The two-byte letter added next starts on the last
        // byte that fits and ends on the first that does not. The lines are joined by single line
        // breaks, so a reply takes them as one paragraph and cannot count them as separate blocks.
        prose.resize(side.limit - 1);
        // Exactly the limit still counts as fitting: the turn shows whole and offers no button.
        const std::string fits(side.limit, 'w');
        const std::string longer = prose + "\u00E9 and then the last words";

        TestHost whole(TarvikOrbTurn::of(transcriptTurn(side.author, fits), "orb", {}), {900, 600});
        EXPECT_TRUE(whole.contains(views::text(fits)));
        EXPECT_FALSE(whole.contains(views::text("Show the rest")));

        TestHost host(TarvikOrbTurn::of(transcriptTurn(side.author, longer), "orb", {}), {900, 600});
        EXPECT_FALSE(host.contains(views::textContaining("the last words")));
        EXPECT_EQ(TarvikOrbTurn::preview(longer, side.author), prose + "\u2026") << "cut before the \u00E9";
        host.find(views::text("Show the rest")).tap();
        EXPECT_TRUE(host.contains(views::textContaining("\u00E9 and then the last words")));
        EXPECT_FALSE(host.contains(views::text("Show the rest")));

        // Many blocks, each of which fits, make a reply longer than the limit that shows whole.
        std::string paragraphs;
        while (paragraphs.size() <= 2 * side.limit)
            paragraphs += "A paragraph of the reply.\n\n";
        // The same text gets a preview for the person but none for a reply. The person's text is
        // measured as a whole, while each paragraph of the reply is measured by itself and is far
        // below the limit.
        EXPECT_EQ(TarvikOrbTurn::preview(paragraphs, side.author).has_value(),
                  side.author == TarvikLinkTurn::Author::person);

        if (side.author == TarvikLinkTurn::Author::person) {
            TestHost end(
                views::ScrollView(views::View(TarvikOrbTurn::of(transcriptTurn(side.author, longer), "orb", {}))),
                {900, 400});
            // The distance is far more than the bubble's height, so the scroll stops at the end
            // and the picture shows the last words.
            end.scroll({450, 200}, 0, 1e6);
            writeRender(end, "transcript-long-message-end");
        }
    }
}

// The time is in the tree even when it can't be seen, so its frame can be read before the hover.
// Whether it shows is judged by its pixels: nearly white at rest, clearly darker under the
// pointer. The name keeping the same frame proves that no room is made for the time on hover.
TEST(TarvikOrbTurn, TimeShowsOnlyWhileHoveredAndMovesNothing)
{
    const TarvikLinkTurn turn = transcriptTurn(TarvikLinkTurn::Author::tarvik, "Here is the plan.", "atlas");
    TestHost host(View(Color::white).overlay(TarvikOrbTurn{turn, "atlas", {}}), {600, 200});
    // At scale 1 points and pixels are the same, which matches the 1 passed to darkestIn().
    host.setScale(1);
    const Rect time = host.find(views::text(TarvikOrbTurn::clock(turn.at))).frame();
    const Rect name = host.find(views::text(TarvikOrbCopy::name("atlas"))).frame();
    EXPECT_GT(darkestIn(host.render(), time, 1), 250);

    host.find(views::text("Here is the plan.")).hover();
    EXPECT_LT(darkestIn(host.render(), time, 1), 200);
    EXPECT_EQ(host.find(views::text(TarvikOrbCopy::name("atlas"))).frame(), name);
    EXPECT_GE(host.find(views::text("Here is the plan.")).frame().minX(), 29);
}

TEST(TarvikOrbThinking, NeverWrapsAndSweepsItsHighlightAcrossTheWord)
{
    TestHost host(View(Color::white).overlay(View(TarvikOrbThinking{"Thinking"}).frame({.width = 20}).id("label")),
                  {200, 60});
    host.setScale(2);
    const Rect word = host.find(views::text("Thinking")).frame();
    EXPECT_GT(word.width, 40); // its ideal width, beyond the 20 points it was offered
    EXPECT_LT(word.height, 20);
    EXPECT_EQ(host.find(views::label("Writing a reply")).frame().width, word.width);

    // The band starts before the word and reaches its middle about half way through a sweep.
    const int restingInk = darkestIn(host.render(), word, 2);
    host.advance(0.8);
    EXPECT_LT(darkestIn(host.render(), word, 2), restingInk - 20);
    EXPECT_TRUE(host.isAnimating());
}

// The state is read from two values. A failure wins over everything, even over text that has
// already arrived, and is the only state with a button to tap. Without a failure, empty text means
// waiting and anything else is the reply so far.
TEST(TarvikOrbLiveTurn, ShowsWaitingLabelTextOrFailureByState)
{
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::string> failure;
        const char* shown;
        std::vector<const char*> absent;
    };
    const Case cases[] = {
        {"waiting", "", std::nullopt, "Thinking", {"Dismiss"}},
        {"streaming", "Half a reply", std::nullopt, "Half a reply", {"Thinking", "Dismiss"}},
        {"failed", "", "The build function did not answer.", "The build function did not answer.", {"Thinking"}},
        {"failed with text", "left over", "Stopped.", "Stopped.", {"left over", "Thinking"}},
    };
    for (const auto& entry : cases) {
        // Declared before the host, whose callback holds a reference to it.
        int dismissed = 0;
        TarvikMacModel::Live live{tarvik::Uuid::random(), tarvik::Uuid::random(), "atlas", entry.text, entry.failure};
        TestHost host(TarvikOrbLiveTurn{live, {}, [&dismissed] { ++dismissed; }}, {600, 300});
        EXPECT_TRUE(host.contains(views::text(entry.shown))) << entry.name;
        EXPECT_TRUE(host.contains(views::text(TarvikOrbCopy::name("atlas")))) << entry.name;
        for (const char* absent : entry.absent)
            EXPECT_FALSE(host.contains(views::text(absent))) << entry.name << ": " << absent;
        if (entry.failure) {
            host.find(views::text("Dismiss")).tap();
            EXPECT_EQ(dismissed, 1) << entry.name;
        }
    }
}

TEST_F(TranscriptFixture, ShowsTurnsInOrderAndOnlyThisChatsLiveReply)
{
    chat.turns = {transcriptTurn(TarvikLinkTurn::Author::person, "First question"),
                  transcriptTurn(TarvikLinkTurn::Author::tarvik, "First answer"),
                  transcriptTurn(TarvikLinkTurn::Author::person, "Second question")};
    // This reply has a random chat id, so it belongs to some other chat and must leave no trace
    // here.
    model->live = TarvikMacModel::Live{tarvik::Uuid::random(), tarvik::Uuid::random(), "atlas", "", std::nullopt};
    TestHost host(transcript(), {800, 600});
    EXPECT_LT(host.find(views::text("First question")).frame().y, host.find(views::text("First answer")).frame().y);
    EXPECT_LT(host.find(views::text("First answer")).frame().y, host.find(views::text("Second question")).frame().y);
    EXPECT_FALSE(host.contains(views::id("live")));
    EXPECT_FALSE(host.contains(views::text("Thinking")));

    // Now the reply carries this chat's id. The host is kept, so this also checks that a
    // transcript already on screen notices the change after a frame.
    startLive();
    host.frame();
    EXPECT_TRUE(host.contains(views::id("live")));
    EXPECT_GT(host.find(views::text("Thinking")).frame().y, host.find(views::text("Second question")).frame().y);
}

// Each row removes the source that won the row before, while the weaker ones stay filled in. This
// proves the order and not just that each source works alone.
TEST_F(TranscriptFixture, AgentOfATurnFallsBackToTheChatThenTheSelectedAgentThenOrb)
{
    struct Case {
        std::optional<std::string> turnAgent;
        std::optional<std::string> chatModel;
        std::optional<std::string> selected;
        std::string expected;
    };
    const Case cases[] = {
        {"nova", "atlas", "forge", "nova"},
        {std::nullopt, "atlas", "forge", "atlas"},
        {std::nullopt, std::nullopt, "forge", "forge"},
        {std::nullopt, std::nullopt, std::nullopt, "orb"},
    };
    for (const auto& entry : cases) {
        chat.model = entry.chatModel;
        TarvikOrbTranscript view{model.get(), chat, entry.selected};
        EXPECT_EQ(view.agentOf(transcriptTurn(TarvikLinkTurn::Author::tarvik, "note", entry.turnAgent)),
                  entry.expected);
    }
}

TEST_F(TranscriptFixture, FollowsTheLiveTextButNotOpeningOrStoredTurns)
{
    for (int index = 0; index < 30; ++index)
        chat.turns.push_back(transcriptTurn(index % 2 ? TarvikLinkTurn::Author::tarvik : TarvikLinkTurn::Author::person,
                                            "Turn number " + std::to_string(index)));
    // Tracked, because a turn is added later while the same host stays open.
    Tracked<TarvikMacChat> openChat(chat);
    TestHost host(TranscriptOfChat{model.get(), &openChat}, {800, 500});
    // A function and not a stored frame, so each check compares a row with the viewport as it is
    // at that moment.
    const auto viewport = [&] { return host.find(views::kind("ScrollView")).frame(); };
    EXPECT_LE(host.find(views::text("Turn number 29")).frame().maxY(), viewport().maxY() + 0.5);

    startLive();
    host.frame();
    // The column moves to the reply over the motion's time.
    host.advance(1);
    const Rect thinking = host.find(views::text("Thinking")).frame();
    EXPECT_LE(thinking.maxY(), viewport().maxY() + 0.5);
    // The first row is so far above the viewport that it is not built. The last check of this test
    // relies on that: finding it again means the column stayed at the top.
    EXPECT_FALSE(host.contains(views::text("Turn number 0")));

    // Each streamed piece keeps the bottom of the growing reply in view.
    std::string streamed;
    for (int piece = 0; piece < 12; ++piece) {
        streamed += "Paragraph " + std::to_string(piece) + " of the reply.\n\n";
        // Requires the reply set by startLive(), since the optional is dereferenced. A frame
        // follows each piece, so the column has to keep up with many small steps of growth and not
        // with one jump.
        model->live.mutate([&](std::optional<TarvikMacModel::Live>& live) { live->text = streamed; });
        host.frame();
    }
    host.advance(1);
    EXPECT_LE(host.find(views::textContaining("Paragraph 11")).frame().maxY(), viewport().maxY() + 0.5);

    // The person scrolls back up; a stored turn arriving without a change of the live text does
    // not pull the column down again.
    host.find(views::kind("ScrollView")).scroll(0, -100000);
    openChat.mutate([](TarvikMacChat& shown) {
        shown.turns.push_back(transcriptTurn(TarvikLinkTurn::Author::person, "One more"));
    });
    host.frame();
    EXPECT_TRUE(host.contains(views::text("Turn number 0")));
}

// Long replies of many lines, which the column estimates at a fraction of their height until they
// are laid out.
class LongChat : public TranscriptFixture {
protected:
    // Twelve questions at even places and twelve replies at odd ones, so the chat ends with "End
    // of reply 23.". Each reply is taller than the viewport of 500 points.
    LongChat()
    {
        for (int index = 0; index < 24; ++index)
            chat.turns.push_back(
                index % 2 ? transcriptTurn(TarvikLinkTurn::Author::tarvik, reply(index))
                          : transcriptTurn(TarvikLinkTurn::Author::person, "Question " + std::to_string(index)));
    }
    static std::string reply(int index)
    {
        std::string text;
        for (int line = 0; line < 40; ++line)
            text += "Reply " + std::to_string(index) + " line " + std::to_string(line) + ".\n\n";
        return text + "End of reply " + std::to_string(index) + ".";
    }
    // Whether `shown` is drawn wholly inside the transcript's viewport.
    static bool inView(TestHost& host, const std::string& shown)
    {
        if (!host.contains(views::textContaining(shown)))
            return false;
        const Rect viewport = host.find(views::kind("ScrollView")).frame();
        const Rect line = host.find(views::textContaining(shown)).frame();
        return line.maxY() <= viewport.maxY() + 0.5 && line.minY() >= viewport.minY() - 0.5;
    }
};

// Heights change from estimates to real ones as rows come into view, so the distance to the end is
// not known beforehand. The test therefore turns the wheel until the end shows, with a cap of 400
// steps so that a column that never arrives fails instead of looping on.
TEST_F(LongChat, OpensAtItsEndAndTheWheelReachesTheEndAtAnySpeed)
{
    Tracked<TarvikMacChat> openChat(chat);
    TestHost host(TranscriptOfChat{model.get(), &openChat}, {800, 500});
    EXPECT_TRUE(inView(host, "End of reply 23.")) << "a restarted chat opens at its end";

    for (const double notch : {2000.0, 600.0}) {
        host.find(views::kind("ScrollView")).scroll(0, -1e7);
        ASSERT_TRUE(inView(host, "Question 0"));
        for (int step = 0; step < 400 && !inView(host, "End of reply 23."); ++step)
            host.find(views::kind("ScrollView")).scroll(0, notch);
        EXPECT_TRUE(inView(host, "End of reply 23.")) << "wheel steps of " << notch;
    }
}

TEST_F(LongChat, ACutReplyKeepsItsEndInView)
{
    Tracked<TarvikMacChat> openChat(chat);
    TestHost host(TranscriptOfChat{model.get(), &openChat}, {800, 500});
    std::string streamed;
    startLive();
    for (int line = 0; line < 70; ++line) {
        streamed += "Streamed line " + std::to_string(line) + ".\n\n";
        model->live.mutate([&](std::optional<TarvikMacModel::Live>& live) { live->text = streamed; });
        host.frame();
    }
    // The reply ends cut: it is filed as the chat's last turn with its mark, in the bubble's place.
    openChat.mutate([&](TarvikMacChat& shown) {
        shown.turns.push_back(transcriptTurn(TarvikLinkTurn::Author::tarvik, streamed + "*— cut off*"));
    });
    model->live = std::nullopt;
    host.frame();
    // The asterisks are Markdown for emphasis, so the drawn text has none. Seeing the mark alone
    // would not rule out a short reply, so the next check makes sure that the start is out of
    // view.
    EXPECT_TRUE(inView(host, "— cut off"));
    EXPECT_FALSE(inView(host, "Streamed line 0."));
}

// The transcript's button has to clear the reply in the model itself, not just hide it. The
// message must be gone right after the tap, without a further frame() call.
TEST_F(TranscriptFixture, DismissClearsOnlyAFailedReply)
{
    chat.turns = {transcriptTurn(TarvikLinkTurn::Author::person, "Hello")};
    startLive({}, "No credits left.");
    TestHost host(transcript(), {800, 400});
    host.find(views::text("Dismiss")).tap();
    EXPECT_FALSE(model->live.peek().has_value());
    EXPECT_FALSE(host.contains(views::text("No credits left.")));
}

TEST_F(TranscriptFixture, RendersAConversationWithAStreamingReply)
{
    chat.model = "atlas";
    chat.turns = {transcriptTurn(TarvikLinkTurn::Author::person, "Can you sketch the release plan for Friday?"),
                  transcriptTurn(TarvikLinkTurn::Author::tarvik,
                                 "Sure. **Three steps:**\n\n1. Freeze the branch\n2. Run the checks\n3. Tag it"),
                  transcriptTurn(TarvikLinkTurn::Author::person, "And who signs it off?")};
    startLive("Nova signs off once the checks are green.");
    TestHost host(View(Dad::canvas).overlay(transcript()), {760, 520});
    writeRender(host, "transcript");
    expectTextsDrawn(host, {"Can you sketch the release plan for Friday?", "And who signs it off?",
                            "Nova signs off once the checks are green."});
    // The same host goes through all three states: each startLive() replaces the reply, and the
    // frame brings the change into the next picture.
    startLive();
    host.frame();
    writeRender(host, "transcript-thinking");
    expectTextsDrawn(host, {"And who signs it off?"});
    startLive({}, "The build function did not answer. Check your connection and try again.");
    host.frame();
    writeRender(host, "transcript-failed");
    expectTextsDrawn(host, {"The build function did not answer. Check your connection and try again."});
}

namespace {

// Eight replies whose lines read "Reply R line L", 120 lines each: one list thousands of points
// high, or paragraphs short at the start and long further on (estimated from the first ones, the
// others are far off).
enum class TallReply { oneList, unevenParagraphs };

std::string tallReplyText(TallReply shape, int reply)
{
    std::string text;
    for (int line = 0; line < 120; ++line) {
        const std::string words = "Reply " + std::to_string(reply) + " line " + std::to_string(line);
        if (shape == TallReply::oneList) {
            text += "- " + words + "\n";
        } else {
            text += words;
            for (int more = 0; line >= 20 && more < 30; ++more)
                text += " and a few more words";
            text += "\n\n";
        }
    }
    return text;
}

} // namespace

// A chat of such replies in a transcript of 800 by 500 points.
class TallReplyChat : public TranscriptFixture {
protected:
    // Works on a copy of the fixture's chat, so a test can open one shape after the other and each
    // starts with just its own 16 turns.
    void open(TallReply shape)
    {
        TarvikMacChat tall = chat;
        for (int reply = 0; reply < 8; ++reply) {
            tall.turns.push_back(transcriptTurn(TarvikLinkTurn::Author::person, "Question " + std::to_string(reply)));
            tall.turns.push_back(transcriptTurn(TarvikLinkTurn::Author::tarvik, tallReplyText(shape, reply)));
        }
        openChat = std::make_unique<Tracked<TarvikMacChat>>(std::move(tall));
        host = std::make_unique<TestHost>(TranscriptOfChat{model.get(), openChat.get()}, Size{800, 500});
    }
    // Finds the view again on each call, so no handle is kept across frames. A positive distance
    // moves toward the end of the chat.
    Element scroll() { return host->find(views::kind("ScrollView")); }
    Rect lineFrame(int reply, int line)
    {
        return host->find(views::textContaining("Reply " + std::to_string(reply) + " line " + std::to_string(line)))
            .frame();
    }
    // The height of the reply holding the line: its own lazy column, the innermost holding the line.
    double replyHeight(int reply, int line)
    {
        const Rect shown = lineFrame(reply, line);
        double height = infinity;
        for (Element& column : host->findAll(views::kind("LazyVStack"))) {
            const Rect frame = column.frame();
            if (frame.minY() <= shown.minY() && frame.maxY() >= shown.maxY())
                height = std::min(height, frame.height);
        }
        return height;
    }
    // The place in the chat of the topmost reply line in view, as reply * 1000 + line.
    int topLineInView()
    {
        const Rect viewport = scroll().frame();
        std::optional<std::pair<double, int>> top;
        for (Element& shown : host->findAll(views::textContaining(" line "))) {
            const Rect frame = shown.frame();
            int reply = 0, line = 0;
            if (frame.maxY() <= viewport.minY() || frame.minY() >= viewport.maxY() ||
                std::sscanf(shown.text().value_or("").c_str(), "Reply %d line %d", &reply, &line) != 2)
                continue;
            if (!top || frame.minY() < top->first)
                top = std::pair(frame.minY(), reply * 1000 + line);
        }
        return top ? top->second : -1;
    }

    // Declared before the host, so that at the end of a test the host is destroyed first, while
    // the chat it draws still exists.
    std::unique_ptr<Tracked<TarvikMacChat>> openChat;
    std::unique_ptr<TestHost> host;
};

TEST_F(TallReplyChat, OpensAtTheEndOfItsLastReply)
{
    for (const TallReply shape : {TallReply::oneList, TallReply::unevenParagraphs}) {
        open(shape);
        const Rect viewport = scroll().frame();
        ASSERT_TRUE(host->contains(views::textContaining("Reply 7 line 119"))) << int(shape);
        EXPECT_LE(lineFrame(7, 119).maxY(), viewport.maxY() + 0.5) << int(shape);
        // The last line has to be near the bottom as well as above it: up to 60 points may lie
        // beneath it, but a column that stopped short would fail.
        EXPECT_GT(lineFrame(7, 119).maxY(), viewport.maxY() - 60) << int(shape);
    }
}

// Each step jumps six viewport heights into replies whose heights are still guesses. When real
// heights replace them, the column must not be moved back. The topmost line has to rise strictly
// with each step, and a blank transcript fails too because it gives -1.
TEST_F(TallReplyChat, AFastWheelThroughRepliesNeverLaidOutGoesOnlyForward)
{
    for (const TallReply shape : {TallReply::oneList, TallReply::unevenParagraphs}) {
        open(shape);
        scroll().scroll(0, -1e7);
        int shown = topLineInView();
        ASSERT_EQ(shown, 0);
        for (int step = 0; step < 6; ++step) {
            scroll().scroll(0, 3000);
            const int now = topLineInView();
            ASSERT_GT(now, shown) << "shape " << int(shape) << ", step " << step
                                  << ": the transcript went back or shows no reply";
            shown = now;
        }
    }
}

TEST_F(TallReplyChat, AReplyBuiltAgainKeepsItsHeightAndWhatWasInView)
{
    for (const TallReply shape : {TallReply::oneList, TallReply::unevenParagraphs}) {
        SCOPED_TRACE(int(shape));
        open(shape);
        // Every reply laid out once, then a line deep in the fourth one brought near the top.
        scroll().scroll(0, -1e7);
        // Steps of 400 are shorter than the viewport of 500, so no row is jumped over and each one
        // gets its real height on the way down.
        for (int step = 0; step < 400 && !host->contains(views::textContaining("Reply 7 line 119")); ++step)
            scroll().scroll(0, 400);
        for (int step = 0; step < 400 && !host->contains(views::textContaining("Reply 3 line 100")); ++step)
            scroll().scroll(0, -400);
        scroll().scroll(0, lineFrame(3, 100).y - scroll().frame().y - 100);
        const Rect before = lineFrame(3, 100);
        const double height = replyHeight(3, 100);
        // Makes sure that the line sits in a reply several viewports tall, since a low one would
        // not put the rebuild to the test.
        ASSERT_GT(height, 2000);

        // Far enough away that the reply's row is dropped, and back by the same distance: the row
        // is built again while it is the one in view.
        for (const double away : {8000.0, -8000.0}) {
            scroll().scroll(0, away);
            ASSERT_FALSE(host->contains(views::textContaining("Reply 3 line 100"))) << away;
            scroll().scroll(0, -away);
            ASSERT_TRUE(host->contains(views::textContaining("Reply 3 line 100"))) << "the transcript is blank";
            // Equal distances out and back cancel only if the rebuilt reply takes its known height
            // at once. A height guessed anew would shift the line, and the next check would see it
            // in the reply's column as well.
            EXPECT_NEAR(lineFrame(3, 100).y, before.y, 0.5) << away;
            EXPECT_NEAR(replyHeight(3, 100), height, 0.5) << away;
        }
    }
}
