/*
 * Runs the sheet that turns a short brief into a draft agent: body shows the ask step while there
 * is no draft and the review step once there is one. The ask step leads to compose, which has the
 * agent written on a worker; the closure handed back builds a definition through drafted and
 * stores it as the draft, and that is what switches the step. Skill imports follow the same
 * pattern. Both report through the flags and messages in State, and the worker part leaves those
 * bindings to the closure it returns.
 */
#include "TarvikMacApp/AgentBuilder/AgentBuilder.hpp"

#include "TarvikKit/Rules/DomainPacks.hpp"
#include "TarvikMacApp/Account/OrbSheetHeader.hpp"
#include "TarvikMacApp/AccountStore/OrbAuth.hpp"
#include "TarvikMacApp/AgentArt/AgentFace.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/SafeName.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/ModelCatalogue/Model.hpp"
#include "TarvikUI/DesignSystem/OrbAgents.hpp"
#include "TarvikUI/DesignSystem/ViewWork.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <array>

// The ask step's parts; the view names are used unqualified only in here.
namespace agentBuilderAsk {
using namespace tarvik::views;
using State = TarvikOrbAgentBuilder::State;

constexpr std::size_t shortestBrief = 9;
constexpr std::array<const char*, 3> examples{
    "Audits our onboarding emails for tone and clarity",
    "Watches competitors' changelogs and tells me what changed",
    "Turns meeting notes into a decision record",
};

// Long enough to draft from: nine characters once spaces and tabs are off both
// ends. Line breaks count here; writing trims them too, so a brief of line
// breaks alone drafts nothing.
bool isLongEnough(const std::string& brief)
{
    // The count is in graphemes, so an accented letter or an emoji counts once however many bytes
    // it takes. "Fix tests" has nine and passes; " Fix test " is trimmed to eight and does not.
    return tarvik::text::graphemeCount(tarvik::text::trimmingWhitespace(brief)) >= shortestBrief;
}

// Pressing a chip replaces the whole brief and starts nothing, so the person can still edit the
// text before drafting. The handler keeps the bare pointer, which is sound because the examples
// are string literals and live as long as the program; text built at run time would have to be
// captured as a std::string.
View exampleChip(const char* example, Binding<std::string> brief)
{
    return Button([brief, example] { brief.set(example); },
                  Text(example)
                      .font(Font::system(11.5))
                      .foregroundColor(Dad::inkSecondary)
                      .lineLimit(2)
                      .multilineTextAlignment(TextAlignment::leading)
                      .frame({.maxWidth = infinity, .alignment = Alignment::leading})
                      .padding(Edge::horizontal, 11)
                      .padding(Edge::vertical, 9)
                      .background(RoundedRectangle(10).fill(Dad::panelWarm)))
        .buttonStyle(PlainButtonStyle{});
}

// The order of the checks is the order of precedence: a running request hides an old problem, and
// a problem hides the hint. The hint itself depends on whether the brief is long enough yet.
View status(const State& state, bool longEnough)
{
    if (state.thinking.get())
        return HStack({ProgressView(), Text("Writing it…").font(Dad::Font::caption).foregroundColor(Dad::inkTertiary)});
    if (const std::optional<std::string> problem = state.problem.get())
        return Text(*problem)
            .font(Dad::Font::caption)
            .foregroundColor(Dad::inkSecondary)
            .lineLimit(2)
            .fixedSize(false, true);
    return Text(longEnough ? "Ambrel will draft it" : "A sentence or so")
        .font(Dad::Font::caption)
        .foregroundColor(Dad::inkTertiary);
}

// The button has to be disabled here for a short brief or a running request, because the action it
// is given goes straight to compose, which checks neither. The colours follow the length alone, so
// the button keeps its active look while it reads "Working…".
View draftButton(const State& state, bool longEnough, std::function<void()> compose)
{
    const bool thinking = state.thinking.get();
    return Button(std::move(compose), Text(thinking ? "Working…" : "Draft the agent")
                                          .font(Font::system(12, Font::Weight::semibold))
                                          .foregroundColor(longEnough ? Dad::onAction : Dad::inkTertiary)
                                          .padding(Edge::horizontal, 14)
                                          .frame({.height = 30})
                                          .background(Capsule().fill(longEnough ? Dad::action : Dad::fill)))
        .buttonStyle(PlainButtonStyle{})
        .disabled(!longEnough || thinking);
}

} // namespace agentBuilderAsk

