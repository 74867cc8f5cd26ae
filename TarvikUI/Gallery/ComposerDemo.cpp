/*
 * Runs a composer view against a pretend build and also lays out the composer's states side by
 * side. Sending only nudges the progress; that change sets the status line, and the status line's
 * appearance starts the timed steps of stepBuild. These raise the progress until it is full, then
 * clear the status and the text. The state matrix uses the same base composer with constant
 * bindings, so nothing runs there.
 */
#include "TarvikUI/Gallery/ComposerDemo.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Animation.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

using namespace tarvik::views;

namespace {

// What the fake build's steps may change. It lives in the demo's state, so a step that comes due
// after the demo is gone finds it expired and changes nothing.
struct FakeBuild {
    Binding<std::string> text;
    Binding<std::optional<std::string>> status;
    Binding<double> progress;
    // Moves on whenever the status line comes or goes, so that the steps of an earlier run stop.
    Binding<int> run;
    // Takes a delay and the work to do after it. It is kept here because the steps schedule one
    // another outside body, where there is no context.
    std::function<void(double, std::function<void()>)> schedule;
};

// A small title over a gallery item, in the caption style and the tertiary text colour.
struct CaptionLabel {
    std::string text;

    View body(ViewContext& context) const
    {
        return Text(text)
            .font(TarvikTokens::Typography::caption())
            .foregroundColor(tarvik::themed(context, TarvikTokens::Colors::textTertiary()));
    }
    friend bool operator==(const CaptionLabel&, const CaptionLabel&) = default;
};

void stepBuild(const std::weak_ptr<const FakeBuild>& weak, int run)
{
    const auto build = weak.lock();
    // The run number is compared on every step, so a stopped or restarted build ends its old chain
    // here.
    if (!build || build->run.get() != run)
        return;
    // Tested before the progress is raised, so the full bar stays visible for one more tick before
    // the composer is emptied.
    if (build->progress.get() >= 1) {
        build->status.set(std::nullopt);
        build->text.set("");
        return;
    }
    // The animation lasts as long as the gap between steps, so the bar moves evenly instead of in
    // jerks. The minimum stops the last step from going past 1.
    withAnimation(Animation::linear(ComposerDemoView::tick),
                  [&build] { build->progress.set(std::min(build->progress.get() + ComposerDemoView::step, 1.0)); });
    // Captures the weak pointer and not the locked one; otherwise a pending step would keep the
    // demo's state alive.
    build->schedule(ComposerDemoView::tick, [weak, run] { stepBuild(weak, run); });
}

} // namespace

TarvikComposerAttachment ComposerDemoView::sampleAttachment(std::string_view name)
{
    // Each call makes a new id, so two samples with the same name can still be told apart.
    return {tarvik::Uuid::random(), std::string(name), "photo", std::nullopt};
}

std::vector<TarvikComposerAttachment> ComposerDemoView::addAttachment(std::vector<TarvikComposerAttachment> pending)
{
    // The number of pending items picks the next name: with one pending, the second name is added.
    // Once there are as many items as names, the list comes back unchanged.
    if (pending.size() < attachmentNames.size())
        pending.push_back(sampleAttachment(attachmentNames[pending.size()]));
    return pending;
}

std::string ComposerDemoView::statusText(int filesDone, int filesInAll)
{
    return TarvikL10n::s("composer.status.compiling", {filesDone, filesInAll});
}

int ComposerDemoView::filesDone(double progress)
{
    // Rounded down, so a file counts only when it is complete: with ten files, 0.39 would give 3.
    // The minimum caps the count if the progress ever exceeds 1.
    return std::min(totalFiles, static_cast<int>(std::floor(progress * totalFiles)));
}

TarvikComposerView tarvikGalleryComposer(Binding<std::string> text,
                                         Binding<std::vector<TarvikComposerAttachment>> attachments)
{
    // Holds what the live demo and the matrix have in common. Status, progress and the callbacks
    // are left for the caller to set.
    return TarvikComposerView{.text = std::move(text),
                              .attachments = std::move(attachments),
                              .projectName = "Habit Tracker",
                              .platform = TarvikPlatform::ios,
                              .placeholderKey = "composer.input.placeholder",
                              .usage = TarvikComposerUsage::fine(),
                              .mode = Binding<TarvikMode>::constant(TarvikMode::build),
                              .hasProject = false};
}

