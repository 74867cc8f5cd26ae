/*
 * Builds the store section of an agent's page and runs the actions behind it. store() chooses
 * between three layouts, depending on whether the agent is listed and whether it has a definition
 * of its own, and puts reviewBox() into the listed one. The button closures hold copies of the
 * page and of the state handles, and call back into publish(), copyLink() and post(). Those three
 * report only through state fields such as shareProblem and reviewProblem, which store() and
 * reviewBox() read when they draw.
 */
#include "TarvikMacApp/AgentPage/OrbAgentPage.hpp"
#include "TarvikMacApp/Agents/OrbCopy.hpp"
#include "TarvikMacApp/Agents/OrbShare.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Pasteboard.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;

namespace {

// Shared by publish() and copyLink(), so both refuse a missing definition in the same words.
constexpr const char* agentPageNoDefinition = "This agent has no definition to share.";

View agentPageDot()
{
    return Text("·").foregroundColor(Dad::inkTertiary);
}

// store() passes this to ForEach as the row builder, so it must work from the review alone,
// without the page or its state.
View agentPageReviewRow(const TarvikListing::TarvikReview_& review)
{
    // A file written elsewhere may hold any count; the row still draws, with no star for none.
    std::string stars;
    // The count is capped at five: 7 draws five stars, 3 draws three, and 0 or a negative number
    // ends the loop before its first pass.
    for (std::int64_t star = 0; star < std::min<std::int64_t>(review.stars, 5); ++star)
        stars += "★";
    std::vector<View> rows{HStack(
        {.alignment = VerticalAlignment::center, .spacing = 6},
        {Text(stars).font(Font::system(11)).foregroundColor(Dad::ink),
         Text(review.account).font(Dad::Font::caption).foregroundColor(Dad::inkTertiary),
         Text("held " + std::to_string(review.heldForDays) + "d · " + std::to_string(review.completedRuns) + " jobs")
             .font(Dad::Font::caption)
             .foregroundColor(Dad::inkTertiary)})};
    // A review of stars alone gets no second row, so the stack adds no spacing under an empty
    // text.
    if (!review.text.empty())
        rows.push_back(
            Text(review.text).font(Dad::Font::rowSub).foregroundColor(Dad::inkSecondary).fixedSize(false, true));
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 3}, std::move(rows)).padding(Edge::top, 4);
}

} // namespace

// The label brings its own height, outline and colour, and the plain style keeps the usual button
// look from being drawn around it.
View TarvikOrbAgentPage::smallButton(const std::string& title, std::function<void()> action)
{
    return Button(std::move(action), Text(title)
                                         .font(Font::system(11.5, Font::Weight::semibold))
                                         .foregroundColor(Dad::inkSecondary)
                                         .padding(Edge::horizontal, 12)
                                         .frame({.height = 26})
                                         .background(Capsule().stroke(Dad::hairline, 1)))
        .buttonStyle(PlainButtonStyle{});
}

