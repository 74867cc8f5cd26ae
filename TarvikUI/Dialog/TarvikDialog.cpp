/*
 * Builds the conversation screen out of the owner's values and a handful of bindings kept in the
 * view's state. `body` gathers those bindings into a `Local`, then shows either the project's own
 * material or the thread, depending on whether there are blocks. In the thread, a lazy list turns
 * an index into a `BlockRow`, which calls `blockView` to choose the view for that kind of block.
 * Rows, sheets and button actions can run after `body` has returned, so they hold copies of the
 * screen, bindings and callbacks instead of references. A sent message goes from the composer
 * through `send` to the owner; the blocks are not changed here, so the thread grows when the owner
 * supplies a new list.
 */
#include "TarvikUI/Dialog/TarvikDialog.hpp"

#include "TarvikPlatform/Overloaded.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/AppRuntime/AppStore.hpp"
#include "TarvikUI/Creation/ProjectMark.hpp"
#include "TarvikUI/DesignSystem/AgentRichText.hpp"
#include "TarvikUI/DesignSystem/ChipButtonStyle.hpp"
#include "TarvikUI/DesignSystem/Motion.hpp"
#include "TarvikUI/DesignSystem/Sheet.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/DesignSystem/TopBar.hpp"
#include "TarvikUI/Dialog/AgentMadeRow.hpp"
#include "TarvikUI/Dialog/AgentQuestionsCard.hpp"
#include "TarvikUI/Dialog/AgentThoughtRow.hpp"
#include "TarvikUI/Dialog/AgentWorkPlanCard.hpp"
#include "TarvikUI/Dialog/BuildStepList.hpp"
#include "TarvikUI/Dialog/CodeBlock.hpp"
#include "TarvikUI/Dialog/ProjectPanes.hpp"
#include "TarvikUI/Dialog/ToolRunningRow.hpp"
#include "TarvikUI/Sharing/OutputActions.hpp"
#include "TarvikUI/Sharing/Preview.hpp"
#include "TarvikUI/Tools/ToolArtifactCard.hpp"
#include "TarvikUI/Versions/VersionsSheet.hpp"
#include "TarvikUI/Versions/VersionsStrip.hpp"
#include "TarvikViews/AccessibilityActions.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Pasteboard.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <set>

using namespace tarvik::views;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

namespace tarvik::projectPane {

// The order here is the order of the buttons in the pane switcher. The list is written by hand, so
// a pane added to the enum gets no button until it is added here too.
std::vector<TarvikProjectPane> allCases()
{
    return {TarvikProjectPane::chat, TarvikProjectPane::library};
}

std::string localizedName(TarvikProjectPane pane)
{
    // The raw name is part of the text key, so renaming an enumerator also changes which text is
    // looked up.
    return TarvikL10n::s("project.pane." + std::string(tarvik::rawName(pane)));
}

} // namespace tarvik::projectPane

// The screen's view-local state, as bindings into its node.
// The row identities of the last list shown, kept while a reply streams: most changes leave every
// block's id where it was, and the ids then need not be written out again.
struct DialogRowIdentities {
    // The block ids, in order, that `identities` was made from; the two are replaced together and
    // have the same length.
    std::vector<tarvik::Uuid> ids;
    // Starts as an empty list and not as null, because the first call with no blocks matches the
    // empty `ids` and returns this pointer as it is.
    std::shared_ptr<const std::vector<std::string>> identities = std::make_shared<const std::vector<std::string>>();

    // Returns the kept list when the ids are unchanged, else makes a new one. Comparing ids is
    // enough because `rowIdentities` reads nothing else from a block: a reply whose text grows
    // from 10 to 500 characters keeps its id and costs one pass of comparisons, with no strings
    // built.
    std::shared_ptr<const std::vector<std::string>> of(const std::vector<TarvikDialogBlock>& blocks)
    {
        // This form of `std::equal` takes both ends of both ranges, so a different length counts
        // as a change and neither range is read past its end. Going from ids A, B to A, B, C gives
        // false, and so does a change of order.
        const bool same = std::equal(
            ids.begin(), ids.end(), blocks.begin(), blocks.end(),
            [](const tarvik::Uuid& id, const TarvikDialogBlock& block) { return id == block.id(); });
        if (same)
            return identities;
        ids.clear();
        ids.reserve(blocks.size());
        for (const TarvikDialogBlock& block : blocks)
            ids.push_back(block.id());
        // A new vector is put in place of the old one, which is not altered. Row closures from an
        // earlier run hold the old pointer and index into it, so they keep a list that fits the
        // blocks they were made for.
        identities = std::make_shared<const std::vector<std::string>>(TarvikDialogScreen::rowIdentities(blocks));
        return identities;
    }
};

