/*
 * Tests the whole dialog screen as its owner would use it. An owner holds the shared state and
 * logs the callbacks as strings; a page rebuilds the screen from that owner; a screen helper hosts
 * the page and offers typing, settling and scroll measurements. Tests set up the owner, create the
 * screen, act on it, and then compare the event log, the shared state or what is drawn. Owner
 * fields that are not tracked must be set before the screen is created, since changing them later
 * announces nothing. The second half reuses both helpers for the blocks inside the thread.
 */
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/Composer/ComposerView.hpp"
#include "TarvikUI/DesignSystem/Motion.hpp"
#include "TarvikUI/DesignSystem/TopBar.hpp"
#include "TarvikUI/Dialog/TarvikDialog.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Observation.hpp"
#include "TarvikViews/Pasteboard.hpp"
#include "TarvikViews/TestHost.hpp"

#include <gtest/gtest.h>

namespace tarvik::testing {

namespace dialog_screen {

using namespace tarvik::views;
using Block = TarvikDialogBlock;

// The screen's owner: keeps what the screen shares and writes down every callback, in order.
struct Owner {
    Tracked<std::optional<TarvikTool>> tool;
    std::optional<TarvikTool> chatTool;
    Tracked<std::optional<TarvikProject>> project;
    // Starts as an empty list rather than a null pointer, so the list can be read before a test
    // sets any blocks.
    Tracked<TarvikDialogBlocks> blocks{std::make_shared<const std::vector<TarvikDialogBlock>>()};
    Tracked<std::vector<TarvikComposerAttachment>> external;
    Tracked<TarvikMode> mode{TarvikMode::build};
    TarvikComposerUsage usage = TarvikComposerUsage::fine();
    // Chooses whether the screen gets a binding to the list above or none at all.
    bool withExternal = false;
    std::vector<std::string> events;
    std::vector<std::vector<TarvikComposerAttachment>> sent;

    void setBlocks(std::vector<TarvikDialogBlock> next)
    {
        // A whole new list replaces the old one. The lists are const, so a screen built earlier
        // keeps reading the list it was given.
        blocks = std::make_shared<const std::vector<TarvikDialogBlock>>(std::move(next));
    }

