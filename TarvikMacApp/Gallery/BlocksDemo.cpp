/*
 * Runs the conversation screen on made-up data, with no agent behind it. An `Owner` holds the
 * tracked state, and `Page` turns that state into a screen whose callbacks print a line and, for
 * some, change the state. Changes to the conversation go through `Owner::change`, which replaces
 * the whole block list with an edited copy. `answered` and `confirmed` are plain functions from
 * one list to the next, so they work without a screen.
 */
#include "TarvikMacApp/Gallery/BlocksDemo.hpp"

#include "TarvikServices/AppDocument/AppExample.hpp"
#include "TarvikServices/Builder/ActivitySynth.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/AppRuntime/AppStore.hpp"
#include "TarvikUI/Dialog/TarvikDialog.hpp"
#include "TarvikViews/Observation.hpp"

using namespace tarvik::views;
using Block = TarvikDialogBlock;

namespace blocks_demo {

// The switch has no default, so a compiler that warns about unhandled enum values can point to an
// action added later. The return after it covers a value outside the named ones.
const char* actionName(TarvikAgentMessageAction action)
{
    switch (action) {
    case TarvikAgentMessageAction::copy: return "copy";
    case TarvikAgentMessageAction::share: return "share";
    case TarvikAgentMessageAction::like: return "like";
    case TarvikAgentMessageAction::dislike: return "dislike";
    case TarvikAgentMessageAction::regenerate: return "regenerate";
    }
    return "";
}

// The page's own state: the conversation and what the composer shares with its owner.
struct Owner {
    // A shared pointer to a constant vector: an edit swaps the pointer and leaves the old vector
    // as it was, so a view still holding the earlier list can go on reading it.
    Tracked<TarvikDialogBlocks> blocks{
        std::make_shared<const std::vector<TarvikDialogBlock>>(TarvikBlocksDemo::sampleBlocks())};
    Tracked<std::optional<TarvikTool>> tool;
    Tracked<std::optional<TarvikProject>> project{
        TarvikProject(tarvik::Uuid::random(), "Habit Tracker", TarvikProjectKind::app, "A habit tracker with streaks.",
                      std::nullopt, {}, TarvikL10n::s("project.updated.now"), false)};
    Tracked<std::vector<TarvikComposerAttachment>> attachments;
    Tracked<TarvikMode> mode{TarvikMode::build};
    Tracked<TarvikPlatform> platform{TarvikPlatform::ios};
    // Runs the same example document that `sampleBlocks` builds its first activity from, so the
    // preview and the conversation are about one app.
    std::shared_ptr<TarvikAppStore> store = std::make_shared<TarvikAppStore>(TarvikAppExample::habitTracker(),
                                                                             "tarvik.app.gallery.blocks");
    // Must hold a function before any callback runs, since `say` calls it without a check and
    // calling an empty std::function throws std::bad_function_call.
    TarvikBlocksDemo::Print print;

    // `edit` gets the current list as constant and returns the complete next one. It is called
    // before this returns and is not kept, which is why callers may pass lambdas that capture
    // their arguments by reference.
    void change(const std::function<std::vector<TarvikDialogBlock>(const std::vector<TarvikDialogBlock>&)>& edit)
    {
        blocks = std::make_shared<const std::vector<TarvikDialogBlock>>(edit(*blocks.peek()));
    }
};

struct Page {
    std::shared_ptr<Owner> owner;