// What the parts of the screen share during one run of `body`, and what rows and closures copy to
// use later. A copy is still connected to the screen's state, because the members are bindings,
// apart from `reduceMotion`, which is the value read in that run.
struct TarvikDialogScreen::Local {
    Binding<std::string> text;
    Binding<std::vector<TarvikComposerAttachment>> attachments;
    Binding<int> collapseNonce;
    Binding<TarvikProjectPane> pane;
    Binding<bool> editingInstructions;
    Binding<std::string> draftInstructions;
    Binding<std::map<tarvik::Uuid, TarvikAgentMessageAction>> feedback;
    Binding<bool> versionsSheetPresented;
    bool reduceMotion = false;
    // A pointer, so that the cache can be updated in place while the thread is being built,
    // without setting any state through a binding. The copies of `Local` all refer to the same
    // cache.
    std::shared_ptr<DialogRowIdentities> rowIdentities;
};

// Treats a null `blocks` as an empty thread, so callers need no test of their own. The static
// empty vector is there because a reference is returned; with real blocks, that reference is good
// for as long as `blocks` keeps the list alive.
const std::vector<TarvikDialogBlock>& TarvikDialogScreen::shownBlocks() const
{
    static const std::vector<TarvikDialogBlock> none;
    return blocks ? *blocks : none;
}

std::optional<tarvik::Uuid> TarvikDialogScreen::lastPreviewCardID() const
{
    const auto& all = shownBlocks();
    // Walks from the end, so the first card met is the latest one. With text, card A, text, card
    // B, text it passes one block and returns B's id.
    for (auto block = all.rbegin(); block != all.rend(); ++block)
        if (block->as<TarvikDialogBlock::PreviewCard>())
            return block->id();
    return std::nullopt;
}

std::string TarvikDialogScreen::projectName() const
{
    // The name is returned from a local copy of the project, so the result does not depend on the
    // binding's value staying as it is.
    if (const auto current = project.get())
        return current->name;
    return TarvikL10n::s("composer.project.none");
}

std::string TarvikDialogScreen::placeholderKey() const
{
    // A chosen tool comes before the state of the thread: with a tool set, its placeholder is used
    // for an empty thread and a long one alike. The `tarvik::` qualifier is needed, since the
    // plain name would find this method and not the free function.
    if (const auto chosen = composerBindings.tool.get())
        return tarvik::placeholderKey(*chosen);
    return shownBlocks().empty() ? "composer.input.placeholder" : "composer.placeholder.change";
}

// Works in two passes so that the usual case, with no repeated id, needs no set. For ids A, B, A
// the sort puts the two A's side by side, the slower path runs, and the result is "A", "B", "A#2".
// The first holder of an id keeps the plain form, so its row identity stays the same when a repeat
// turns up later.
std::vector<std::string> TarvikDialogScreen::rowIdentities(const std::vector<TarvikDialogBlock>& blocks)
{
    std::vector<std::string> identities;
    identities.reserve(blocks.size());
    // Ids repeat only by mistake, so one sort finds out whether any does before a set is kept.
    std::vector<std::array<std::uint64_t, 2>> sorted(blocks.size());
    // The 16 bytes of an id are copied into two 64-bit words, which compare faster than text. The
    // resulting order depends on the machine's byte order, but that does no harm: the sort has
    // only to bring equal ids together. `memcpy` avoids reading the bytes through a pointer of
    // another type.
    for (std::size_t index = 0; index < blocks.size(); ++index)
        std::memcpy(&sorted[index], blocks[index].id().bytes().data(), sizeof(sorted[index]));
    std::sort(sorted.begin(), sorted.end());
    // `adjacent_find` returns the end when no two neighbours are equal, which after sorting means
    // that no id repeats. An empty list ends here too and gives an empty result.
    if (std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end()) {
        for (const TarvikDialogBlock& block : blocks)
            identities.push_back(block.id().string());
        return identities;
    }
    std::set<tarvik::Uuid> seen;
    for (std::size_t index = 0; index < blocks.size(); ++index) {
        std::string identity = blocks[index].id().string();
        // `insert` reports false in `second` when the id was already there. The suffix is the
        // position in the whole thread, not a count of repeats, so A, A, A becomes "A", "A#1",
        // "A#2" and the suffixed forms differ from one another.
        if (!seen.insert(blocks[index].id()).second)
            identity += "#" + std::to_string(index);
        identities.push_back(std::move(identity));
    }
    return identities;
}