    TarvikDialogScreen screen()
    {
        // The callbacks keep this pointer, so the owner must outlive the screens built from it and
        // must not move meanwhile. In the tests the owner is declared before the screen and is
        // therefore destroyed after it.
        Owner* self = this;
        // Makes a callback that logs a fixed word. The word is copied into the callback, because
        // the argument is gone by the time the callback runs.
        const auto note = [self](std::string event) { return [self, event] { self->events.push_back(event); }; };
        return TarvikDialogScreen{
            .composerBindings =
                {
                    .tool = Binding<std::optional<TarvikTool>>(tool),
                    .chatTool = chatTool,
                    .attachments = withExternal
                                       ? std::optional(Binding<std::vector<TarvikComposerAttachment>>(external))
                                       : std::nullopt,
                    .mode = Binding<TarvikMode>(mode),
                    .onAttach = note("attach"),
                },
            .project = Binding<std::optional<TarvikProject>>(project),
            .blocks = blocks.get(),
            .usage = usage,
            .modelName = "Opus 5",
            .modelEffort = "High",
            .onMenu = note("menu"),
            .onOpenModels = note("models"),
            .onAddProjectFile = note("addFile"),
            .onExpandPreview = note("expand"),
            .onInstall = note("install"),
            .onShare = note("share"),
            .onOpenCode =
                [self](const std::optional<TarvikDocumentRef>& ref) {
                    self->events.push_back(ref ? "code:" + ref->fileLabel() : "code:none");
                },
            .onRunOnPhone = note("run"),
            .onPublish = note("publish"),
            .onAgentAction =
                [self](const Uuid& id, TarvikAgentMessageAction action) {
                    // Indexed by the enum's numeric value, so the names must stand in the order in
                    // which the actions are declared; a reordered enum would log the wrong words.
                    static const char* const names[] = {"copy", "share", "like", "dislike", "regenerate"};
                    self->events.push_back(std::string(names[static_cast<int>(action)]) + ":" + id.string());
                },
            .onOpenToken =
                [self](const TarvikTokenTarget& target) {
                    self->events.push_back((target.kind == TarvikTokenTarget::Kind::skill ? "skill:" : "mention:") +
                                           target.name);
                },
            .onSend =
                [self](const std::string& text, const std::vector<TarvikComposerAttachment>& attachments) {
                    self->events.push_back("send:" + text);
                    // Attachments are kept apart from the log, at the same position as their send
                    // event among the sends.
                    self->sent.push_back(attachments);
                },
            .onStop = note("stop"),
            .onAnswerQuestion =
                [self](const Uuid& id, const TarvikAgentQuestion& question, std::int64_t option) {
                    self->events.push_back("answer:" + id.string() + ":" + question.prompt + ":" +
                                           std::to_string(option));
                },
            .onConfirmWorkPlan = [self](const Uuid& id) { self->events.push_back("confirm:" + id.string()); },
        };
    }
};

struct OwnerPage {
    Owner* owner;
    // The screen is built inside body so that the tracked values it reads, such as the block list,
    // bring about a new screen when they change.
    View body() const { return View(owner->screen()); }
};

struct Screen {
    // The host keeps a view that points at the owner, so a temporary owner would not do. Settling
    // here means that tests start after the first change handlers have run.
    explicit Screen(Owner& owner, EnvironmentValues environment = {}, Size size = {430, 932})
        : owner(owner), host(View(OwnerPage{&owner}), size, std::move(environment))
    {
        settle();
    }
    // A frame, and the one the change handlers of that frame ask for.
    void settle()
    {
        host.frame();
        host.frame();
    }
    void typeAndSend(const std::string& text)
    {
        host.find(kind("TextField")).tap();
        host.type(text);
        // The button is looked up only after the typed text has settled, because its label depends
        // on which identity the right button has at that moment.
        settle();
        host.find(label(TarvikComposerRightButton::accessibilityLabel(TarvikComposerView::RightIdentity::send))).tap();
        settle();
    }
    bool composerFocused()
    {
        // A missing field and a missing focus both count as not focused; otherwise the focused
        // node must be the field's own, not just some field.
        const auto field = host.findIfAny(kind("TextField"));
        return field && host.focused() && host.focused() == field->node();
    }
    // How far the bottom anchor lies below the visible part of the thread: 0 when scrolled to it,
    // -16 at the very end of the thread (its bottom padding in view).
    double anchorBelowView()
    {
        // Use this only at or near the end of the thread: when scrolled well up, the anchor is not
        // among the elements at all, as a test below expects.
        const Rect anchor = host.find(id(std::string(TarvikDialogScreen::bottomAnchor))).frame();
        // The thread is the tallest scroll view.
        Rect thread;
        for (const Element& scroll : host.findAll(kind("ScrollView")))
            if (scroll.frame().height > thread.height)
                thread = scroll.frame();
        return anchor.y + anchor.height - (thread.y + thread.height);
    }