tarvik::views::View TarvikOrbAgentBuilder::body(tarvik::views::ViewContext& context) const
{
    using namespace tarvik::views;
    // The starter in State is taken from the object kept under "work", so the writing request and
    // the skill import are both started through the same TarvikViewWork.
    const auto work = context.state<std::shared_ptr<TarvikViewWork>>("work", TarvikViewWork::make(context.poster()));
    const State state{
        .brief = context.state<std::string>("brief", ""),
        .draft = context.state<std::optional<TarvikAgentDefinition>>("draft", std::nullopt),
        .chosenSkills = context.state<std::set<std::string>>("chosenSkills", {}),
        .thinking = context.state<bool>("thinking", false),
        .problem = context.state<std::optional<std::string>>("problem", std::nullopt),
        .repoURL = context.state<std::string>("repoURL", ""),
        .importing = context.state<bool>("importing", false),
        .importNote = context.state<std::optional<std::string>>("importNote", std::nullopt),
        .start = TarvikViewWork::starter(work.get()),
    };
    const std::optional<TarvikAgentDefinition> draft = state.draft.get();
    // There is no separate step flag: the draft being set or not decides the step, so the two
    // cannot disagree. The brief has its own state, so clearing the draft returns to the ask step
    // with the text still in the field.
    View content = draft ? VStack({.alignment = HorizontalAlignment::leading, .spacing = 0}, {review(state, *draft)})
                         : VStack({.alignment = HorizontalAlignment::center, .spacing = 0}, {ask(state)});
    return VStack({.alignment = HorizontalAlignment::center, .spacing = 0}, {content})
        .frame({.width = 620, .height = 560})
        .background(Dad::canvas)
        .ignoresSafeArea();
}

tarvik::views::View TarvikOrbAgentBuilder::ask(const State& state) const
{
    using namespace tarvik::views;
    using namespace agentBuilderAsk;
    const bool longEnough = isLongEnough(state.brief.get());
    const auto composeNow = [self = *this, state] { self.compose(state); };
    // Return in the text field does not pass through the button, so its disabled state is no
    // protection here and the same two conditions are tested again. They are read when Return is
    // pressed, not taken from longEnough, which was worked out when the view was built.
    const auto submit = [self = *this, state] {
        if (isLongEnough(state.brief.get()) && !state.thinking.get())
            self.compose(state);
    };

    std::vector<View> chips;
    for (const char* example : examples)
        chips.push_back(exampleChip(example, state.brief));

    View composer = VStack({.alignment = HorizontalAlignment::leading, .spacing = 0},
                           {TextField("Somebody who audits our onboarding emails for tone "
                                      "and clarity…",
                                      state.brief, Axis::vertical)
                                .font(Dad::Font::body)
                                .lineLimit(2, 6)
                                .onSubmit(submit)
                                .padding(Edge::horizontal, 15)
                                .padding(Edge::vertical, 14),
                            HStack({.alignment = VerticalAlignment::center, .spacing = 8},
                                   {status(state, longEnough), Spacer(8), draftButton(state, longEnough, composeNow)})
                                .padding(Edge::horizontal, 11)
                                .padding(Edge::bottom, 11)})
                        .background(RoundedRectangle(18).fill(Dad::canvas).shadow(Color::black.opacity(0.07), 14, 0, 3))
                        .overlay(RoundedRectangle(18).stroke(Dad::hairline, 1).allowsHitTesting(false))
                        .frame({.maxWidth = 460});

    return VStack({.alignment = HorizontalAlignment::center, .spacing = 0},
                  {HStack({Spacer(), TarvikOrbSheetHeader::closeButton(onClose)})
                       .padding(Edge::horizontal, 18)
                       .padding(Edge::top, 18),
                   Spacer(), View(TarvikAgentFace{.id = "orb", .size = 92, .teams = {}}).padding(Edge::bottom, 18),
                   Text("What kind of specialist do you need?")
                       .font(Font::system(21, Font::Weight::semibold))
                       .foregroundColor(Dad::ink)
                       .padding(Edge::bottom, 6),
                   Text("Describe the work in a sentence. Ambrel writes the "
                        "agent — a name, a face, what it may touch — and "
                        "shows it to you before it joins.")
                       .font(Dad::Font::rowSub)
                       .foregroundColor(Dad::inkTertiary)
                       .multilineTextAlignment(TextAlignment::center)
                       .frame({.maxWidth = 400})
                       .padding(Edge::bottom, 18),
                   HStack({.alignment = VerticalAlignment::center, .spacing = 8}, std::move(chips))
                       .frame({.maxWidth = 460})
                       .padding(Edge::bottom, 14),
                   composer, Spacer(), View(Color::clear).frame({.height = 40})});
}