View TarvikDialogScreen::body(ViewContext& context) const
{
    // The values are matched to the members of `Local` by position, so a member added or moved
    // there must be added or moved here as well. The names given to `context.state` tell the
    // stored values apart and must stay distinct.
    const Local local{
        context.state<std::string>("text", {}),
        context.state<std::vector<TarvikComposerAttachment>>("attachments", {}),
        context.state<int>("collapseNonce", 0),
        context.state<TarvikProjectPane>("pane", TarvikProjectPane::chat),
        context.state<bool>("editingInstructions", false),
        context.state<std::string>("draftInstructions", {}),
        context.state<std::map<tarvik::Uuid, TarvikAgentMessageAction>>("feedback", {}),
        context.state<bool>("versionsSheetPresented", versionsInitiallyOpen),
        context.env<ReduceMotionKey>(),
        context.state<std::shared_ptr<DialogRowIdentities>>("rowIdentities", std::make_shared<DialogRowIdentities>())
            .get(),
    };
    // Decides between the two bodies below. Both arguments of `If` are evaluated before it is
    // called, so the conditional expressions around them keep the unused body from being built;
    // without them an empty screen would also set up a thread.
    const bool empty = shownBlocks().empty();
    const View screen = VStack({.alignment = HorizontalAlignment::center, .spacing = 0},
                               {
                                   View(TarvikTopBar{
                                       .pill = TarvikBarPill::model(modelName, modelEffort),
                                       .rightGlyph = std::nullopt,
                                       .overContent = false,
                                       .leadingGlyph = TarvikIconGlyph::menu(),
                                       .onMenu = onMenu,
                                       .onPill = onOpenModels,
                                       .onRight = [] {},
                                   }),
                                   If(empty, empty ? emptyProjectBody(context, local) : EmptyView(),
                                      empty ? EmptyView() : activeThreadBody(local)),
                               })
                            .background(View(tarvik::themed(context, Colors::canvas())).ignoresSafeArea());
    // The scrim and the sheet follow the same flag, and dismissing through the scrim clears it, so
    // the two come and go together. The binding is copied into the closure because `local` ends
    // with this call.
    const Binding<bool> presented = local.versionsSheetPresented;
    // The sheet's view is made now and captured by value, so it shows the versions known to this
    // run of `body`.
    return tarvikScrim(screen, presented.get(), std::nullopt, [presented] { presented.set(false); })
        .sheet(presented, [sheet = versionsSheet(local)] { return sheet; });
}

View TarvikDialogScreen::versionsSheet(const Local& local) const
{
    const Binding<bool> presented = local.versionsSheetPresented;
    const auto run = onRunVersion;
    return View(TarvikVersionsSheet{versions,
                                    [presented, run](const TarvikVersion& version) {
                                        // The flag is cleared before the callback runs, so
                                        // whatever the owner does in `onRunVersion` happens with
                                        // the sheet already marked as closed.
                                        presented.set(false);
                                        run(version);
                                    },
                                    [presented] { presented.set(false); }});
}

