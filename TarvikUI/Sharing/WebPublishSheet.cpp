/*
 * Draws the publish sheet and moves it from editing through checking and publishing to published
 * or failed. An edit normalises the name, raises a generation number and starts a timer; when the
 * timer fires for the latest edit it sets the check, on which a task asks whether the name is free
 * and posts the answer back. Pressing the button hands the name to the owner, whose answer picks
 * the closing phase. The state lives in bindings to the view's storage, so closures kept by
 * timers, tasks and the owner read live values.
 */
#include "TarvikUI/Sharing/WebPublishSheet.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/ChipButtonStyle.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/Sharing/ShareClient.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Navigation.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"
#include "TarvikViews/Toolbar.hpp"

using namespace tarvik::views;

namespace {

using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;
using Phase = TarvikWebPublishSheet::Phase;
using Availability = TarvikWebPublishSheet::Availability;

// The check that is due: the name it asks about, and the edit it belongs to.
struct PublishCheck {
    // Tells apart two edits that end in the same name: typing a, ab and a again gives the name
    // twice under different numbers.
    int generation = 0;
    std::string name;
    // The check is the value that body's task is tied to, so equality has to cover both the name
    // and the edit.
    friend bool operator==(const PublishCheck&, const PublishCheck&) = default;
};

// The sheet's state, bound to the view's storage.
struct PublishState {
    Binding<std::string> name;
    Binding<Phase> phase;
    // Empty means that no answer has come for the present name. That differs from
    // Availability::unknown, which is an answer.
    Binding<std::optional<Availability>> availability;
    // Rises by one with each edit, which makes timers and answers holding a lower number stale.
    Binding<int> generation;
    // Filled when the typing pause is over, and emptied by the next edit or by an accepted answer.
    Binding<std::optional<PublishCheck>> check;

    // A new name: any earlier check is dropped, and a usable name is asked about once typing pauses.
    void scheduleCheck(const std::string& candidate,
                       const std::function<void(double, std::function<void()>)>& later) const
    {
        // Cleared first, or a "taken" for the old name would count against the new one.
        availability.set(std::nullopt);
        // Raised even when the new name turns out unusable, so that a timer still running for the
        // previous name finds itself outdated.
        const int current = generation.get() + 1;
        generation.set(current);
        check.set(std::nullopt);
        // An unusable name is never asked about. Going back to editing also removes an earlier
        // failure or a check in progress, so the status line can show the problem.
        if (TarvikPublishName::problem(candidate)) {
            phase.set(Phase::editing());
            return;
        }
        // Holds the button back until the answer arrives, since canPublish() accepts only the
        // editing phase.
        phase.set({Phase::Kind::checking});
        // The timer fires after this call has returned, so it keeps its own copy of the bindings
        // and not a pointer to this object.
        const PublishState state = *this;
        later(TarvikWebPublishSheet::checkDelay, [state, current, candidate] {
            // Old timers are not cancelled but fire without effect. Typing a and, 0.1 s later, ab
            // starts two timers: at 0.4 s the first holds 1 while the generation is 2 and does
            // nothing, and at 0.5 s the second sets the check.
            if (state.generation.get() == current)
                state.check.set(PublishCheck{current, candidate});
        });
    }
};

View publishButton(const ViewContext& context, bool enabled, bool publishing, std::function<void()> action)
{
    std::vector<View> label;
    if (publishing)
        label.push_back(ProgressView().scaleEffect(0.7).tint(tarvik::themed(context, Colors::textInverse())));
    label.push_back(
        Text(TarvikL10n::s(publishing ? "publish.action.working" : "publish.action")).font(Typography::rowTitle()));
    // During publishing the button is disabled but keeps its filled look, so the progress view in
    // the inverse text colour stays readable.
    const bool filled = enabled || publishing;
    return Button(std::move(action),
                  HStack({.alignment = VerticalAlignment::center, .spacing = 8}, std::move(label))
                      .foregroundColor(tarvik::themed(context, filled ? Colors::textInverse() : Colors::textTertiary()))
                      .frame({.height = 44, .maxWidth = infinity})
                      .background(
                          Capsule().fill(tarvik::themed(context, filled ? Colors::inverse() : Colors::fillOnCanvas()))))
        .buttonStyle(TarvikChipButtonStyle{TarvikFeedback::press})
        .disabled(!enabled)
        .id("publish.action");
}

View publishedView(const ViewContext& context, const std::string& address,
                   const std::function<void(const std::string&)>& onCopy,
                   const std::function<void(const std::string&)>& onOpen)
{
    const View copy = Button([onCopy, address] { onCopy(address); },
                             Text(TarvikL10n::s("publish.done.copy"))
                                 .font(Typography::rowTitle())
                                 .foregroundColor(tarvik::themed(context, Colors::textPrimary()))
                                 .frame({.height = 44, .maxWidth = infinity})
                                 .overlay(Capsule().stroke(tarvik::themed(context, Colors::border()), 1)))
                          .buttonStyle(TarvikChipButtonStyle{TarvikFeedback::press})
                          .id("publish.done.copy");
    const View open = Button([onOpen, address] { onOpen(address); },
                             Text(TarvikL10n::s("publish.done.open"))
                                 .font(Typography::rowTitle())
                                 .foregroundColor(tarvik::themed(context, Colors::textInverse()))
                                 .frame({.height = 44, .maxWidth = infinity})
                                 .background(Capsule().fill(tarvik::themed(context, Colors::inverse()))))
                          .buttonStyle(TarvikChipButtonStyle{TarvikFeedback::press})
                          .id("publish.done.open");
    return VStack(
        {.alignment = HorizontalAlignment::leading, .spacing = 16},
        {Text(TarvikL10n::s("publish.done.title"))
             .font(Typography::title())
             .foregroundColor(tarvik::themed(context, Colors::textPrimary())),
         Text(address)
             .font(Typography::body().withWeight(Font::Weight::semibold))
             .foregroundColor(tarvik::themed(context, Colors::textPrimary()))
             .textSelection(TextSelectability::enabled)
             .padding(12)
             .frame({.maxWidth = infinity, .alignment = Alignment::leading})
             .background(
                 RoundedRectangle(TarvikTokens::Radii::field).fill(tarvik::themed(context, Colors::fillOnCanvas())))
             .id("publish.address"),
         // A page the backend serves only to this computer is not one anyone else can open.
         Text(TarvikL10n::s(TarvikShareClient::opensOnlyHere(address) ? "publish.done.body.thisComputer"
                                                                      : "publish.done.body"))
             .font(Typography::caption())
             .foregroundColor(tarvik::themed(context, Colors::textSecondary()))
             .fixedSize(false, true),
         HStack({.alignment = VerticalAlignment::center, .spacing = 8}, {copy, open})});
}

// The field for the name the page is served under, with the address's fixed end after it.
View publishNameRow(const ViewContext& context, const PublishState& state,
                    const std::function<void(double, std::function<void()>)>& later, const Binding<bool>& focused,
                    bool publishing)
{
    // Every edit is normalised at once, so the field never holds what would change.
    const Binding<std::string> field([state] { return state.name.get(); },
                                     [state, later](std::string typed) {
                                         // Only a new name is an edit: the field reports its text again
                                         // as it redraws, and a dropped character changes nothing.
                                         const std::string normalised = TarvikPublishName::normalise(typed);
                                         if (normalised == state.name.get())
                                             return;
                                         state.name.set(normalised);
                                         state.scheduleCheck(normalised, later);
                                     });
    return HStack({.alignment = VerticalAlignment::center, .spacing = 0},
                  {TextField(TarvikL10n::s("publish.name.placeholder"), field)
                       .font(Typography::body().withWeight(Font::Weight::semibold))
                       .foregroundColor(tarvik::themed(context, Colors::textPrimary()))
                       .focused(focused)
                       .disabled(publishing)
                       .id("publish.name"),
                   Text(TarvikPublishName::servedSuffix())
                       .font(Typography::body())
                       .foregroundColor(tarvik::themed(context, Colors::textSecondary()))
                       .lineLimit(1)
                       .fixedSize()})
        .padding(EdgeInsets{.leading = 12, .trailing = 12})
        .frame({.height = 44})
        .background(RoundedRectangle(TarvikTokens::Radii::field).fill(tarvik::themed(context, Colors::fillOnCanvas())));
}

} // namespace