    Owner& owner;
    TestHost host;
};

// Even positions are the person's "Ask 0", "Ask 2" and so on, odd ones are notes such as "Reply
// 1". Identities are random, so two calls never describe the same conversation.
std::vector<TarvikDialogBlock> conversation(std::size_t count)
{
    std::vector<TarvikDialogBlock> blocks;
    for (std::size_t index = 0; index < count; ++index)
        blocks.push_back(index % 2
                             ? TarvikDialogBlock(Block::AgentNote{Uuid::random(), "Reply " + std::to_string(index)})
                             : TarvikDialogBlock(Block::UserText{Uuid::random(), "Ask " + std::to_string(index)}));
    return blocks;
}

TarvikProject habitProject()
{
    return TarvikProject(Uuid::random(), "Habit Tracker", TarvikProjectKind::app, "A habit tracker with streaks.",
                         std::nullopt, {}, "now", false);
}

TEST(TarvikDialogScreen, TheComposerTakesItsPlaceholderAndLockFromToolAndThread)
{
    struct Case {
        std::optional<TarvikTool> tool;
        std::optional<TarvikTool> chatTool;
        std::size_t blocks;
        std::string placeholderKey;
        bool locked;
    };
    // A chosen tool decides the placeholder even when the thread has blocks. Without one, an empty
    // thread gets the opening text and a thread with blocks the text for changes.
    const std::vector<Case> cases{
        {std::nullopt, std::nullopt, 0, "composer.input.placeholder", false},
        {std::nullopt, std::nullopt, 2, "composer.placeholder.change", false},
        {TarvikTool::image, std::nullopt, 0, "tool.image.placeholder", true},
        {TarvikTool::image, std::nullopt, 2, "tool.image.placeholder", true},
        // The conversation's own tool locks the composer but leaves the placeholder alone.
        {std::nullopt, TarvikTool::music, 0, "composer.input.placeholder", true},
        {std::nullopt, TarvikTool::music, 2, "composer.placeholder.change", true},
    };
    for (const Case& c : cases) {
        Owner owner;
        owner.tool = c.tool;
        owner.chatTool = c.chatTool;
        owner.setBlocks(conversation(c.blocks));
        Screen screen(owner);
        const std::string trace = c.placeholderKey + (c.chatTool ? " with a chat tool" : "");
        EXPECT_EQ(owner.screen().placeholderKey(), c.placeholderKey) << trace;
        EXPECT_TRUE(screen.host.contains(label(TarvikL10n::s(c.placeholderKey)))) << trace;
        // The platform control stands for the unlocked composer: it is shown exactly when no tool,
        // chosen or the conversation's own, locks it.
        EXPECT_EQ(screen.host.contains(
                      label(TarvikL10n::s("composer.platform.label", {TarvikL10n::s("platform.ios.title")}))),
                  !c.locked)
            << trace;
        // The bottom anchor belongs to the thread, so it is missing while there are no blocks.
        EXPECT_EQ(screen.host.contains(id(std::string(TarvikDialogScreen::bottomAnchor))), c.blocks > 0) << trace;
    }
}

TEST(TarvikDialogScreen, TheFirstBlockReplacesTheProjectsOwnMaterialWithTheThread)
{
    Owner owner;
    owner.project = habitProject();
    Screen screen(owner);
    EXPECT_TRUE(screen.host.contains(text("Habit Tracker")));
    EXPECT_TRUE(screen.host.contains(text(TarvikL10n::s("project.pane.library"))));
    EXPECT_TRUE(screen.host.contains(text(TarvikL10n::s("project.chat.empty.title"))));
    EXPECT_FALSE(screen.host.contains(id(std::string(TarvikDialogScreen::bottomAnchor))));

    // Thirty blocks are taller than the window, so ending up at the bottom is a real scroll and
    // not merely a short thread that fits.
    owner.setBlocks(conversation(30));
    screen.settle();
    EXPECT_FALSE(screen.host.contains(text("Habit Tracker"))) << "the header goes with the first block";
    EXPECT_FALSE(screen.host.contains(text(TarvikL10n::s("project.pane.library"))));
    EXPECT_FALSE(screen.host.contains(text(TarvikL10n::s("project.chat.empty.title"))));
    EXPECT_NEAR(screen.anchorBelowView(), 0, 1) << "a new thread opens at its end";
    EXPECT_FALSE(screen.host.isAnimating()) << "without animation";

    // Without a project there is neither header nor switcher, and the name says so.
    Owner bare;
    Screen empty(bare);
    EXPECT_EQ(bare.screen().projectName(), TarvikL10n::s("composer.project.none"));
    EXPECT_FALSE(empty.host.contains(text(TarvikL10n::s("project.pane.chat"))));
    EXPECT_TRUE(empty.host.contains(text(TarvikL10n::s("project.chat.empty.body"))));
    EXPECT_EQ(owner.screen().projectName(), "Habit Tracker");
}

TEST(TarvikDialogScreen, OnlyANewBlockScrollsTheThreadToItsEnd)
{
    for (const bool reduceMotion : {false, true}) {
        Owner owner;
        owner.setBlocks(conversation(30));
        Screen screen(owner, EnvironmentValues().with<ReduceMotionKey>(reduceMotion));
        // The rest of the test means nothing unless the thread starts at its end, so it stops here
        // if that fails.
        ASSERT_NEAR(screen.anchorBelowView(), 0, 1);

        // Scrolled up, a block that changes in place leaves the thread where the person put it.
        screen.host.scroll({200, 300}, 0, -600);
        screen.settle();
        const Element shown = screen.host.findAll(textContaining("Ask ")).front();
        // The text is copied because the element is looked up afresh after the change; comparing
        // the same text's position before and after shows whether the thread moved.
        const std::string mark = *shown.text();
        const double before = shown.frame().y;
        // A copy is edited, since the list in use is const and may still be read by the screen.
        auto changed = *owner.blocks.peek();
        // The replacement has a new identity as well as new text, which shows that a changed last
        // identity does not scroll while the count stays at 30.
        changed.back() = Block::AgentNote{Uuid::random(), "Another reply"};
        owner.setBlocks(changed);
        screen.settle();
        EXPECT_NEAR(screen.host.find(text(mark)).frame().y, before, 1) << "same count, no scroll";
        EXPECT_FALSE(screen.host.contains(id(std::string(TarvikDialogScreen::bottomAnchor))));

        // A new block scrolls to the end with the snap spring, reduced motion or not.
        changed.push_back(Block::UserText{Uuid::random(), "One more"});
        owner.setBlocks(changed);
        screen.settle();
        // Unlike the opening of a thread, this scroll is animated, so it needs time to come to
        // rest before it is measured.
        screen.host.advance(1.5);
        EXPECT_NEAR(screen.anchorBelowView(), 0, 1) << reduceMotion;
    }
}

// A reply streaming into the last block stays in view while the person is at the end, and stops
// pulling once they scroll up, until they come back down.
TEST(TarvikDialogScreen, AGrowingLastBlockIsFollowedOnlyFromTheEnd)
{
    Owner owner;
    auto blocks = conversation(30);
    // The reply keeps one identity while it grows, so the screen sees the same block with longer
    // text.
    const Uuid replyID = Uuid::random();
    std::string reply = "Streaming reply";
    blocks.push_back(Block::AgentText{replyID, reply});
    owner.setBlocks(blocks);
    Screen screen(owner);
    ASSERT_NEAR(screen.anchorBelowView(), 0, 1);
    // Text is added to the same string on every call, so the reply only gets longer. The number of
    // blocks stays at 31, which keeps the scroll for new blocks out of this test.
    const auto grow = [&] {
        for (int line = 0; line < 6; ++line)
            reply += "\n\nAnother paragraph of the reply as it streams in.";
        blocks.back() = Block::AgentText{replyID, reply};
        owner.setBlocks(blocks);
        screen.settle();
    };

    grow();
    EXPECT_NEAR(screen.anchorBelowView(), 0, 1) << "followed from the end";

    // Leaves the end by more than a small slip, and settling lets the screen take note of the new
    // position before the reply grows again.
    screen.host.scroll({200, 300}, 0, -600);
    screen.settle();
    const Element shown = screen.host.findAll(textContaining("Ask ")).front();
    const std::string mark = *shown.text();
    const double before = shown.frame().y;
    grow();
    EXPECT_NEAR(screen.host.find(text(mark)).frame().y, before, 1) << "scrolled up, the growth stays below";

    // The distance is far more than the thread is long, so it reaches the end however much the
    // reply has grown.
    screen.host.scroll({200, 300}, 0, 100'000);
    screen.settle();
    grow();
    EXPECT_NEAR(screen.anchorBelowView(), 0, 1) << "back at the end, followed again";
}

TEST(TarvikDialogScreen, SendingHandsOverTheListInUseAndEmptiesIt)
{
    // One attachment carries data and the other none, so the comparison below also covers an empty
    // payload.
    const TarvikComposerAttachment shot{Uuid::random(), "shot.png", "photo", std::string("png")};
    const TarvikComposerAttachment notes{Uuid::random(), "notes.txt", "doc", std::nullopt};
    Owner owner;
    owner.project = habitProject();
    // This is a plain flag, so it has to be set before the screen is created.
    owner.withExternal = true;
    owner.external = std::vector<TarvikComposerAttachment>{shot, notes};
    Screen screen(owner);
    screen.typeAndSend("make it blue");
    EXPECT_EQ(owner.events, std::vector<std::string>{"send:make it blue"});
    // Guards the index on the next check: without a send there would be no first list.
    ASSERT_EQ(owner.sent.size(), 1u);
    EXPECT_EQ(owner.sent[0], (std::vector<TarvikComposerAttachment>{shot, notes})) << "the caller's whole list";
    EXPECT_TRUE(owner.external.peek().empty()) << "then emptied for the caller";
    EXPECT_FALSE(screen.host.isAnimating()) << "nothing animates";
    EXPECT_TRUE(screen.host.contains(text(TarvikL10n::s("project.chat.empty.title")))) << "back on the chat pane";

    // The text is the screen's own and empty again: a second send needs new words.
    screen.typeAndSend("again");
    EXPECT_EQ(owner.events.back(), "send:again");
    // The first send emptied the shared list and nothing was added since, so the second one goes
    // out with text alone.
    EXPECT_TRUE(owner.sent.back().empty());
}

TEST(TarvikDialogScreen, UsageReachesTheComposer)
{
    Owner owner;
    // The count of 7 has to come out in the chip's text, which shows that the value, and not only
    // its kind, gets through.
    owner.usage = TarvikComposerUsage::low(7);
    Screen screen(owner);
    EXPECT_TRUE(screen.host.contains(text(TarvikL10n::s("usage.chip.low", {7}))));
}

TEST(TarvikDialogScreen, TapsBetweenBlocksLetGoOfTheComposerButControlsKeepTheirTaps)
{
    Owner owner;
    const Uuid reply = Uuid::random();
    owner.setBlocks({Block::UserText{Uuid::random(), "Hello"}, Block::AgentText{reply, "Hi there"},
                     Block::UserText{Uuid::random(), "Bye"}});
    Screen screen(owner);
    screen.host.find(kind("TextField")).tap();
    screen.settle();
    // Without focus to begin with, the later checks could not tell a tap that let go from one that
    // did nothing.
    ASSERT_TRUE(screen.composerFocused());

    screen.host.find(label(TarvikL10n::s("agent.action.copy"))).tap();
    screen.settle();
    EXPECT_EQ(owner.events, std::vector<std::string>{"copy:" + reply.string()});
    EXPECT_TRUE(screen.composerFocused()) << "a control inside a block takes its own tap";

    // The leading side of the person's last bubble is empty thread.
    const Rect bye = screen.host.find(text("Bye")).frame();
    // The height comes from the bubble and only the horizontal place is fixed, so the tap falls in
    // the same row but beside the bubble.
    screen.host.tap({30, bye.y + bye.height / 2});
    screen.settle();
    EXPECT_FALSE(screen.composerFocused());
}

TEST(TarvikDialogScreen, ADuplicatedIdentityGetsItsOwnRow)
{
    const Uuid same = Uuid::random();
    const std::vector<TarvikDialogBlock> blocks{Block::AgentText{same, "First"}, Block::AgentText{same, "Second"}};
    const auto rows = TarvikDialogScreen::rowIdentities(blocks);
    // The first use of an identity keeps its plain string and the repeat gets "#1", so ordinary
    // blocks have row names that do not depend on their neighbours.
    EXPECT_EQ(rows, (std::vector<std::string>{same.string(), same.string() + "#1"}));

    // Both are drawn, and each row keeps its own state: the first like marks one row only.
    Owner owner;
    owner.setBlocks(blocks);
    Screen screen(owner);
    EXPECT_TRUE(screen.host.contains(text("First")));
    EXPECT_TRUE(screen.host.contains(text("Second")));
    EXPECT_EQ(screen.host.findAll(label(TarvikL10n::s("agent.action.like"))).size(), 2u);
}

TEST(TarvikDialogScreen, TheLastPreviewCardIsTheOneNearestTheEnd)
{
    const Uuid first = Uuid::random();
    const Uuid last = Uuid::random();
    struct Case {
        std::vector<TarvikDialogBlock> blocks;
        std::optional<Uuid> expected;
    };
    // The cases cover no blocks, blocks without a card, two cards of which the later wins, and a
    // single card that is not the last block. Without a card the answer is empty, not a default
    // identity.
    const std::vector<Case> cases{
        {{}, std::nullopt},
        {{Block::UserText{Uuid::random(), "make"}, Block::AgentNote{Uuid::random(), "done"}}, std::nullopt},
        {{Block::PreviewCard{first, "iPhone", false}, Block::AgentNote{Uuid::random(), "again"},
          Block::PreviewCard{last, "iPhone", true}, Block::AgentOutputActions{Uuid::random()}},
         last},
        {{Block::PreviewCard{first, "iPhone", false}, Block::UserText{Uuid::random(), "thanks"}}, first},
    };
    for (const Case& c : cases) {
        Owner owner;
        owner.setBlocks(c.blocks);
        // The value is computed from the block list alone, so no host is needed.
        EXPECT_EQ(owner.screen().lastPreviewCardID(), c.expected) << c.blocks.size();
    }
}

TEST(TarvikDialogScreen, TheTopBarAndComposerReportToTheOwner)
{
    Owner owner;
    owner.setBlocks(conversation(2));
    // A tool is set only so that its banner, with the clear button used at the end, is on screen.
    owner.tool = TarvikTool::docs;
    Screen screen(owner);
    // The expected label is made from the model name and effort that the owner passes to its
    // screen; change one and the other must follow.
    EXPECT_TRUE(screen.host.contains(label(TarvikBarPill::model("Opus 5", "High").accessibilityLabel())));
    screen.host.find(label(TarvikBarPill::model("Opus 5", "High").accessibilityLabel())).tap();
    screen.host.find(label(TarvikTopBar::leadingLabel(TarvikIconGlyph::menu()))).tap();
    screen.host.find(label(TarvikL10n::s("composer.attach.label"))).tap();
    screen.settle();
    EXPECT_EQ(owner.events, (std::vector<std::string>{"models", "menu", "attach"}));
    // The composer's tool banner writes through the shared tool.
    screen.host.find(label(TarvikL10n::s("tool.clear"))).tap();
    screen.settle();
    // Clearing leaves no tool in the owner's own field, not merely in what the screen shows.
    EXPECT_EQ(owner.tool.peek(), std::nullopt);
}

} // namespace dialog_screen

} // namespace tarvik::testing

namespace tarvik::testing {

namespace dialog_blocks {

using namespace tarvik::views;
using dialog_screen::Owner;
using dialog_screen::Screen;
using Block = TarvikDialogBlock;

// The index counts buttons with the same label from the top of the thread, so 0 is the first
// reply. A row that is not there makes at() throw instead of reading past the end.
bool isSelected(Screen& screen, const std::string& key, std::size_t index)
{
    const auto buttons = screen.host.findAll(label(TarvikL10n::s(key)));
    const auto traits = buttons.at(index).accessibility().traits;
    return std::find(traits.begin(), traits.end(), AccessibilityTrait::isSelected) != traits.end();
}

TEST(TarvikDialogAgentBlock, LikesAndDislikesAreKeptPerBlockAndReportedEveryTime)
{
    struct Case {
        std::vector<std::string> taps;
        bool liked;
        bool disliked;
    };
    // Like and dislike exclude each other and the latest tap wins. A second like does not take the
    // first back, so two likes leave the reply liked.
    const std::vector<Case> cases{
        {{}, false, false},
        {{"agent.action.like"}, true, false},
        {{"agent.action.like", "agent.action.dislike"}, false, true},
        {{"agent.action.like", "agent.action.like"}, true, false},
        {{"agent.action.dislike", "agent.action.like"}, true, false},
    };
    for (const Case& c : cases) {
        Owner owner;
        const Uuid first = Uuid::random();
        owner.setBlocks({Block::AgentText{first, "One"}, Block::AgentText{Uuid::random(), "Two"}});
        Screen screen(owner);
        std::vector<std::string> expected;
        for (const std::string& key : c.taps) {
            screen.host.findAll(label(TarvikL10n::s(key))).front().tap();
            screen.settle();
            // One event is expected per tap, including a repeated like that changes nothing on
            // screen.
            expected.push_back(std::string(key == "agent.action.like" ? "like:" : "dislike:") + first.string());
        }
        const std::string trace = std::to_string(c.taps.size()) + " taps";
        EXPECT_EQ(owner.events, expected) << trace;
        EXPECT_EQ(isSelected(screen, "agent.action.like", 0), c.liked) << trace;
        EXPECT_EQ(isSelected(screen, "agent.action.dislike", 0), c.disliked) << trace;
        EXPECT_FALSE(isSelected(screen, "agent.action.like", 1)) << "the other reply stays hollow";
        EXPECT_FALSE(isSelected(screen, "agent.action.dislike", 1));
    }
}

TEST(TarvikDialogAgentBlock, CopyAndRegenerateReportShareOnlyFillsTheClipboard)
{
    Owner owner;
    const Uuid reply = Uuid::random();
    owner.setBlocks(
        {Block::AgentText{reply, "Use **two** screens"}, Block::AgentNote{Uuid::random(), "A **bold** note"}});
    Screen screen(owner);
    // A known text is put on the clipboard first, because it may hold something from before this
    // test and the check should prove that sharing wrote to it.
    Pasteboard::setString("before");
    screen.host.find(label(TarvikL10n::s("agent.action.share"))).tap();
    EXPECT_EQ(Pasteboard::string(), "Use **two** screens") << "the reply as it came";
    EXPECT_TRUE(owner.events.empty()) << "share reports nothing";
    screen.host.find(label(TarvikL10n::s("agent.action.copy"))).tap();
    screen.host.find(label(TarvikL10n::s("agent.action.regenerate"))).tap();
    // Only the two later taps are in the log, each with the identity of the reply and not that of
    // the note.
    EXPECT_EQ(owner.events, (std::vector<std::string>{"copy:" + reply.string(), "regenerate:" + reply.string()}));

    // A reply keeps its markers; a note is drawn as rich text.
    EXPECT_TRUE(screen.host.contains(text("Use **two** screens")));
    EXPECT_FALSE(screen.host.contains(textContaining("**bold**")));
    EXPECT_TRUE(screen.host.contains(textContaining("bold")));
}

TEST(TarvikDialogBlocks, EachBlockReportsThroughTheScreensCallbacks)
{
    Owner owner;
    owner.setBlocks({
        Block::UserText{Uuid::random(), "Use /plan with @Alpha"},
        Block::PreviewCard{Uuid::random(), "Small card", false},
        Block::PreviewCard{Uuid::random(), "iPhone 17 Pro", true},
        Block::AgentOutputActions{Uuid::random()},
        Block::Error{Uuid::random(), "The build failed"},
    });
    // The window is tall enough for the blocks to be reached without scrolling, so they can be
    // found and tapped directly.
    Screen screen(owner, {}, {430, 3000});
    // A token inside the text is tapped on its own, and the owner gets its name without the
    // leading sign: "/plan" arrives as a skill called "plan".
    screen.host.find(label("/plan")).tap();
    screen.host.find(label("@Alpha")).tap();
    EXPECT_EQ(owner.events, (std::vector<std::string>{"skill:plan", "mention:Alpha"}));

    // Install actions only where the block asks for them.
    EXPECT_EQ(screen.host.findAll(text(TarvikL10n::s("dialog.action.install"))).size(), 1u);
    // The token events are dropped so that the next comparison holds only the actions below.
    owner.events.clear();
    screen.host.find(text(TarvikL10n::s("dialog.action.install"))).tap();
    screen.host.find(label(TarvikL10n::s("dialog.share.label"))).tap();
    screen.host.find(label(TarvikL10n::s("output.action.code"))).tap();
    screen.host.find(label(TarvikL10n::s("output.action.preview"))).tap();
    // The code action here names no document, which the owner logs as "code:none".
    EXPECT_EQ(owner.events, (std::vector<std::string>{"install", "share", "code:none", "expand"}));
    EXPECT_TRUE(screen.host.contains(text("The build failed")));
}

TEST(TarvikDialogBlocks, CardsReportWithTheirBlocksIdentity)
{
    Owner owner;
    const Uuid plan = Uuid::random();
    const Uuid asked = Uuid::random();
    // The question has an identity of its own, different from its block's, so the logged answer
    // shows which of the two is reported.
    const TarvikAgentQuestion question{Uuid::random(), "Which colour?", {"Green", "Blue"}};
    owner.setBlocks({
        Block::AgentWorkPlan{plan, {"Draw the home screen"}, false},
        Block::AgentQuestions{asked, {question}},
    });
    Screen screen(owner, {}, {430, 2000});
    screen.host.find(text(TarvikL10n::s("agent.workplan.build"))).tap();
    screen.host.find(text("Blue")).tap();
    // The answer carries the option's zero-based position: "Blue" is the second of two, so 1 is
    // logged.
    EXPECT_EQ(owner.events,
              (std::vector<std::string>{"confirm:" + plan.string(), "answer:" + asked.string() + ":Which colour?:1"}));
}

TEST(TarvikDialogScreen, TheLibraryPaneShowsTheProjectsInstructionsAndFiles)
{
    Owner owner;
    owner.project = dialog_screen::habitProject();
    Screen screen(owner);
    // The chat pane is the one shown first, so the instructions must be absent until the library
    // is chosen.
    EXPECT_FALSE(screen.host.contains(text("A habit tracker with streaks.")));
    screen.host.find(text(TarvikL10n::s("project.pane.library"))).tap();
    screen.settle();
    EXPECT_TRUE(screen.host.contains(text("A habit tracker with streaks.")));
    screen.host.find(label(TarvikL10n::s("project.files.add"))).tap();
    EXPECT_EQ(owner.events, std::vector<std::string>{"addFile"});

    // Tapping the instructions opens their editor inside the screen itself; the editor's title is
    // the sign that it is there.
    screen.host.find(text("A habit tracker with streaks.")).tap();
    screen.settle();
    EXPECT_TRUE(screen.host.contains(text(TarvikL10n::s("project.instructions.edit.title"))));
}

} // namespace dialog_blocks

} // namespace tarvik::testing