// One block of the thread as a view of its own, so that a lazy stack can build it whenever the row
// comes near the visible part, long after the screen's body has run.
struct TarvikDialogScreen::BlockRow {
    // One copy of the screen serves all the rows made in the same run. Holding it by shared
    // pointer keeps the callbacks and versions alive for a row that is built late, without copying
    // them for each block.
    std::shared_ptr<const TarvikDialogScreen> screen;
    Local local;
    TarvikDialogBlock block;

    View body(ViewContext& context) const
    {
        // The block's own view is made first because both outcomes need it: alone, or under the
        // versions strip. The tests that follow go from cheap to costly, so the search for the
        // last preview card runs just for preview cards, and then only with two or more versions.
        const View shown = screen->blockView(context, local, block);
        // The strip stands over the last preview card alone, once there is a history to open.
        if (!block.as<TarvikDialogBlock::PreviewCard>() || screen->versions.size() < 2 ||
            screen->lastPreviewCardID() != block.id())
            return shown;
        const Binding<bool> presented = local.versionsSheetPresented;
        return VStack({.alignment = HorizontalAlignment::leading, .spacing = 16},
                      {View(TarvikVersionsStrip{screen->versions, [presented] { presented.set(true); }}), shown});
    }
};

View TarvikDialogScreen::activeThreadBody(const Local& local) const
{
    // Holds the list by shared pointer, and the row closure captures it, so an index stays valid
    // for as long as the rows exist even if the owner has moved on to another list. Null becomes
    // an empty list, as in `shownBlocks`.
    const auto shown = blocks ? blocks : std::make_shared<const std::vector<TarvikDialogBlock>>();
    // The identities come from the same `shown` list that supplies the count and the blocks. All
    // three must agree in length, because the closures below index without a range check.
    const auto identities = local.rowIdentities->of(*shown);
    const auto screen = std::make_shared<const TarvikDialogScreen>(*this);
    const Binding<int> collapse = local.collapseNonce;
    // An owned string made from the `string_view`, so the closures and the view's id can all take
    // it as a `std::string`.
    const std::string anchor(bottomAnchor);
    const View rows = ForEachIndexed(
        shown->size(), [identities](std::size_t index) { return (*identities)[index]; },
        [screen, local, shown](std::size_t index) {
            return View(BlockRow{screen, local, (*shown)[index]});
        });
    // The count is captured beside the rows and is the value watched for changes. A change that
    // removes one block and adds another leaves it the same, so it causes no scroll. The first
    // display scrolls without animation, while a later change of the count animates. Below the
    // last block stand the stack's spacing of 16 and the anchor's 17, 33 in all, which is why the
    // bottom padding is 0.
    const View thread = ScrollViewReader([rows, collapse, anchor, count = shown->size()](ScrollViewProxy proxy) {
        return ScrollView({.axis = Axis::vertical, .showsIndicators = true},
                          // The anchor holds the thread's bottom margin, so that a scroll to it
                          // reaches the very end, where the scroll view keeps a growing last
                          // block in view until the person scrolls up.
                          // A tap anywhere on the thread collapses what is open; the blocks
                          // stay elements of their own for a screen reader.
                          accessibilityElementContainingChildren(
                              LazyVStack({.alignment = HorizontalAlignment::leading, .spacing = 16},
                                         {rows, View(Color::clear).frame({.height = 17}).id(anchor)})
                                  .padding(EdgeInsets{.top = 16, .leading = 20, .bottom = 0, .trailing = 20})
                                  .contentShape(Rectangle())
                                  .onTapGesture([collapse] { collapse.set(collapse.get() + 1); })))
            // Every new block brings the end into view; a block that only changes does not.
            .onChange(count,
                      [proxy, anchor](const std::size_t&, const std::size_t&) {
                          // `withAnimation` gets its closure by reference, while the outer one
                          // holds `proxy` and `anchor` by value because it runs later, when the
                          // count changes.
                          withAnimation(TarvikMotion::snap, [&] { proxy.scrollTo(anchor, UnitPoint::bottom()); });
                      })
            .onAppear([proxy, anchor] { proxy.scrollTo(anchor, UnitPoint::bottom()); });
    });
    // The composer stands outside the scroll view, so it stays in place while the thread moves.
    return VStack({.alignment = HorizontalAlignment::center, .spacing = 0},
                  {thread, composerView(local).padding(Edge::bottom, 12)});
}

