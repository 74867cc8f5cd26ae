/*
 * Shows one app's publishing sheet: its current version with a submit button, a rehearsal of the
 * review, and the latest customer reviews with a way to reply. The body collects the view's state
 * into a SheetState of bindings, and the section functions read those bindings to draw and call
 * its methods on a tap. Each method does its requests as background work and returns a function
 * that writes the results to the bindings, which the sections then show. Versions load when the
 * sheet appears and reviews follow them. Errors from loads, submission and rehearsal share one
 * message line.
 */
#include "TarvikUI/Publishing/AppSheet.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/Supabase/HostedRequest.hpp"
#include "TarvikUI/Connectors/ConnectorSheetParts.hpp"
#include "TarvikUI/DesignSystem/ChipButtonStyle.hpp"
#include "TarvikUI/DesignSystem/Glass.hpp"
#include "TarvikUI/DesignSystem/Haptics.hpp"
#include "TarvikUI/DesignSystem/Sheet.hpp"
#include "TarvikUI/DesignSystem/StatusGlyph.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/DesignSystem/ViewWork.hpp"
#include "TarvikUI/Publishing/ASCClient.hpp"
#include "TarvikUI/Publishing/ASCError.hpp"
#include "TarvikUI/Publishing/ReviewRehearsal.hpp"
#include "TarvikUI/Publishing/ReviewReplySheet.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

namespace ascAppSheetViews {

using namespace tarvik::views;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

// Bundles the bindings with the two ways of starting work. Closures capture it by value, because
// the body builds it as a local and the copy has to last until a tap or an answer arrives. Copies
// share the same underlying state through the bindings, so a set made through one copy is seen
// through the others.
struct SheetState {
    TarvikASCApp app;
    TarvikPageFetch::Fetcher pageFetcher;
    Binding<std::vector<TarvikASCVersion>> versions;
    Binding<std::optional<std::vector<TarvikAppReviewFinding>>> findings;
    Binding<std::string> verdict;
    Binding<bool> rehearsing;
    Binding<bool> submitting;
    Binding<std::vector<TarvikASCReview>> reviews;
    Binding<std::optional<std::string>> message;
    Binding<std::optional<TarvikASCReview>> replying;
    // Loads, which end with the sheet.
    std::function<void(TarvikViewWork::Work)> start;
    // A submission and a rehearsal, which finish even when the sheet is closed first.
    std::function<void(TarvikViewWork::Work)> finish;

    // A failed load says why in the message line, so that a refused key or no network is not taken
    // for an app without versions or reviews.
    template <class Record, class Read>
    void load(Binding<std::vector<Record>> list, Read read, std::function<void()> then = nullptr) const
    {
        // Capturing message by name gives the closure its own copy; a plain [=] would capture this
        // instead, and the SheetState may be gone when the work runs. The work itself touches no
        // binding: it returns the function that does.
        start([=, message = message](std::stop_token stop) -> std::function<void()> {
            try {
                // The client is made inside the try, so a TarvikASCError thrown while making it is
                // shown like one from the request.
                auto found = read(TarvikASCClient::fromStored(), stop);
                return [=] {
                    list.set(found);
                    if (then)
                        then();
                };
            } catch (const TarvikASCError& error) {
                // A failure empties the list, so entries of an earlier load do not stay on screen.
                // The follow-up runs here as on success, which the callers need: one starts the
                // next load with it and another releases the submit button.
                return [=, text = error.errorDescription()] {
                    list.set({});
                    message.set(text);
                    if (then)
                        then();
                };
            }
        });
    }
    void loadVersions(std::function<void()> then = nullptr) const
    {
        load(
            versions,
            [id = app.id](const TarvikASCClient& client, std::stop_token stop) { return client.versions(id, stop); },
            std::move(then));
    }
    // Asks for 25 reviews, of which reviewsSection draws at most 10. It has no follow-up, and a
    // failure shows in the message line under the version.
    void loadReviews() const
    {
        load(reviews, [id = app.id](const TarvikASCClient& client, std::stop_token stop) {
            return client.reviews(id, 25, stop);
        });
    }

