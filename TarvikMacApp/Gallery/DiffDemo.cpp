/*
 * Builds the page of diff snippets from an activity feed. A gallery chat hands each finished build
 * to noteBuild, which turns it into a feed and keeps it in one static slot; make asks feed for
 * that slot's content or, while the slot is empty, for a sample built on the spot. The page then
 * holds its own copy of the feed, so a build noted later shows only in a page made after it.
 */
#include "TarvikMacApp/Gallery/DiffDemo.hpp"

#include "TarvikServices/AppDocument/AppExample.hpp"
#include "TarvikServices/Builder/ActivitySynth.hpp"
#include "TarvikServices/Builder/MockBuilder.hpp"
#include "TarvikUI/Chat/DiffSnippetView.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <set>

using namespace tarvik::views;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

namespace {

// The single slot shared by noteBuild and feed. It starts empty, lives as long as the process and
// has no lock, which is why its users stay on the main thread.
std::optional<TarvikAgentActivity>& lastGalleryBuild()
{
    static std::optional<TarvikAgentActivity> feed;
    return feed;
}

TarvikAgentActivity sampleFeed()
{
    // The same habit tracker is the previous app for the build and the base for the feed, so both
    // speak of one earlier document.
    const TarvikAppDocument previous = TarvikAppExample::habitTracker();
    const MockBuilder builder(TarvikAppExample::habitTracker(), std::chrono::seconds(0));
    const TarvikAgentBuildResult result = builder.build("Add a streak to every habit", previous, {});
    return TarvikAgentActivitySynth::make(result.document, previous, result.narration, result.thought, std::nullopt);
}

struct DiffPage {
    TarvikAgentActivity feed;
    bool sample = false;

    View body(ViewContext& context) const
    {
        // Holds the ids of folded steps. It starts empty, so each snippet opens with its lines
        // showing.
        const auto folded = context.state<std::set<std::string>>("folded", {});
        std::vector<View> parts{
            Text(sample ? "Sample data: the sample builder revising the habit tracker, as no gallery chat has built "
                          "an app in this run."
                        : "The edits of the last app a gallery chat built in this run.")
                .font(Typography::caption())
                .foregroundColor(tarvik::themed(context, Colors::textSecondary()))};
        for (const auto& step : TarvikDiffDemo::edits(feed)) {
            const std::string id = step.id.string();
            const bool isFolded = folded.get().contains(id);
            // A folded snippet keeps its header and shows no lines.
            parts.push_back(View(TarvikDiffSnippetView{
                                     step.target ? step.target->fileLabel() : step.detail,
                                     step.added,
                                     step.removed,
                                     isFolded ? std::vector<TarvikDiffLine>{} : step.lines,
                                     isFolded ? std::function<void()>{}
                                              : [folded, id] {
                                                    // The set is read again at the press and written
                                                    // back whole, which keeps the steps folded before. A
                                                    // folded snippet gets an empty callback, so this
                                                    // runs only for an open one.
                                                    auto ids = folded.get();
                                                    ids.insert(id);
                                                    folded.set(std::move(ids));
                                                }})
                                .id(id));
        }
        // The caption is the first part, so a size of one means that the feed had no edit steps.
        if (parts.size() == 1)
            parts.push_back(Text("This build edited nothing.")
                                .font(Typography::body())
                                .foregroundColor(tarvik::themed(context, Colors::textSecondary())));
        return ScrollView(VStack({.alignment = HorizontalAlignment::leading, .spacing = 20}, std::move(parts))
                              .padding(20)
                              .frame({.maxWidth = infinity, .alignment = Alignment::leading}))
            .background(Rectangle().fill(tarvik::themed(context, Colors::canvas())));
    }
};

} // namespace

void TarvikDiffDemo::noteBuild(const TarvikAgentBuildResult& result, const std::optional<TarvikAppDocument>& previous)
{
    // Replaces the feed kept before, so only the newest build is remembered.
    lastGalleryBuild() = TarvikAgentActivitySynth::make(result.document, previous, result.narration, result.thought,
                                                        std::nullopt);
}

std::pair<TarvikAgentActivity, bool> TarvikDiffDemo::feed()
{
    if (const auto& last = lastGalleryBuild())
        return {*last, false};
    return {sampleFeed(), true};
}

std::vector<TarvikAgentActivityStep> TarvikDiffDemo::edits(const TarvikAgentActivity& feed)
{
    std::vector<TarvikAgentActivityStep> edits;
    // Creating a file counts as an edit here; steps with other verbs are left out.
    for (const auto& step : feed.steps)
        if (step.verb == TarvikAgentActivityVerb::edit || step.verb == TarvikAgentActivityVerb::create)
            edits.push_back(step);
    return edits;
}

View TarvikDiffDemo::make()
{
    auto [shown, sample] = feed();
    // The feed is moved into the page, and the flag beside it picks the caption.
    return View(DiffPage{std::move(shown), sample});
}