namespace {

// The instructions editor as a view of its own: the sheet is built after the screen's body has run,
// so it takes its context from the sheet.
struct InstructionsSheet {
    // Held by value: the panes carry bindings and a callback, so a Save in the sheet reaches the
    // same project and the same editing flag as the screen.
    TarvikProjectPanes panes;

    View body(ViewContext& context) const { return panes.instructionsEditor(context); }
};

} // namespace

View TarvikDialogScreen::emptyProjectBody(ViewContext& context, const Local& local) const
{
    // The four values go in by position: the project, the editing flag, the draft and the callback
    // for adding a file. The first three are bindings, so the panes and the screen work on the
    // same values.
    const TarvikProjectPanes panes{project, local.editingInstructions, local.draftInstructions, onAddProjectFile};
    const bool hasOwnProject = project.get().has_value();
    // Without a project the header, switcher and library are empty views, even if the library pane
    // was chosen before. With one, the library is built whichever pane is showing, and the static
    // function decides whether it is used.
    const View body = TarvikProjectPanes::emptyProjectBody(
        hasOwnProject, local.pane.get() == TarvikProjectPane::library,
        hasOwnProject ? projectHeader(context) : EmptyView(),
        hasOwnProject ? paneSwitcher(context, local) : EmptyView(),
        hasOwnProject ? panes.libraryContent(context) : EmptyView(), emptyChatPrompt(context),
        composerView(local).padding(Edge::bottom, 12));
    // The instructions sheet hangs on this body, so it is attached only while the thread has no
    // blocks.
    return body.sheet(local.editingInstructions, [panes] { return View(InstructionsSheet{panes}); });
}

View TarvikDialogScreen::projectHeader(ViewContext& context) const
{
    std::vector<View> parts;
    // The mark is added only for a real project; the title below needs no such test, since
    // `projectName` has a text for the other case.
    if (const auto current = project.get())
        parts.push_back(View(TarvikProjectMark(current->kind, current->iconData, 44)));
    parts.push_back(Text(projectName())
                        .font(Typography::title())
                        .tracking(-0.4)
                        .foregroundColor(tarvik::themed(context, Colors::textPrimary()))
                        .lineLimit(2));
    // Takes up the rest of the row, so that the mark and the name stay at the leading edge.
    parts.push_back(Spacer(0));
    return HStack({.alignment = VerticalAlignment::center, .spacing = 12}, std::move(parts))
        .padding(EdgeInsets{.top = 8, .leading = 20, .bottom = 12, .trailing = 20});
}

View TarvikDialogScreen::paneSwitcher(ViewContext& context, const Local& local) const
{
    std::vector<View> buttons;
    for (const TarvikProjectPane pane : tarvik::projectPane::allCases()) {
        // The colours of the label and of the capsule both follow this one flag. They have to
        // change together, as the inverse text colour is meant for the inverse fill.
        const bool chosen = local.pane.get() == pane;
        // The binding and the motion setting are copied out of `local`, which is a reference and
        // may be gone by the time the button is pressed.
        const Binding<TarvikProjectPane> choice = local.pane;
        const bool reduceMotion = local.reduceMotion;
        buttons.push_back(
            Button(
                [choice, pane, reduceMotion] {
                    // The pane is set inside the animated call, so the change of body is animated
                    // too. `resolve` is given the reduced motion setting and decides which
                    // animation is used.
                    withAnimation(TarvikMotion::resolve(TarvikMotion::snap, reduceMotion), [&] { choice.set(pane); });
                },
                Text(tarvik::projectPane::localizedName(pane))
                    .font(Typography::chip())
                    .foregroundColor(tarvik::themed(context, chosen ? Colors::textInverse() : Colors::textPrimary()))
                    .padding(EdgeInsets{.leading = 16, .trailing = 16})
                    .frame({.height = 36})
                    .background(
                        Capsule().fill(tarvik::themed(context, chosen ? Colors::inverse() : Colors::fillOnCanvas()))))
                .buttonStyle(TarvikChipButtonStyle{TarvikFeedback::selection})
                .id(std::string(tarvik::rawName(pane))));
    }
    buttons.push_back(Spacer(0));
    return HStack({.alignment = VerticalAlignment::center, .spacing = 4}, std::move(buttons));
}