    // Sends the version for review, then reloads the versions so that the sheet shows the new
    // state. The request runs through finish and so outlasts the sheet, while the reload runs
    // through start and ends with it.
    void submit(const TarvikASCVersion& version) const
    {
        // Set before the work starts, so that the button is disabled while the request runs and a
        // second tap cannot submit again.
        submitting.set(true);
        const SheetState state = *this;
        finish([state, version](std::stop_token stop) -> std::function<void()> {
            try {
                TarvikASCClient::fromStored().submitForReview(state.app.id, version.id, version.platform, stop);
                return [state] {
                    state.message.set(TarvikL10n::s("appstore.submitted"));
                    // The flag is cleared only once the reload has ended, well or badly. Clearing
                    // it sooner would enable the button while the old version record still says
                    // "PREPARE_FOR_SUBMISSION".
                    state.loadVersions([state] { state.submitting.set(false); });
                };
            } catch (const TarvikASCError& error) {
                // Nothing is reloaded after a failure; the list stays as it was and the button
                // becomes usable for another try.
                return [state, text = error.errorDescription()] {
                    state.message.set(text);
                    state.submitting.set(false);
                };
            }
        });
    }

    // Gathers facts about the app in the background, then judges them and stores findings and
    // verdict together. After a failure the findings of an earlier rehearsal stay in place and
    // only the message changes.
    void rehearse() const
    {
        rehearsing.set(true);
        const SheetState state = *this;
        finish([state](std::stop_token stop) -> std::function<void()> {
            try {
                const TarvikReviewGatherer gatherer{TarvikASCClient::fromStored(), state.pageFetcher};
                const auto facts = gatherer.facts(state.app.id, state.app.name, stop);
                return [state, facts] {
                    // The verdict is worked out from this same list, so the two belong together
                    // and have to be set together; rehearsalSection draws both whenever findings
                    // holds a value.
                    const auto found = TarvikReviewRehearsal::run(facts);
                    state.findings.set(found);
                    state.verdict.set(TarvikReviewRehearsal::verdict(found));
                    state.rehearsing.set(false);
                };
            } catch (const TarvikASCError& error) {
                return [state, text = error.errorDescription()] {
                    state.message.set(text);
                    state.rehearsing.set(false);
                };
            }
        });
    }
};

View sectionLabel(ViewContext& context, const std::string& key)
{
    return Text(TarvikL10n::s(key))
        .font(Typography::sectionLabel())
        .foregroundColor(tarvik::themed(context, Colors::textSecondary()));
}

// Draws the first version of the answer as the current one and ignores the rest. The empty text
// also shows before the first load has finished and after a failed one, since the list is empty
// then too.
View versionSection(ViewContext& context, const SheetState& state)
{
    std::vector<View> children{sectionLabel(context, "appstore.section.version")};
    const auto& versions = state.versions.get();
    if (versions.empty()) {
        children.push_back(Text(TarvikL10n::s("appstore.noversion"))
                               .font(Typography::body())
                               .foregroundColor(tarvik::themed(context, Colors::textSecondary())));
    } else {
        const TarvikASCVersion& current = versions.front();
        children.push_back(HStack({.alignment = VerticalAlignment::center, .spacing = 8},
                                  {Text(current.versionString).font(Typography::rowTitle()),
                                   Text(TarvikASCAppSheet::stateWords(current.state))
                                       .font(Typography::rowQualifier())
                                       .foregroundColor(tarvik::themed(context, Colors::textSecondary()))}));
        // Submission is offered in this one state only; in any other the section shows just the
        // version and its state in words.
        if (current.state == "PREPARE_FOR_SUBMISSION") {
            const bool submitting = state.submitting.get();
            // The closure copies current, although it is a reference here, so the tap submits the
            // version that was drawn even if the list has been replaced since.
            children.push_back(tarvik::connectorSheet::actionButton(context, TarvikL10n::s("appstore.submit"),
                                                                    submitting, 1, !submitting,
                                                                    [state, current] { state.submit(current); })
                                   .padding(EdgeInsets{.top = 8}));
        }
    }
    // Stands outside the branches above, so a failed load can say why even when there is no
    // version to show. Review loads and rehearsals write to this line too.
    if (const auto& message = state.message.get())
        children.push_back(Text(*message)
                               .font(Typography::caption())
                               .foregroundColor(tarvik::themed(context, Colors::textPrimary()))
                               .fixedSize(false, true));
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 8}, std::move(children));
}