    View body(ViewContext&) const
    {
        // The callbacks capture this shared pointer by value instead of `this`, so the owner lives
        // as long as any of them does, even when this `Page` value is gone.
        const std::shared_ptr<Owner> self = owner;
        const auto say = [self](const std::string& line) { self->print("blocks: " + line); };
        // Makes a callback for an event that has no arguments and changes nothing here:
        // `plain("onMenu")` prints "blocks: onMenu". The name is copied into the returned lambda
        // because that runs long after this call.
        const auto plain = [say](std::string name) { return [say, name] { say(name); }; };
        return View(TarvikDialogScreen{
            .composerBindings =
                {
                    .tool = Binding<std::optional<TarvikTool>>(self->tool),
                    .chatTool = std::nullopt,
                    .platform = self->platform.get(),
                    .attachments = Binding<std::vector<TarvikComposerAttachment>>(self->attachments),
                    .mode = Binding<TarvikMode>(self->mode),
                    .hasProject = true,
                    .onAttach =
                        [self, say] {
                            // No file is read: each call appends another "notes.txt" entry, and
                            // the new id keeps repeated entries apart.
                            say("onAttach");
                            self->attachments.mutate([](std::vector<TarvikComposerAttachment>& all) {
                                all.push_back({tarvik::Uuid::random(), "notes.txt", "doc", std::nullopt});
                            });
                        },
                    .onPlatform =
                        [self, say](TarvikPlatform chosen) {
                            say("onPlatform " + std::string(tarvik::rawName(chosen)));
                            // The composer gets the platform as a plain value, not as a binding
                            // like the mode, so a choice takes effect through this assignment.
                            self->platform = chosen;
                        },
                    .onSpeechTranscript =
                        [say](const std::string& text) { say("onSpeechTranscript \"" + text + "\""); },
                    .onSpeechEnded = plain("onSpeechEnded"),
                },
            .project = Binding<std::optional<TarvikProject>>(self->project),
            .blocks = self->blocks.get(),
            .buildStatus = std::nullopt,
            .buildProgress = std::nullopt,
            .modelName = "Opus 5",
            .modelEffort = TarvikL10n::s("composer.model.effort.high"),
            .onMenu = plain("onMenu"),
            .onOpenModels = plain("onOpenModels"),
            .onAddProjectFile = plain("onAddProjectFile"),
            .onExpandPreview = plain("onExpandPreview"),
            .onInstall = plain("onInstall"),
            .onShare = plain("onShare"),
            .onOpenCode =
                [say](const std::optional<TarvikDocumentRef>& ref) {
                    say("onOpenCode " + (ref ? ref->fileLabel() : std::string("(no reference)")));
                },
            .onRunOnPhone = plain("onRunOnPhone"),
            .onPublish = plain("onPublish"),
            .previewStore = self->store,
            .onAgentAction =
                [say](const tarvik::Uuid& id, TarvikAgentMessageAction action) {
                    say(std::string("onAgentAction ") + actionName(action) + " " + id.string());
                },
            .onOpenToken =
                [say](const TarvikTokenTarget& target) {
                    say(std::string("onOpenToken ") +
                        (target.kind == TarvikTokenTarget::Kind::skill ? "skill " : "mention ") + target.name);
                },
            .onSend =
                [self, say](const std::string& text, const std::vector<TarvikComposerAttachment>& attachments) {
                    // The attachments are only counted in the printed line; the block added below
                    // carries the text alone, and no reply follows it.
                    say("onSend \"" + text + "\" with " + std::to_string(attachments.size()) + " attachments");
                    self->change([&text](const std::vector<TarvikDialogBlock>& all) {
                        auto next = all;
                        next.push_back(Block::UserText{tarvik::Uuid::random(), text});
                        return next;
                    });
                },
            .onStop = plain("onStop"),
            .onAnswerQuestion =
                [self, say](const tarvik::Uuid& id, const TarvikAgentQuestion& question, std::int64_t option) {
                    say("onAnswerQuestion " + id.string() + " \"" + question.prompt + "\" " + std::to_string(option));
                    // Capturing everything by reference works because `change` runs the lambda
                    // before this callback returns, while `id`, `question` and `option` still
                    // exist.
                    self->change([&](const std::vector<TarvikDialogBlock>& all) {
                        return TarvikBlocksDemo::answered(all, id, question, option);
                    });
                },
            .onConfirmWorkPlan =
                [self, say](const tarvik::Uuid& id) {
                    say("onConfirmWorkPlan " + id.string());
                    self->change([&](const std::vector<TarvikDialogBlock>& all) {
                        return TarvikBlocksDemo::confirmed(all, id);
                    });
                },
        });
    }
};

// A random id keeps steps with equal titles apart, such as "Call the model", which occurs in both
// build blocks of the sample.
TarvikBuildStep step(std::string title, TarvikBuildStep::State state)
{
    return TarvikBuildStep(tarvik::Uuid::random(), std::move(title), std::move(state));
}

} // namespace blocks_demo