View TarvikDialogScreen::emptyChatPrompt(ViewContext& context) const
{
    return VStack({.alignment = HorizontalAlignment::center, .spacing = 8},
                  {
                      SystemImage("bubble.left")
                          .font(Font::system(28))
                          .foregroundColor(tarvik::themed(context, Colors::textTertiary())),
                      Text(TarvikL10n::s("project.chat.empty.title"))
                          .font(Typography::rowTitle())
                          .foregroundColor(tarvik::themed(context, Colors::textPrimary())),
                      Text(TarvikL10n::s("project.chat.empty.body"))
                          .font(Typography::sectionLabel())
                          .foregroundColor(tarvik::themed(context, Colors::textSecondary()))
                          .multilineTextAlignment(TextAlignment::center),
                  })
        .padding(EdgeInsets{.leading = 24, .trailing = 24});
}

View TarvikDialogScreen::composerView(const Local& local) const
{
    // The send closure outlives this call, so it keeps a copy of the screen. It therefore sends
    // through the callbacks and composer bindings of the run that built it.
    const TarvikDialogScreen screen = *this;
    // The bindings make the composer first, and the lines below then fill in what only the screen
    // knows. Their order matters: an assignment made here replaces whatever `composer` had set in
    // the same field.
    TarvikComposerView composer = composerBindings.composer(local.text, local.attachments);
    composer.projectName = projectName();
    composer.status = buildStatus;
    composer.progress = buildProgress;
    composer.collapseNonce = local.collapseNonce;
    composer.placeholderKey = placeholderKey();
    composer.usage = usage;
    // The chosen skills are already in the text as its leading "/" commands.
    composer.onSend = [screen, local](const std::string& text, const std::vector<TarvikSkill>&) {
        screen.send(local, text);
    };
    composer.onStop = onStop;
    return View(std::move(composer));
}

// Hands the message to the owner and then resets the composer. The text is passed on as it came,
// with no test here for an empty one.
void TarvikDialogScreen::send(const Local& local, const std::string& text) const
{
    // The composer reports only the text, so the list in use goes with it from here.
    const Binding<std::vector<TarvikComposerAttachment>> inUse = composerBindings.attachmentsInUse(local.attachments);
    // Must come before the two resets, because the attachments are read from the binding that is
    // emptied next. The same `inUse` binding is read and cleared, so the list that was sent is the
    // one that is emptied, whichever list that is.
    onSend(text, inUse.get());
    local.text.set(std::string());
    inUse.set({});
    // Leaves the library, so that if the screen still has no blocks after the message is sent, it
    // shows the chat side and not the project's files.
    local.pane.set(TarvikProjectPane::chat);
}