// Draws one finding as a card: heading with glyph, guideline, letter and fix.
View findingCard(ViewContext& context, const TarvikAppReviewFinding& finding)
{
    // A rejection gets the error glyph and a risk the warning glyph; any other severity falls
    // through to the muted one.
    const TarvikStatusState glyph = finding.severity == TarvikAppReviewFinding::Severity::rejection
                                        ? TarvikStatusState::error
                                    : finding.severity == TarvikAppReviewFinding::Severity::risk
                                        ? TarvikStatusState::warning
                                        : TarvikStatusState::disabled;
    const Color primary = tarvik::themed(context, Colors::textPrimary());
    const Color secondary = tarvik::themed(context, Colors::textSecondary());
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 8},
                  {HStack({.alignment = VerticalAlignment::center, .spacing = 8},
                          {View(TarvikStatusGlyph{glyph, 19}), Text(finding.heading)
                                                                   .font(Typography::rowTitle())
                                                                   .foregroundColor(primary)
                                                                   .fixedSize(false, true)}),
                   Text(finding.guideline).font(Typography::caption()).foregroundColor(secondary),
                   Text(finding.letter).font(Typography::body()).foregroundColor(primary).fixedSize(false, true),
                   Text(finding.fix).font(Typography::body()).foregroundColor(secondary).fixedSize(false, true)})
        .frame({.maxWidth = infinity, .alignment = Alignment::leading})
        .padding(12)
        .background(RoundedRectangle(18).fill(tarvik::themed(context, Colors::fillOnSheet())))
        .id(finding.id);
}

View rehearsalSection(ViewContext& context, const SheetState& state)
{
    const bool rehearsing = state.rehearsing.get();
    // Both branches are wrapped in View because the conditional needs one common type, and a stack
    // and a text have different ones.
    const View label =
        rehearsing ? View(HStack({.alignment = VerticalAlignment::center, .spacing = 8},
                                 {ProgressView(), Text(TarvikL10n::s("rehearsal.running")).font(Typography::body())}))
                   : View(Text(TarvikL10n::s("rehearsal.run")).font(Typography::rowTitle()));
    std::vector<View> children{sectionLabel(context, "rehearsal.title"),
                               Text(TarvikL10n::s("rehearsal.subtitle"))
                                   .font(Typography::body())
                                   .foregroundColor(tarvik::themed(context, Colors::textSecondary()))
                                   .fixedSize(false, true),
                               Button([state] { state.rehearse(); },
                                      tarvikGlass(label.foregroundColor(tarvik::themed(context, Colors::textPrimary()))
                                                      .frame({.maxWidth = infinity})
                                                      .frame({.height = 52}),
                                                  TarvikGlassStyle::regularInteractive))
                                   .buttonStyle(TarvikChipButtonStyle{TarvikFeedback::commit})
                                   .disabled(rehearsing)};
    // An unset value means that no rehearsal has finished yet, so nothing is drawn. An empty list
    // means that one ran without findings, and then the verdict and the disclaimer still appear.
    if (const auto& findings = state.findings.get()) {
        children.push_back(Text(state.verdict.get())
                               .font(Typography::rowTitle())
                               .foregroundColor(tarvik::themed(context, Colors::textPrimary()))
                               .fixedSize(false, true)
                               .padding(EdgeInsets{.top = 8}));
        for (const auto& finding : *findings)
            children.push_back(findingCard(context, finding));
        children.push_back(Text(TarvikL10n::s("rehearsal.disclaimer"))
                               .font(Typography::caption())
                               .foregroundColor(tarvik::themed(context, Colors::textSecondary()))
                               .fixedSize(false, true));
    }
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 12}, std::move(children));
}

// Draws up to 10 reviews as buttons that open the reply sheet. As with the versions, the empty
// text also stands for a load that is still running or has failed.
View reviewsSection(ViewContext& context, const SheetState& state)
{
    std::vector<View> children{sectionLabel(context, "appstore.section.reviews")};
    const auto& reviews = state.reviews.get();
    if (reviews.empty())
        children.push_back(Text(TarvikL10n::s("appstore.reviews.none"))
                               .font(Typography::body())
                               .foregroundColor(tarvik::themed(context, Colors::textSecondary())));
    for (std::size_t index = 0; index < reviews.size() && index < 10; ++index) {
        const TarvikASCReview& review = reviews[index];
        std::vector<View> heading{Text(TarvikReviewReplySheet::stars(review.rating)).font(Typography::caption()),
                                  Text(review.title).font(Typography::rowTitle()).lineLimit(1), Spacer()};
        // The arrow marks a review that already has a response. It can still be tapped, as the
        // button does not depend on this flag.
        if (review.hasResponse)
            heading.push_back(SystemImage("arrowshape.turn.up.left.fill")
                                  .font(Font::system(11))
                                  .foregroundColor(tarvik::themed(context, Colors::textTertiary())));
        // The button needs only this binding, so it is copied out instead of capturing the whole
        // state. Setting it to the review is what makes the body present the reply sheet.
        const auto replying = state.replying;
        children.push_back(
            Button([replying, review] { replying.set(review); },
                   VStack({.alignment = HorizontalAlignment::leading, .spacing = 4},
                          {HStack({.alignment = VerticalAlignment::center, .spacing = 4}, std::move(heading)),
                           Text(review.body)
                               .font(Typography::body())
                               .foregroundColor(tarvik::themed(context, Colors::textSecondary()))
                               .lineLimit(3)
                               .multilineTextAlignment(TextAlignment::leading)})
                       .frame({.maxWidth = infinity, .alignment = Alignment::leading})
                       .padding(12)
                       .background(RoundedRectangle(18).fill(tarvik::themed(context, Colors::fillOnSheet()))))
                .buttonStyle(TarvikPlainButtonStyle{TarvikFeedback::press})
                .id(review.id));
    }
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 12}, std::move(children));
}

} // namespace ascAppSheetViews