bool TarvikWebPublishSheet::canPublish(const std::string& name, const std::optional<Availability>& availability,
                                       const Phase& phase)
{
    // An empty availability and an unknown one both pass, as only an explicit "taken" blocks. The
    // failed phase is refused as well, so after a failure the name has to be edited before the
    // button works again.
    return !TarvikPublishName::problem(name) && availability != Availability::taken &&
           phase.kind == Phase::Kind::editing;
}

std::optional<std::string> TarvikWebPublishSheet::statusLine(const std::string& name,
                                                             const std::optional<Availability>& availability,
                                                             const Phase& phase)
{
    // The failure comes first because the availability found before publishing is still stored;
    // tested later, "free" would hide the message.
    if (phase.kind == Phase::Kind::failed)
        return phase.payload;
    // Comes before the phase and the availability, since neither says anything useful about a name
    // that cannot be used.
    if (const auto problem = TarvikPublishName::problem(name))
        return TarvikPublishName::message(*problem);
    if (phase.kind == Phase::Kind::checking)
        return TarvikL10n::s("publish.checking");
    if (availability == Availability::taken)
        return TarvikL10n::s("publish.error.taken");
    // Whether the name is free is not known: the button stays, and the backend's answer decides.
    if (availability == Availability::unknown)
        return TarvikL10n::s("publish.error.unchecked");
    if (availability == Availability::free)
        return TarvikL10n::s("publish.available", {TarvikShareClient::shareURL(name)});
    // Left for a usable name without an answer, as on opening, before any edit has scheduled a
    // check.
    return std::nullopt;
}