// Chooses the view by the type held in the block's variant. There is no catch-all case, so a new
// kind of block does not compile until it is given one here. Each case must return a `View`, since
// `std::visit` needs one common result type; that is why the cards are wrapped.
View TarvikDialogScreen::blockView(ViewContext& context, const Local& local, const TarvikDialogBlock& block) const
{
    using Block = TarvikDialogBlock;
    // Copied so that the card closures can hold it by value. It tells the owner which block an
    // answer or a confirmation belongs to.
    const tarvik::Uuid id = block.id();
    return std::visit(
        tarvik::Overloaded{
            [&](const Block::UserText& user) { return userBubble(context, user.text); },
            [&](const Block::AgentText& agent) { return agentBlock(context, local, id, agent.text); },
            [&](const Block::AgentNote& note) {
                return View(TarvikAgentRichText{note.text, false});
            },
            [&](const Block::AgentThought& thought) {
                return View(TarvikAgentThoughtRow(thought.text, thought.seconds, thought.activity, onOpenCode));
            },
            [&](const Block::AgentPlan& plan) { return titledPlan(context, plan); },
            [&](const Block::AgentWorkPlan& plan) {
                // The callback is copied into a local first, so the closure holds the function
                // itself and not a pointer to this screen.
                const auto confirm = onConfirmWorkPlan;
                return View(TarvikAgentWorkPlanCard(plan.todos, plan.confirmed, [confirm, id] { confirm(id); }));
            },
            [&](const Block::AgentQuestions& questions) {
                const auto answer = onAnswerQuestion;
                return View(
                    TarvikAgentQuestionsCard(questions.questions, questions.answered,
                                             [answer, id](const TarvikAgentQuestion& question, std::int64_t option) {
                                                 // Adds the block's id to what the card reports, as
                                                 // the card itself is given only the questions and
                                                 // knows nothing of the block around it.
                                                 answer(id, question, option);
                                             }));
            },
            [&](const Block::AgentMade& made) { return View(TarvikAgentMadeRow(made.title, made.focused)); },
            [&](const Block::BuildSteps& build) {
                return View(TarvikBuildStepList(build.steps, build.collapsed, build.summary));
            },
            [&](const Block::PreviewCard& card) {
                return View(TarvikPreviewCard{
                    .label = card.label,
                    .shape = TarvikPreviewShape::app,
                    .showsInstallActions = card.showsActions,
                    .store = previewStore,
                    .onExpand = onExpandPreview,
                    .onInstall = onInstall,
                    .onShare = onShare,
                });
            },
            [&](const Block::AgentOutputActions&) {
                // The output actions ask for the code without naming a document, so the empty
                // optional is filled in here. A thought row gets the callback as it is and can
                // pass a document.
                const auto openCode = onOpenCode;
                return View(TarvikAgentOutputActions{
                    .platform = composerBindings.platform,
                    .onPreview = onExpandPreview,
                    .onCode = [openCode] { openCode(std::nullopt); },
                    .onRun = onRunOnPhone,
                    .onPublish = onPublish,
                });
            },
            [&](const Block::Code& code) { return View(TarvikCodeBlock(code.text)); },
            // No title, so the chip offers no action.
            [&](const Block::Error& error) {
                return View(TarvikErrorChip{error.text, std::nullopt, [] {}});
            },
            [&](const Block::ToolRunning& running) {
                return View(TarvikToolRunningRow(running.tool, running.done, running.summary));
            },
            [&](const Block::ToolArtifact& made) { return View(TarvikToolArtifactCard(made.artifact)); },
        },
        block.value);
}

namespace {

// A filled thumb is also announced as the chosen one.
View selected(View button, bool isSelected)
{
    return isSelected ? button.accessibilityAddTraits(AccessibilityTrait::isSelected) : button;
}

} // namespace