// The listing is tested first, so a listed agent gets the store row even when it has no
// definition. Only an unlisted agent is then split into one that comes with the application and
// one that can be shared. The save problem at the end is outside the three cases and can follow
// any of them.
View TarvikOrbAgentPage::store(const State& state) const
{
    TarvikOrbStore& shop = model->store();
    std::vector<View> rows{sectionLabel("In the public store")};
    // A copy for the button closures, which may run long after this page value is gone; they take
    // the string and the model pointer, not this.
    const std::string agent = id;
    if (const auto listed = shop.listing(id)) {
        std::vector<View> line{
            Text(TarvikStore::rating(*listed).described()).font(Dad::Font::rowSub).foregroundColor(Dad::inkSecondary),
            agentPageDot(),
            Text(TarvikOrbStore::describeInstalls(listed->installs))
                .font(Dad::Font::rowSub)
                .foregroundColor(Dad::inkTertiary),
            agentPageDot(),
            Text("by " + listed->publisher).font(Dad::Font::rowSub).foregroundColor(Dad::inkTertiary),
            Spacer(8)};
        // The mark takes the place of the Install button, so an agent already installed offers no
        // second install here.
        if (shop.installedAt().contains(id))
            line.push_back(
                Text("Installed").font(Font::system(11, Font::Weight::semibold)).foregroundColor(Dad::hired));
        else
            line.push_back(smallButton("Install", [central = model, agent] { central->store().install(agent); }));
        // Decided apart from the installed test above: a publisher sees Withdraw beside either the
        // mark or the Install button.
        if (listed->publisher == shop.account())
            line.push_back(smallButton("Withdraw", [central = model, agent] { central->store().withdraw(agent); }));
        rows.push_back(HStack({.alignment = VerticalAlignment::center, .spacing = 10}, std::move(line)));
        // Only the size of the result is used. The reviews themselves are not filtered out: the
        // ForEach below still receives the full listed->reviews.
        if (const auto clustered = TarvikStore::suspicious(*listed, 60).size(); clustered > 0)
            rows.push_back(Text(std::to_string(clustered) +
                                " review(s) arrived in a cluster and are shown but not counted towards the score.")
                               .font(Dad::Font::caption)
                               .foregroundColor(Dad::inkTertiary)
                               .fixedSize(false, true));
        rows.push_back(reviewBox(state, *listed));
        // Rows are keyed by the review's id, so two reviews with the same account or the same text
        // remain separate rows.
        rows.push_back(ForEach(
            listed->reviews, [](const TarvikListing::TarvikReview_& review) { return review.id.string(); },
            agentPageReviewRow));
    } else if (!TarvikOrbCopy::definition(id)) {
        // An agent that comes with the application has no definition of its own to pass on.
        rows.push_back(Text("Comes with ViruviRedaro, so everybody has it already.")
                           .font(Dad::Font::rowSub)
                           .foregroundColor(Dad::inkTertiary)
                           .fixedSize(false, true));
    } else {
        // The closures below capture this copy by value. Capturing this would leave them pointing
        // at a page that may no longer exist when a button is pressed.
        const TarvikOrbAgentPage page = *this;
        // The published and copied flags change only the button titles; both buttons stay
        // pressable afterwards.
        rows.push_back(HStack({.alignment = VerticalAlignment::center, .spacing = 10},
                              {Text("Not shared. Anybody you give it to gets it at its most cautious settings.")
                                   .font(Dad::Font::rowSub)
                                   .foregroundColor(Dad::inkTertiary)
                                   .fixedSize(false, true),
                               Spacer(8),
                               smallButton(state.published.get() ? "Published" : "Share publicly",
                                           [page, state] { page.publish(state); }),
                               smallButton(state.copied.get() ? "Link copied" : "Copy private link",
                                           [page, state] { page.copyLink(state); })}));
        // Both buttons write to this one field, so the row shows whichever refusal came last.
        if (const auto problem = state.shareProblem.get())
            rows.push_back(
                Text(*problem).font(Dad::Font::caption).foregroundColor(Dad::inkTertiary).padding(Edge::top, 6));
    }
    // A write of the store that failed is said once, here, until a later write works.
    if (const auto& problem = shop.saveProblem())
        rows.push_back(Text(*problem).font(Dad::Font::caption).foregroundColor(Dad::badge).fixedSize(false, true));
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 10}, std::move(rows));
}

// The definition is looked up at the moment of the press, so what goes out is its present form and
// not the one the page was drawn with. Without a definition the published flag stays as it was.
void TarvikOrbAgentPage::publish(const State& state) const
{
    const auto definition = TarvikOrbCopy::definition(id);
    if (!definition) {
        state.shareProblem.set(agentPageNoDefinition);
        return;
    }
    model->store().publish(*definition, TarvikOrbCopy::builtIn(id));
    state.published.set(true);
}

// Each step can refuse with a message of its own, and both refusals return before the pasteboard
// is touched, so whatever the user had copied survives a failure.
void TarvikOrbAgentPage::copyLink(const State& state) const
{
    const auto definition = TarvikOrbCopy::definition(id);
    if (!definition) {
        state.shareProblem.set(agentPageNoDefinition);
        return;
    }
    const auto link = TarvikOrbShare::link(*definition, TarvikOrbShare::site);
    if (!link) {
        state.shareProblem.set("This agent could not be written into a link.");
        return;
    }
    Pasteboard::setString(*link);
    state.copied.set(true);
}