// Turns a state name into words for display: underscores become spaces, the first letter of each
// word is upper case and the rest lower. "READY_FOR_SALE" gives "Ready For Sale". No table of
// states is used, so a name this code has never met still reads as words.
std::string TarvikASCAppSheet::stateWords(const std::string& state)
{
    using namespace ascAppSheetViews;
    std::string words;
    bool startOfWord = true;
    for (const char c : state) {
        const char shown = c == '_' ? ' ' : c;
        if (shown == ' ') {
            words += shown;
            startOfWord = true;
            continue;
        }
        // Upper and lower case differ in bit 0x20 for ASCII letters only. Without this test the
        // digit 1 (0x31) at the start of a word would become the control character 0x11.
        const bool letter = (shown >= 'a' && shown <= 'z') || (shown >= 'A' && shown <= 'Z');
        // Clearing the bit gives upper case and setting it gives lower case, whichever came in: R
        // (0x52) inside a word becomes r (0x72), and p (0x70) at its start becomes P (0x50).
        if (letter)
            words += startOfWord ? static_cast<char>(shown & ~0x20) : static_cast<char>(shown | 0x20);
        else
            words += shown;
        // A digit ends the start of a word as well, so "V2BETA" gives "V2beta".
        startOfWord = false;
    }
    return words;
}

tarvik::views::View TarvikASCAppSheet::body(tarvik::views::ViewContext& context) const
{
    using namespace ascAppSheetViews;
    // The work object is held in the view's state under its own name, like the values below. Both
    // starters are made from it.
    const auto work = context.state<std::shared_ptr<TarvikViewWork>>("work", TarvikViewWork::make(context.poster()));
    const SheetState state{
        .app = app,
        .pageFetcher = pageFetcher,
        .versions = context.state<std::vector<TarvikASCVersion>>("versions", {}),
        .findings = context.state<std::optional<std::vector<TarvikAppReviewFinding>>>("findings", std::nullopt),
        .verdict = context.state<std::string>("verdict", ""),
        .rehearsing = context.state<bool>("rehearsing", false),
        .submitting = context.state<bool>("submitting", false),
        .reviews = context.state<std::vector<TarvikASCReview>>("reviews", {}),
        .message = context.state<std::optional<std::string>>("message", std::nullopt),
        .replying = context.state<std::optional<TarvikASCReview>>("replying", std::nullopt),
        .start = TarvikViewWork::starter(work.get()),
        .finish = TarvikViewWork::lastingStarter(context, work.get()),
    };
    const View content = VStack({.alignment = HorizontalAlignment::leading, .spacing = 24},
                                {versionSection(context, state), rehearsalSection(context, state),
                                 reviewsSection(context, state)})
                             .padding(EdgeInsets{.top = 8, .leading = 20, .bottom = 32, .trailing = 20});
    // The reviews load is the follow-up of the versions load, so it starts after that one has
    // ended, even in failure. A successful load does not clear the message, so an error from the
    // versions stays readable; if the reviews fail too, their error replaces it.
    return View(TarvikSheet{app.name, TarvikSheetLeading::close, onDismiss, std::nullopt, EmptyView(), content})
        .onAppear([state] { state.loadVersions([state] { state.loadReviews(); }); })
        .sheet<TarvikASCReview>(
            state.replying, [](const TarvikASCReview& review) { return review.id; },
            [state](const TarvikASCReview& review) {
                return View(TarvikReviewReplySheet{review,
                                                   [state] {
                                                       // Emptying the binding closes the reply sheet. The
                                                       // reload after it fetches the reviews again, so that
                                                       // the mark for an answered review can appear.
                                                       state.replying.set(std::nullopt);
                                                       state.loadReviews();
                                                   }})
                    .presentationDetents({PresentationDetent::large()})
                    .presentationCornerRadius(TarvikTokens::Radii::sheet)
                    .presentationDragIndicator(Visibility::hidden);
            });
}