View TarvikDialogScreen::agentBlock(ViewContext& context, const Local& local, const tarvik::Uuid& id,
                                    const std::string& text) const
{
    const auto report = onAgentAction;
    const Binding<std::map<tarvik::Uuid, TarvikAgentMessageAction>> feedback = local.feedback;
    // Looked up at once, to draw the thumbs as they stand in this run. A reply with no mark gives
    // an empty optional, which equals neither like nor dislike, so both thumbs are drawn in
    // outline.
    const auto chosen = [&]() -> std::optional<TarvikAgentMessageAction> {
        // The map is kept in a local so that the iterator from `find` and the end it is compared
        // with belong to the same map.
        const auto marks = feedback.get();
        const auto found = marks.find(id);
        return found == marks.end() ? std::nullopt : std::optional(found->second);
    }();
    // A like or dislike is kept before it is reported, and always replaces the earlier one.
    const auto mark = [feedback, report, id](TarvikAgentMessageAction action) {
        // The map is read again at the moment of the tap, so marks made on other replies since
        // this view was built are not lost. There is one entry per reply and no way to take it
        // back: like, like, dislike reports three times and leaves dislike.
        return [feedback, report, id, action] {
            auto marks = feedback.get();
            marks[id] = action;
            feedback.set(std::move(marks));
            report(id, action);
        };
    };
    // Uses the same font, colour and 44 by 44 frame as `agentButton`, so that the share button
    // lines up with its neighbours. A change to one of them should be made in both.
    const View shareGlyph = SystemImage("square.and.arrow.up")
                                .font(Font::system(15, Font::Weight::medium))
                                .foregroundColor(tarvik::themed(context, Colors::textSecondary()))
                                .frame({.width = 44, .height = 44})
                                .contentShape(Rectangle());
    // This desktop has no share sheet: the reply is offered on the clipboard.
    const View share = Button([text] { Pasteboard::setString(text); }, shareGlyph)
                           .buttonStyle(PlainButtonStyle{})
                           .accessibilityLabel(TarvikL10n::s("agent.action.share"));
    // The buttons do their work in different places: copy and regenerate are only reported to the
    // owner, share writes to the clipboard here, and the thumbs do both, keeping the mark and
    // reporting it. The filled symbol and the selected trait come from the same comparison, so
    // what is seen and what is announced agree.
    return VStack(
        {.alignment = HorizontalAlignment::leading, .spacing = 8},
        {
            Text(text)
                .font(Typography::body())
                .foregroundColor(tarvik::themed(context, Colors::textPrimary()))
                .textSelection(TextSelectability::enabled),
            HStack({.alignment = VerticalAlignment::center, .spacing = 4},
                   {
                       agentButton(context, "doc.on.doc", TarvikL10n::s("agent.action.copy"),
                                   [report, id] { report(id, TarvikAgentMessageAction::copy); }),
                       share,
                       selected(agentButton(context,
                                            chosen == TarvikAgentMessageAction::like ? "hand.thumbsup.fill"
                                                                                     : "hand.thumbsup",
                                            TarvikL10n::s("agent.action.like"), mark(TarvikAgentMessageAction::like)),
                                chosen == TarvikAgentMessageAction::like),
                       selected(agentButton(context,
                                            chosen == TarvikAgentMessageAction::dislike ? "hand.thumbsdown.fill"
                                                                                        : "hand.thumbsdown",
                                            TarvikL10n::s("agent.action.dislike"),
                                            mark(TarvikAgentMessageAction::dislike)),
                                chosen == TarvikAgentMessageAction::dislike),
                       agentButton(context, "arrow.clockwise", TarvikL10n::s("agent.action.regenerate"),
                                   [report, id] { report(id, TarvikAgentMessageAction::regenerate); }),
                   }),
        });
}

// The common form of the icon buttons under a reply. The symbol has no text of its own, so the
// label is what a screen reader announces. The content shape makes the whole 44 by 44 square
// respond, not just the drawn lines of the symbol.
View TarvikDialogScreen::agentButton(ViewContext& context, const std::string& symbol, const std::string& label,
                                     std::function<void()> action) const
{
    return Button(std::move(action), SystemImage(symbol)
                                         .font(Font::system(15, Font::Weight::medium))
                                         .foregroundColor(tarvik::themed(context, Colors::textSecondary()))
                                         .frame({.width = 44, .height = 44})
                                         .contentShape(Rectangle()))
        .buttonStyle(TarvikChipButtonStyle{TarvikFeedback::press})
        .accessibilityLabel(label);
}

View TarvikDialogScreen::userBubble(ViewContext& context, const std::string& text) const
{
    // The spacer comes first, which pushes the bubble to the trailing side and keeps a gap of 44
    // before a long one.
    return HStack(
        {Spacer(44), View(TarvikTokenText(text, onOpenToken))
                         .padding(EdgeInsets{.top = 12, .leading = 16, .bottom = 12, .trailing = 16})
                         .background(RoundedRectangle(18).fill(tarvik::themed(context, Colors::fillOnCanvas())))});
}

View TarvikDialogScreen::titledPlan(ViewContext& context, const TarvikDialogBlock::AgentPlan& plan) const
{
    // Uses the same step list as a build block, but with no summary, since a plan carries none;
    // the title above it sets the two apart.
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 8},
                  {
                      Text(TarvikL10n::s("agent.plan.title"))
                          .font(Typography::sectionLabel())
                          .foregroundColor(tarvik::themed(context, Colors::textSecondary())),
                      View(TarvikBuildStepList(plan.steps, plan.collapsed, std::nullopt)),
                  });
}