View ComposerDemoView::body(ViewContext& context) const
{
    const auto text = context.state<std::string>("text", "");
    const auto attachments = context.state<std::vector<TarvikComposerAttachment>>("attachments", {});
    const auto status = context.state<std::optional<std::string>>("status", std::nullopt);
    const auto progress = context.state<double>("progress", 0);
    const auto run = context.state<int>("run", 0);
    // The handlers below take only weak pointers to this object, so that scheduled work does not
    // outlive the demo's state.
    const auto build = context.lazyState<std::shared_ptr<const FakeBuild>>("build", [&] {
        return std::make_shared<const FakeBuild>(FakeBuild{text, status, progress, run, context.scheduler()});
    });

    TarvikComposerView composer = tarvikGalleryComposer(text, attachments);
    composer.status = status.get();
    composer.progress = progress.get();
    // The sent text and skills are ignored; a progress above zero is all that is needed to set the
    // build going.
    composer.onSend = [progress](const std::string&, const std::vector<TarvikSkill>&) { progress.set(0.01); };
    // Removing the status is enough to stop: the second onChange below sees it go and moves the
    // run number on, which strands the pending step.
    composer.onStop = [status] { status.set(std::nullopt); };
    composer.onAddAttachment = [attachments] { attachments.set(addAttachment(attachments.get())); };

    // The second onChange watches only whether there is a status, not its words. The file count is
    // rewritten as the progress moves, and watching the text would start another run each time.
    return View(composer)
        .onChange(progress.get(),
                  [status](const double&, const double& now) {
                      if (now > 0)
                          status.set(statusText(filesDone(now), totalFiles));
                  })
        .onChange(status.get().has_value(),
                  [weak = std::weak_ptr<const FakeBuild>(build.get())](const bool&, const bool& building) {
                      const auto alive = weak.lock();
                      if (!alive)
                          return;
                      // The number goes up both when the status comes and when it goes. Sending
                      // makes it 1, stopping makes it 2, so a step still carrying 1 does nothing,
                      // and the next send starts run 3.
                      const int next = alive->run.get() + 1;
                      alive->run.set(next);
                      if (building)
                          alive->schedule(tick, [weak, next] { stepBuild(weak, next); });
                  });
}

View ComposerStateMatrix::matrixRow(std::string label, std::string text, double morph,
                                    std::vector<TarvikComposerAttachment> attachments,
                                    std::optional<std::string> status, std::optional<double> progress)
{
    // Constant bindings hold each row in its given state, whatever is done to the composer in it.
    TarvikComposerView composer = tarvikGalleryComposer(
        Binding<std::string>::constant(std::move(text)),
        Binding<std::vector<TarvikComposerAttachment>>::constant(std::move(attachments)));
    composer.status = std::move(status);
    composer.progress = progress;
    composer.debugMorph = morph;
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 2},
                  {View(CaptionLabel{std::move(label)}), View(composer)});
}

View ComposerStateMatrix::body() const
{
    // Rows A and E pass a morph of 0 and the others 1. In row E the file count and the progress
    // are both typed in by hand, not worked out from each other, so they have to be changed
    // together.
    return VStack({.spacing = 24},
                  {matrixRow("A · Rest", "", 0, {}, std::nullopt, std::nullopt),
                   matrixRow("B · Focus, empty", "", 1, {}, std::nullopt, std::nullopt),
                   matrixRow("C · Focus, with text", sampleText, 1, {}, std::nullopt, std::nullopt),
                   matrixRow("D · Attachments", "Make the streak screen look like this", 1,
                             {ComposerDemoView::sampleAttachment(ComposerDemoView::attachmentNames[0]),
                              ComposerDemoView::sampleAttachment(ComposerDemoView::attachmentNames[1])},
                             std::nullopt, std::nullopt),
                   matrixRow("E · Generating", sampleText, 0, {},
                             ComposerDemoView::statusText(47, ComposerDemoView::totalFiles), 0.39),
                   matrixRow("F · Long text, 8 lines then scroll", longText, 1, {}, std::nullopt, std::nullopt)});
}