View TarvikWebPublishSheet::body(ViewContext& context) const
{
    // The values follow the order of PublishState's members. The quoted strings are the keys under
    // which the view's storage keeps them, so each must stay unique within this view.
    const PublishState state{
        context.lazyState<std::string>("name", [this] { return TarvikPublishName::suggestion(documentName); }),
        context.state<Phase>("phase", Phase::editing()),
        context.state<std::optional<Availability>>("availability", std::nullopt),
        context.state<int>("generation", 0),
        context.state<std::optional<PublishCheck>>("check", std::nullopt),
    };
    // Starts as false and is set when the sheet appears, which moves the focus to the name field.
    const auto focused = context.state<bool>("focused", false);
    const auto later = context.scheduler();
    // These three are a snapshot for this drawing. The handlers below read the bindings again,
    // because the values may have moved on by the time they run.
    const Phase phase = state.phase.get();
    const std::string name = state.name.get();
    const std::optional<Availability> availability = state.availability.get();

    View content = EmptyView();
    // In this phase the payload is the published address, and the editor with its field and button
    // is gone, so the sheet offers no way back to editing.
    if (phase.kind == Phase::Kind::published) {
        content = publishedView(context, phase.payload, onCopy, onOpen);
    } else {
        const bool publishing = phase.kind == Phase::Kind::publishing;
        const View nameRow = publishNameRow(context, state, later, focused, publishing);
        std::vector<View> editor{Text(TarvikL10n::s("publish.body"))
                                     .font(Typography::caption())
                                     .foregroundColor(tarvik::themed(context, Colors::textSecondary()))
                                     .fixedSize(false, true),
                                 nameRow};
        if (const auto status = statusLine(name, availability, phase))
            editor.push_back(Text(*status)
                                 .font(Typography::caption())
                                 .foregroundColor(tarvik::themed(context, Colors::textSecondary()))
                                 .fixedSize(false, true)
                                 .frame({.maxWidth = infinity, .alignment = Alignment::leading})
                                 .id("publish.status"));
        const bool enabled = canPublish(name, availability, phase);
        // Copied so that the button's closure does not depend on this view value still existing.
        const auto owner = onPublish;
        editor.push_back(publishButton(context, enabled, publishing, [state, owner] {
            // Checked again on live values, as the button may have been drawn before the latest
            // change. A second press arriving before the next drawing finds the publishing phase
            // and stops here, so the name is handed over once.
            if (!canPublish(state.name.get(), state.availability.get(), state.phase.get()))
                return;
            // Set before the owner is called: an owner that answers at once would otherwise have
            // its published or failed phase overwritten by this one.
            state.phase.set({Phase::Kind::publishing});
            const std::string chosen = state.name.get();
            owner(chosen, [state](PublishResult result) {
                // The result holds either an address or a failure, so the std::get in the other
                // branch always finds its type.
                if (const auto* address = std::get_if<std::string>(&result))
                    state.phase.set({Phase::Kind::published, *address});
                else
                    state.phase.set({Phase::Kind::failed, std::get<TarvikPublishFailure>(result).message});
            });
        }));
        content = VStack({.alignment = HorizontalAlignment::leading, .spacing = 16}, std::move(editor));
    }

    const auto check = state.check.get();
    // Copied for the same reason as the owner above: the task runs on a worker and must not reach
    // through this.
    const auto ask = checkAvailability;
    const auto post = context.poster();
    const View root = VStack({.alignment = HorizontalAlignment::leading, .spacing = 16}, {content, Spacer()})
                          .padding(20)
                          .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading})
                          .background(tarvik::themed(context, Colors::canvas()))
                          .task(check,
                                [check, ask, post, state](std::stop_token stop) {
                                    // The task also runs while no check is due, on opening and
                                    // after each edit, and then has nothing to ask.
                                    if (!check)
                                        return;
                                    // Runs away from the main thread and may block, so it gets
                                    // only the name and the stop token and touches no binding.
                                    const Availability answer = ask(check->name, stop);
                                    // A stop means that the check has been replaced or the view
                                    // has gone, so the answer is not even posted.
                                    if (stop.stop_requested())
                                        return;
                                    // The bindings are read and changed in this posted step and
                                    // not on the worker. An edit can still slip in between the
                                    // test above and this step, which is why the generation is
                                    // compared once more.
                                    post([state, check = *check, answer] {
                                        // An answer for a name that has since changed is dropped.
                                        if (state.generation.get() != check.generation ||
                                            state.name.get() != check.name)
                                            return;
                                        // The answer is stored before the phase returns to
                                        // editing, which is what lets canPublish() and the status
                                        // line judge the name by it. An unknown answer ends the
                                        // check too, so the button does not stay locked when the
                                        // backend cannot be asked.
                                        state.availability.set(answer);
                                        state.phase.set(Phase::editing());
                                        // Emptying the check gives the task a new value, on which
                                        // it returns at once.
                                        state.check.set(std::nullopt);
                                    });
                                })
                          .onAppear([focused] { focused.set(true); });
    const auto close = onClose;
    return NavigationStack(
        root.navigationTitle(TarvikL10n::s("publish.title"))
            .toolbar({{ToolbarItemPlacement::cancellationAction,
                       Button(close, SystemImage("xmark").font(Font::system(14, Font::Weight::semibold)))
                           .accessibilityLabel(TarvikL10n::s("publish.close"))
                           .id("publish.close")}}));
}