View TarvikOrbAgentPage::reviewBox(const State& state, const TarvikListing&) const
{
    // Asked again on each draw, so the choice between the locked box and the form follows the
    // store's present answer.
    const auto verdict = model->store().eligibility(id);
    using Kind = TarvikReviewEligibility::Kind;
    View box = EmptyView();
    // Two kinds reach the form: allowed and alreadyReviewed. Every other kind, including one added
    // later, gets the locked box with the verdict's own sentence.
    if (verdict.kind != Kind::allowed && verdict.kind != Kind::alreadyReviewed) {
        std::vector<View> stars;
        // These stars are bare images and not buttons, so the locked box takes no score.
        for (int star = 0; star < 5; ++star)
            stars.push_back(SystemImage("star").font(Font::system(13)).foregroundColor(Dad::inkTertiary.opacity(0.4)));
        stars.push_back(Spacer(10));
        stars.push_back(SystemImage("lock").font(Font::system(10)).foregroundColor(Dad::inkTertiary));
        std::vector<View> rows{
            HStack({.alignment = VerticalAlignment::center, .spacing = 4}, std::move(stars)),
            Text(verdict.sentence()).font(Dad::Font::rowSub).foregroundColor(Dad::inkTertiary).fixedSize(false, true)};
        // The line explains a wait, so it is left out for yourOwn, where the verdict's sentence
        // stands alone.
        if (verdict.kind != Kind::yourOwn)
            rows.push_back(Text("The wait is the point: a score anybody could leave in the first minute is a score "
                                "anybody could buy.")
                               .font(Dad::Font::caption)
                               .foregroundColor(Dad::inkTertiary.opacity(0.8))
                               .fixedSize(false, true));
        box = VStack({.alignment = HorizontalAlignment::leading, .spacing = 7}, std::move(rows));
    } else {
        const TarvikOrbAgentPage page = *this;
        std::vector<View> top;
        // Counts from 1 because the value is the score itself; 0 is kept for "nothing chosen",
        // which post() refuses.
        for (std::int64_t value = 1; value <= 5; ++value) {
            // With 3 chosen, stars 1 to 3 are filled and 4 and 5 are hollow; with 0 none is
            // filled.
            const bool filled = state.stars.get() >= value;
            // Copies the handle and not the number, so a press in the closure writes to the shared
            // state.
            const auto chosen = state.stars;
            top.push_back(Button([chosen, value] { chosen.set(value); },
                                 SystemImage(filled ? "star.fill" : "star")
                                     .font(Font::system(13))
                                     .foregroundColor(filled ? Dad::ink : Dad::inkTertiary))
                              .buttonStyle(PlainButtonStyle{})
                              .accessibilityLabel(std::to_string(value) + (value == 1 ? " star" : " stars")));
        }
        top.push_back(Spacer(10));
        top.push_back(smallButton("Post", [page, state] { page.post(state); }));
        std::vector<View> rows{HStack({.alignment = VerticalAlignment::center, .spacing = 4}, std::move(top)),
                               TextField("What was it actually like to work with?", state.reviewDraft, Axis::vertical)
                                   .lineLimit(1, 3)
                                   .font(Dad::Font::rowSub)
                                   .onSubmit([page, state] {
                                       // Return in an untouched form does nothing. With text but
                                       // no stars it goes on to post(), which then asks for a
                                       // score; the Post button calls post() in either case.
                                       if (state.stars.get() < 1 && state.reviewDraft.get().empty())
                                           return;
                                       page.post(state);
                                   })};
        if (const auto problem = state.reviewProblem.get())
            rows.push_back(Text(*problem).font(Dad::Font::caption).foregroundColor(Dad::inkTertiary));
        box = VStack({.alignment = HorizontalAlignment::leading, .spacing = 8}, std::move(rows));
    }
    // Both branches end here, so the locked box and the form share the same padding, width and
    // background.
    return box.padding(11)
        .frame({.maxWidth = infinity, .alignment = Alignment::leading})
        .background(RoundedRectangle(10).fill(Dad::panelWarm));
}

void TarvikOrbAgentPage::post(const State& state) const
{
    // A review without a chosen score would count as one star nobody meant to give.
    if (state.stars.get() < 1) {
        // Returns before the draft is cleared, so text already typed is still there once a star is
        // picked.
        state.reviewProblem.set("Choose a number of stars first.");
        return;
    }
    // Must come before the two resets below, because it reads the score and the draft from the
    // same state they empty.
    const auto verdict = model->store().review(id, state.stars.get(), state.reviewDraft.get());
    state.reviewDraft.set("");
    state.stars.set(0);
    // Success also removes an older message, such as the one asking for stars.
    if (verdict.kind == TarvikReviewEligibility::Kind::allowed)
        state.reviewProblem.set(std::nullopt);
    else
        state.reviewProblem.set(verdict.sentence());
}
