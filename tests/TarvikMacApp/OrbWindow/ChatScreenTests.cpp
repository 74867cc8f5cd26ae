/*
 * Checks how the window behaves over an open chat with a long history: where a failed or stopped
 * reply stands in the scrolling column, where the mention list opens, and when a message is too
 * large to send. The tests put state straight into the model or the fixture's fields, then call
 * frame() so the views catch up before anything is found or measured. Scrolling takes time as
 * well, so advance(1) has to pass before a position in the column is compared.
 */
#include "OrbWindowTesting.hpp"

#include "TarvikViews/PixelTesting.hpp"

namespace tarvik::testing {

using views::id;
using views::kind;
using views::label;
using views::text;
using views::textContaining;

// The window over an open chat with a long history, as a person meets it after a while.
class ChatScreenTest : public OrbWindowTest {
protected:
    // The base fixture and the sign-in come first, and the chat has to be started before
    // openChat() is dereferenced, here and in file(). Even indexes are the person's and odd ones
    // the reply's, so the history runs from a question, number 0, to an answer, number 29.
    void SetUp() override
    {
        OrbWindowTest::SetUp();
        signInDirectly();
        model->startChat("forge", "Engineer");
        chatID = model->openChat()->id;
        for (int index = 0; index < 30; ++index)
            file(index % 2 ? TarvikLinkTurn::Author::tarvik : TarvikLinkTurn::Author::person,
                 "Turn number " + std::to_string(index));
    }

    // Takes a copy of the open chat, so its id and title stay fixed while remember() changes the
    // model. Only a reply names an agent; the person's turn leaves it empty.
    void file(TarvikLinkTurn::Author author, const std::string& words)
    {
        const auto chat = *model->openChat();
        model->remember(TarvikLinkTurn{
            .id = Uuid::random(),
            .chat = chat.id,
            .chatTitle = chat.title,
            .author = author,
            .text = words,
            .at = clock.now(),
            .agent = author == TarvikLinkTurn::Author::person ? std::nullopt : std::optional<std::string>("forge"),
            .evidence = std::nullopt});
    }

    // Ties the live reply to the fixture's chat. With the defaults it has neither words nor
    // failure, the state shown as "Thinking"; a second call replaces the reply as a whole.
    void startLive(std::string words = {}, std::optional<std::string> failure = std::nullopt)
    {
        model->live = TarvikMacModel::Live{Uuid::random(), chatID, "forge", std::move(words), std::move(failure)};
    }

    static views::Rect viewport(views::TestHost& host) { return host.find(kind("ScrollView")).frame(); }

    // True when the whole height of the frame lies within the column, give or take half a point
    // for rounding. Sideways position is not looked at.
    static bool inView(views::TestHost& host, const views::Rect& frame)
    {
        const views::Rect shown = viewport(host);
        return frame.y >= shown.y - 0.5 && frame.maxY() <= shown.maxY() + 0.5;
    }