// Several kinds occur twice to show two states: a finished thought with its 2 seconds and one
// still going without a time, a failed build and a running one, a tool at work and one that is
// done. The order of the list is the order of the conversation.
std::vector<TarvikDialogBlock> TarvikBlocksDemo::sampleBlocks()
{
    using blocks_demo::step;
    // Ids differ on each call, so a caller of `answered` or `confirmed` must take the block's id
    // from the list it passes in, not from another call of `sampleBlocks`.
    const auto id = [] { return tarvik::Uuid::random(); };
    // Serves both as the block's own text and as input to its activity, so the two cannot drift
    // apart.
    const std::string thought = "Keep Home to today's list and one add screen.";
    const std::vector<TarvikNarrationBeat> narration{
        {std::nullopt, "Created screen [[Home]]"},
        {std::nullopt, "Created screen [[Add]]"},
        {std::nullopt, "Created collection [[habits]]"},
        {std::nullopt, "Passed document checks"},
    };
    const TarvikAppDocument habits = TarvikAppExample::habitTracker();
    return {
        Block::UserText{id(), "/plan a habit tracker with streaks for @Alpha and reminders"},
        Block::AgentThought{id(), thought, 2,
                            TarvikAgentActivitySynth::make(habits, std::nullopt, narration, thought, 2)},
        Block::AgentPlan{id(),
                         {step("Sketch the screens", TarvikBuildStep::Done{"1s"}),
                          step("Lay out the habits collection", TarvikBuildStep::Running{}),
                          step("Wire the reminders", TarvikBuildStep::Pending{})},
                         false},
        Block::AgentNote{id(), "[[Home]] stays simple: *today's* habits and a mark-done control."},
        Block::AgentMade{id(), "Created screen [[Home]]", false},
        Block::AgentMade{id(), "Created screen [[Add]]", true},
        Block::BuildSteps{id(),
                          {step("Call the model", TarvikBuildStep::Done{"4.2s"}),
                           step("Check the document", TarvikBuildStep::Failed{"Screen Add has no title"}),
                           step("Prepare the preview", TarvikBuildStep::Pending{})},
                          false,
                          "One check failed"},
        Block::BuildSteps{id(),
                          {step("Call the model", TarvikBuildStep::Done{"3.1s"}),
                           step("Check the document", TarvikBuildStep::Done{"0.1s"}),
                           step("Prepare the preview", TarvikBuildStep::Running{})},
                          true,
                          std::nullopt},
        Block::PreviewCard{id(), "iPhone 17 Pro", true},
        Block::AgentOutputActions{id()},
        Block::AgentText{id(), "Done. Tap a habit to mark it; **streaks** count whole days."},
        Block::AgentWorkPlan{
            id(), {"Add a reminders screen", "Store a time per habit", "Show the streak on Home"}, false},
        Block::AgentQuestions{id(),
                              {TarvikAgentQuestion{id(), "How often do reminders come?", {"Daily", "Weekly"}},
                               TarvikAgentQuestion{id(), "Which colour leads?", {"Green", "Blue", "Orange"}}},
                              {}},
        Block::AgentThought{id(), "Looking at how reminders fit the Home screen…", std::nullopt,
                            TarvikAgentActivitySynth::working("Looking at how reminders fit the Home screen…")},
        Block::Code{id(), "struct Habit {\n    let title: String\n    var streak = 0\n}"},
        Block::Error{id(), "The preview stopped: the Add screen names a collection that does not exist."},
        Block::ToolRunning{id(), TarvikTool::docs, false, std::nullopt},
        Block::ToolRunning{id(), TarvikTool::docs, true, "Habit guide"},
        Block::ToolArtifact{id(), TarvikToolArtifact{id(), TarvikTool::docs, "Habit guide",
                                                     TarvikToolArtifact::Markdown{"# Habit guide\n\nOne habit a day, "
                                                                                  "marked before bed."},
                                                     "habit-guide.md"}},
    };
}

// Leaves the input untouched and returns a changed copy. An id that is not in the list, or that
// belongs to another kind of block, gives back an equal list.
std::vector<TarvikDialogBlock> TarvikBlocksDemo::answered(const std::vector<TarvikDialogBlock>& blocks,
                                                          const tarvik::Uuid& block,
                                                          const TarvikAgentQuestion& question, std::int64_t option)
{
    std::vector<TarvikDialogBlock> next = blocks;
    // `get_if` yields null for other kinds of block, so the null test has to come before the id is
    // read. `try_emplace` does nothing when the question has an entry: picking option 1 and then
    // option 0 leaves 1, while another question in the same block can still be answered.
    for (TarvikDialogBlock& candidate : next)
        if (auto* questions = std::get_if<Block::AgentQuestions>(&candidate.value); questions && questions->id == block)
            questions->answered.try_emplace(question.id, option);
    return next;
}

// Follows the same copy-and-match steps as `answered`. Confirming a plan a second time gives an
// equal list, because the flag is set, not toggled.
std::vector<TarvikDialogBlock> TarvikBlocksDemo::confirmed(const std::vector<TarvikDialogBlock>& blocks,
                                                           const tarvik::Uuid& block)
{
    std::vector<TarvikDialogBlock> next = blocks;
    for (TarvikDialogBlock& candidate : next)
        if (auto* plan = std::get_if<Block::AgentWorkPlan>(&candidate.value); plan && plan->id == block)
            plan->confirmed = true;
    return next;
}

View TarvikBlocksDemo::make(Print print)
{
    auto owner = std::make_shared<blocks_demo::Owner>();
    // Set before the page is made, so no callback can run while `print` is still empty.
    owner->print = std::move(print);
    return View(blocks_demo::Page{std::move(owner)});
}