void TarvikOrbAgentBuilder::compose(const State& state) const
{
    const std::string brief = tarvik::text::trimmingWhitespaceAndNewlines(state.brief.get());
    // This comes before any state is changed, so a blank brief leaves the sheet as it was instead
    // of showing it as busy.
    if (brief.empty())
        return;
    // Set before the work starts, so that the button and the Return handler refuse a second
    // request while this one runs. Clearing the problem keeps the message of an earlier failure
    // from coming back once thinking ends.
    state.thinking.set(true);
    state.problem.set(std::nullopt);
    // The model name is resolved here, before the worker starts, and travels as a plain string, so
    // the worker does not read the library. The sign-in object is passed by pointer and used on
    // the worker, so it must outlive the request.
    const std::string modelName = TarvikModel::resolvedName(model->library.get().settings.modelName);
    TarvikOrbAuth* auth = &model->auth;
    // The captures are copies because this method returns before the work is done. Copied bindings
    // still refer to the sheet's state, so a result set through them reaches the view.
    state.start([self = *this, state, brief, modelName, auth](std::stop_token stop) -> std::function<void()> {
        try {
            const std::optional<std::string> token = auth->accessToken(stop);
            const TarvikOrbBuilderReader::Written written = TarvikOrbBuilderReader::written(brief, token, modelName,
                                                                                            stop);
            // The answer becomes the draft and the busy flag is cleared in one closure on the main
            // thread. An exit added to this work must also clear thinking, or the ask step stays
            // locked.
            return [self, state, brief, written] {
                self.compose(state, brief, written);
                state.thinking.set(false);
            };
        } catch (const TarvikOrbBuilderReader::Refused& refused) {
            // The text is copied out because the exception is gone by the time the closure runs.
            // No draft is set, so the sheet stays on the ask step with the brief intact and status
            // shows the message.
            return [state, message = refused.message] {
                state.problem.set(message);
                state.thinking.set(false);
            };
        }
    });
}

void TarvikOrbAgentBuilder::compose(const State& state, std::string_view brief,
                                    const TarvikOrbBuilderReader::Written& written) const
{
    TarvikAgentDefinition definition = drafted(brief, written);
    // The chosen skills are replaced, not added to, so nothing from an earlier draft carries over;
    // as a set they are also sorted and free of duplicates. This must come before the next line,
    // which moves the definition and its skills away.
    state.chosenSkills.set({definition.skills.begin(), definition.skills.end()});
    state.draft.set(std::move(definition));
}

TarvikAgentDefinition TarvikOrbAgentBuilder::drafted(std::string_view brief,
                                                     const TarvikOrbBuilderReader::Written& written)
{
    // A name such as "Tone Auditor" becomes "tone-auditor" and then "custom.tone-auditor" before
    // it goes through safeNameComponent. Only spaces are replaced here; other characters are left
    // to that call. The display name in the definition keeps its original spelling.
    std::string slug = tarvik::text::lowercased(written.name);
    std::ranges::replace(slug, ' ', '-');
    // The id names the agent's files and resources, so nothing the model wrote
    // may step out of them.
    const std::string id = tarvik::safeNameComponent("custom." + slug);
    // The limit on what the agent may touch comes from the rule pack of its domain, not from
    // anything the model wrote about permissions.
    const TarvikCapabilityGrant ceiling = TarvikDomainPacks::pack(written.domain).ceiling;
    // The values are given by position, so a field added to or moved within TarvikAgentDefinition
    // means going through this list again. The capabilities are worked out from the person's own
    // brief and the domain.
    TarvikAgentDefinition definition{id,
                                     1,
                                     TarvikAgentOrigin::user,
                                     written.domain,
                                     written.name,
                                     written.role,
                                     written.summary,
                                     written.mission,
                                     TarvikOrbBuilderReader::capabilities(brief, written.domain),
                                     written.skills,
                                     written.skillNotes,
                                     {},
                                     ceiling,
                                     TarvikAutonomy::suggest,
                                     std::nullopt,
                                     0,
                                     2};
    // The review step tells the person that a custom agent gets no more than its kind of work
    // allows, and this narrowing stands behind that sentence. Code that widens the grant belongs
    // above this line.
    definition.grant = definition.grant.narrowed(ceiling);
    return definition;
}

void TarvikOrbAgentBuilder::importSkills(const State& state, std::string_view link) const
{
    // The result holds either a repository to read or a note saying why the link will not do. With
    // a note the method ends before importing is set, so there is no flag to clear.
    const std::variant<tarvik::skillImport::Repository, std::string> named = tarvik::skillImport::repository(link);
    if (const std::string* note = std::get_if<std::string>(&named)) {
        state.importNote.set(*note);
        return;
    }
    state.importing.set(true);
    // The repository and the interface address are copied into the work, since the variant and
    // possibly this builder are gone when it runs.
    state.start([state, repository = std::get<tarvik::skillImport::Repository>(named),
                 api = gitHubAPI](std::stop_token stop) -> std::function<void()> {
        // The connection is a temporary that lives until this statement ends, so its client may be
        // used during the read but must not be kept beyond it.
        const tarvik::skillImport::Outcome outcome = tarvik::skillImport::read(
            repository, api, *TarvikMacChatRun::Connection::standard().client, stop);
        return [state, outcome] {
            // The set is read again here, after the import, so skills removed while it ran stay
            // removed unless the repository names them too. With {a, b} chosen and {b, c} read,
            // the result is {a, b, c}.
            std::set<std::string> chosen = state.chosenSkills.get();
            chosen.insert(outcome.names.begin(), outcome.names.end());
            state.chosenSkills.set(std::move(chosen));
            state.importNote.set(outcome.note);
            state.importing.set(false);
        };
    });
}