    Uuid chatID;
    static constexpr const char* placeholder = "Describe the task — or paste a build error";
};

TEST_F(ChatScreenTest, AFailedReplyIsShownWholeAboveTheComposerAndSendingGoesOn)
{
    auto host = show();
    startLive();
    host->frame();
    ASSERT_TRUE(inView(*host, host->find(text("Thinking")).frame()));

    // As the model leaves a failed reply: its note up, its step still on record.
    model->replyTask = std::stop_source();
    startLive({}, "The request body is too large.");
    host->frame();
    // The column scrolls to the note over the motion's time.
    host->advance(1);
    EXPECT_TRUE(inView(*host, host->find(text("The request body is too large.")).frame()));
    const views::Rect dismiss = host->find(text("Dismiss")).frame();
    EXPECT_TRUE(inView(*host, dismiss)) << "Dismiss ends at " << dismiss.maxY() << ", the column at "
                                        << viewport(*host).maxY();
    EXPECT_LE(dismiss.maxY(), host->find(id("composer")).frame().y);
    render(*host, "failed-reply");

    // A failed reply is over: the composer sends again without dismissing the note first.
    fields.draft = "try once more";
    host->frame();
    // The failed reply is still in model->live at this point, so its presence alone must not bring
    // up Stop; a reply with a failure counts as finished.
    EXPECT_FALSE(host->contains(label("Stop")));
    EXPECT_TRUE(host->find(label("Send")).isEnabled());
    host->find(label(placeholder)).tap();
    host->press(views::Key::returnKey);
    EXPECT_EQ(fields.draft.get(), "") << "Return sends";
    EXPECT_EQ(model->openChat()->turns.back().text, "try once more");
    // Ends whatever reply the send has begun before the fixture goes away.
    model->stop();
}

TEST_F(ChatScreenTest, StoppingAReplyKeepsTheColumnWhereItWas)
{
    auto host = show();
    startLive();
    host->frame();
    std::string streamed;
    for (int piece = 0; piece < 12; ++piece) {
        // Each step sets the full text so far, not the new piece, and draws a frame, so the column
        // sees the reply grow twelve times.
        streamed += "Paragraph " + std::to_string(piece) + " of the reply.\n\n";
        model->live.mutate([&](std::optional<TarvikMacModel::Live>& live) { live->text = streamed; });
        host->frame();
    }
    // The column follows the growing reply over the motion's time.
    host->advance(1);
    ASSERT_TRUE(inView(*host, host->find(textContaining("Paragraph 11")).frame()));

    host->find(label("Stop")).tap();
    host->advance(1);
    EXPECT_FALSE(model->live.peek().has_value());
    EXPECT_TRUE(host->contains(textContaining("Paragraph 11")));
    EXPECT_TRUE(inView(*host, host->find(textContaining("Paragraph 11")).frame()))
        << "the stopped reply stays where it was read: " << host->find(textContaining("Paragraph 11")).frame().y
        << " in " << viewport(*host).y << "…" << viewport(*host).maxY();
    // A column thrown back to the top of the history would bring the first turn into view.
    EXPECT_FALSE(host->contains(text("Turn number 0")));
    render(*host, "stopped-reply");
}

TEST_F(ChatScreenTest, TheMentionListStandsAboveAComposerAtTheBottomOfTheWindow)
{
    // The height is needed below to tell that the list ends inside the window. With a chat open
    // the composer is at the bottom, so the list opens upwards; in the empty state it opens
    // downwards.
    const views::Size size{1100, 760};
    auto host = show(size);
    host->find(label(placeholder)).tap();
    host->type("@");
    const views::Rect list = host->find(id("mentions")).frame();
    const views::Rect composer = host->find(id("composer")).frame();
    EXPECT_LE(list.maxY(), size.height) << "the list is inside the window";
    EXPECT_NEAR(list.maxY(), composer.y - 8, 0.5) << "8 points above the composer";
    EXPECT_NEAR(list.x, composer.x + 8, 0.5);
    render(*host, "mentions-above");
    host->find(text("@ambrel")).tap();
    // The row shows the agent's handle, but what is stored is its id.
    EXPECT_EQ(fields.mentioned.get(), std::vector<std::string>{"orb"});
}

TEST_F(ChatScreenTest, AMessageTooLargeToSendIsRefusedAtTheComposer)
{
    // This window reads the fixture's own fields, so each draft assigned below is judged without
    // showing a view.
    TarvikOrbWindow window = fields.window(*model);
    // The limit itself may still be sent and one byte more may not; 'a' takes one byte, so the
    // count is in bytes.
    for (const auto& [size, sendable] :
         {std::pair{TarvikOrbWindow::maxMessageBytes, true}, std::pair{TarvikOrbWindow::maxMessageBytes + 1, false}}) {
        fields.draft = std::string(size, 'a');
        EXPECT_EQ(window.canSend(), sendable) << size;
        EXPECT_EQ(window.tooLong().has_value(), !sendable) << size;
    }

    auto host = show();
    const auto turns = model->openChat()->turns.size();
    std::string pasted;
    // A piece is 19 bytes, so the loop ends 1001 to 1019 bytes over the limit. That is far enough
    // for the note to say 257 KB instead of naming 256 KB twice.
    while (pasted.size() <= TarvikOrbWindow::maxMessageBytes + 1000)
        pasted += "a pasted log line, ";
    fields.draft = pasted;
    host->frame();
    EXPECT_TRUE(host->contains(
        text("This message is too long to send: a message can be at most 256 KB, and this one is 257 KB.")));
    EXPECT_FALSE(host->find(label("Send")).isEnabled());
    host->find(label(placeholder)).tap();
    host->press(views::Key::returnKey);
    EXPECT_EQ(model->openChat()->turns.size(), turns) << "nothing was sent";
    EXPECT_EQ(fields.draft.get(), pasted) << "the text stays to be shortened";
    render(*host, "too-long");
}

} // namespace tarvik::testing
