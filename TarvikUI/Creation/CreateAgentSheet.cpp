/*
 * Draws the sheet in which a person writes an agent, looks over the draft and takes it on to the
 * permissions. The model's draft decides the page: without one the form shows, and its continue
 * button calls build; with one the review shows, and its back button calls edit. The form's fields
 * bind straight to the model's tracked values, so the role card, the handle problem and the button
 * follow the typing. The drafted configuration leaves through onPermissions, unless the scan
 * blocked it.
 */
#include "TarvikUI/Creation/CreateAgentSheet.hpp"

#include "TarvikKit/Team/AgentRoleReader.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/AgentCharacters/AgentPlanet.hpp"
#include "TarvikUI/AgentCharacters/AgentSheetParts.hpp"
#include "TarvikUI/Creation/CreateAgentModel.hpp"
#include "TarvikUI/Creation/HandleProblemText.hpp"
#include "TarvikUI/DesignSystem/Glass.hpp"
#include "TarvikUI/DesignSystem/Sheet.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/DesignSystem/TypingBox.hpp"
#include "TarvikViews/Animation.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <algorithm>

using namespace tarvik::views;
using tarvik::themed;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

namespace {

// Keeps the evidence line on the role card short, since the card allows it two lines.
constexpr std::size_t createAgentEvidenceShown = 4;

// The helpers below make their text here, so the named colour is resolved for the current context
// in one place.
View createAgentText(const ViewContext& context, std::string text, const tarvik::views::Font& font,
                     const tarvik::NamedColor& color)
{
    return Text(std::move(text)).font(font).foregroundColor(themed(context, color));
}

// A titled field on the sheet colour, outlined.
View createAgentField(const ViewContext& context, const std::string& title, View content)
{
    // The padding comes before the fill and the outline, so both enclose the content with 12
    // around it. They share the radius of 18 and have to change together, or the outline would
    // leave the edge of the fill.
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 8},
                  {createAgentText(context, title, Typography::sectionLabel(), Colors::textSecondary()),
                   content.padding(12)
                       .background(RoundedRectangle(18).fill(themed(context, Colors::sheet())))
                       .overlay(RoundedRectangle(18).stroke(themed(context, Colors::border()), 0.5))});
}

// A full-width glass capsule with a label.
View createAgentGlassButton(const ViewContext& context, const std::string& title, const tarvik::NamedColor& color,
                            std::function<void()> action)
{
    // The content shape is set after the frame, inside the button, so that it spans the full width
    // and the height of 52 and not just the words.
    return tarvikGlass(Button(std::move(action), createAgentText(context, title, Typography::rowTitle(), color)
                                                     .frame({.height = 52, .maxWidth = infinity})
                                                     .contentShape(Capsule()))
                           .buttonStyle(PlainButtonStyle{}),
                       TarvikGlassStyle::regularInteractive, Capsule());
}

// The role the text reads as, with the character of the agent in that role.
View createAgentSpecialty(const ViewContext& context, const TarvikCreateAgentModel& model)
{
    // The text is read here for its evidence, and model.look() below reads the same text again for
    // the role, so the line and the character agree.
    const TarvikRoleReading reading = TarvikAgentRoleReader::read(model.written.get());
    // Stays in place when the reader gives no evidence; a role is still shown above it.
    std::string line = TarvikL10n::s("agent.create.reading.none");
    if (!reading.evidence.empty()) {
        // std::min keeps the end iterator inside the list: two pieces of evidence give two, six
        // give the first four.
        const std::vector<std::string> shown(reading.evidence.begin(),
                                             reading.evidence.begin() +
                                                 std::min(reading.evidence.size(), createAgentEvidenceShown));
        line = TarvikL10n::s("agent.create.reading.from", {tarvik::text::joined(shown, ", ")});
    }
    const TarvikAgentLook look = model.look();
    // The animation is keyed on the role alone, so typing that changes the evidence but not the
    // role does not set it off.
    return HStack(
               {.alignment = VerticalAlignment::center, .spacing = 12},
               {View(TarvikAgentPlanet{.look = look, .size = 44, .working = false, .bobbing = false})
                    .frame({.width = 52, .height = 52}),
                VStack({.alignment = HorizontalAlignment::leading, .spacing = 2},
                       {createAgentText(context, look.localizedRole(), Typography::rowTitle(), Colors::textPrimary()),
                        createAgentText(context, line, Typography::caption(), Colors::textSecondary()).lineLimit(2)}),
                Spacer()})
        .padding(12)
        .frame({.maxWidth = infinity, .alignment = Alignment::leading})
        .background(RoundedRectangle(18).fill(themed(context, Colors::sheet())))
        .overlay(RoundedRectangle(18).stroke(themed(context, Colors::border()), 0.5))
        .animation(Animation::defaultAnimation(), reading.role);
}

View createAgentForm(const ViewContext& context, const std::shared_ptr<TarvikCreateAgentModel>& model,
                     Binding<bool> writing)
{
    // The name and the responsibility are the two values bound to fields here. As long as the
    // model's handle is empty, the problem below therefore concerns the handle suggested from the
    // name.
    std::vector<View> name{createAgentField(context, TarvikL10n::s("agent.create.name"),
                                            TextField("", Binding<std::string>(model->name))
                                                .font(Typography::body())
                                                .foregroundColor(themed(context, Colors::textPrimary())))};
    // A made agent must not answer to a handle someone else has, so the reason shows under the name;
    // it comes after the field, which keeps its place (and its focus) when the line appears.
    if (const auto problem = model->handleProblem())
        name.push_back(createAgentText(context, tarvikHandleProblemText(*problem), Typography::caption(),
                                       Colors::textSecondary()));
    // A spacing of 6, against 16 between the parts of the form, keeps the reason visibly with the
    // name it is about.
    std::vector<View> parts{VStack({.alignment = HorizontalAlignment::leading, .spacing = 6}, std::move(name))};
    parts.push_back(createAgentSpecialty(context, *model));
    // One writing binding goes to both the field and the box around it, so the two share a single
    // focus state. With separate states, a press on the empty part of the box could not bring the
    // field into focus.
    parts.push_back(
        VStack({.alignment = HorizontalAlignment::leading, .spacing = 8},
               {createAgentText(context, TarvikL10n::s("agent.create.responsibility"), Typography::sectionLabel(),
                                Colors::textSecondary()),
                // All of the box is the place to write, as it looks, not only its first line.
                tarvikTypingBox(TextField("", Binding<std::string>(model->written), Axis::vertical)
                                    .font(Typography::body())
                                    .foregroundColor(themed(context, Colors::textPrimary()))
                                    .focused(writing)
                                    .frame({.minHeight = 120, .alignment = Alignment::topLeading})
                                    .padding(8)
                                    .background(RoundedRectangle(18).fill(themed(context, Colors::fillOnSheet()))),
                                RoundedRectangle(18), writing)
                    .id("responsibility"),
                createAgentText(context, TarvikL10n::s("agent.create.responsibility.detail"), Typography::caption(),
                                Colors::textTertiary())
                    .fixedSize(false, true)}));
    // Asked once, so that the label's colour and the disabled state agree within one pass. build
    // checks the condition again before it drafts.
    const bool canContinue = model->canContinue();
    // The action holds its own shared pointer, so the model lives at least as long as the button's
    // action.
    parts.push_back(createAgentGlassButton(context, TarvikL10n::s("agent.create.continue"),
                                           canContinue ? Colors::textPrimary() : Colors::textTertiary(),
                                           [model] { model->build(); })
                        .disabled(!canContinue));
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 16}, std::move(parts));
}

// A titled list of the non-empty items; nothing at all when none is left.
View createAgentBlock(const ViewContext& context, const std::string& title, const std::vector<std::string>& items)
{
    // The filter runs before the title is added, so a list of nothing but empty strings leaves no
    // heading on its own.
    std::vector<std::string> kept;
    std::ranges::copy_if(items, std::back_inserter(kept), [](const std::string& item) { return !item.empty(); });
    if (kept.empty())
        return EmptyView();
    std::vector<View> lines{TarvikAgentSheetParts::sectionTitle(context, title)};
    // A fixed vertical size lets a long item wrap over as many lines as it needs instead of being
    // cut short.
    for (const auto& item : kept)
        lines.push_back(createAgentText(context, item, Typography::rowSubtitle(), Colors::textPrimary())
                            .fixedSize(false, true)
                            .id(item));
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 4}, std::move(lines));
}

// What the scan found, issue by issue with the words it found them in.
View createAgentFindings(const ViewContext& context, const std::string& title, const TarvikSafetyReport& report)
{
    // Serves two verdicts, blocked and review, which pass different titles for the same kind of
    // report.
    std::vector<View> lines{createAgentText(context, title, Typography::rowTitle(), Colors::textPrimary())};
    for (std::size_t index = 0; index < report.findings.size(); ++index) {
        const TarvikSafetyFinding& finding = report.findings[index];
        // The issue's raw name completes the localisation key, so a new issue also needs a string
        // under "agent.safety.". The index is the id because two findings may share both issue and
        // quote.
        lines.push_back(
            VStack(
                {.alignment = HorizontalAlignment::leading, .spacing = 2},
                {createAgentText(context, TarvikL10n::s("agent.safety." + std::string(tarvik::rawName(finding.issue))),
                                 Typography::rowSubtitle(), Colors::textPrimary()),
                 createAgentText(context, finding.quote, Typography::code(), Colors::textSecondary())
                     .fixedSize(false, true)})
                .padding(Edge::vertical, 4)
                .id(static_cast<long long>(index)));
    }
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 8}, std::move(lines))
        .padding(16)
        .frame({.maxWidth = infinity, .alignment = Alignment::leading})
        .background(RoundedRectangle(18).fill(themed(context, Colors::fillOnSheet())));
}

// The verdict decides how much is shown. A blocked draft shows its findings and the way back; one
// marked for review shows its findings above the brief; any other shows the brief alone.
View createAgentReview(const ViewContext& context, const std::shared_ptr<TarvikCreateAgentModel>& model,
                       const TarvikPromptBuilder::Draft& draft,
                       const std::function<void(const TarvikAgentConfig&)>& onPermissions)
{
    // Both refer into the model's draft, which edit clears, so they serve only while this page is
    // being built. What a button needs later is copied into its action.
    const auto& identity = draft.config.identity;
    const auto& brief = draft.config.brief;
    const TarvikSafetyVerdict verdict = draft.safety.verdict();
    // The role's raw name completes the key here, so each role needs a string under "agent.role.".
    std::vector<View> parts{VStack(
        {.alignment = HorizontalAlignment::leading, .spacing = 2},
        {createAgentText(context, identity.name, Typography::title(), Colors::textPrimary()),
         createAgentText(context,
                         TarvikAgentSheetParts::byline(
                             identity.name, TarvikL10n::s("agent.role." + std::string(tarvik::rawName(identity.role)))),
                         Typography::rowSubtitle(), Colors::textSecondary())})};
    if (verdict == TarvikSafetyVerdict::blocked) {
        parts.push_back(createAgentFindings(context, TarvikL10n::s("agent.create.blocked"), draft.safety));
    } else {
        // The person sees what the scan found before granting anything.
        if (verdict == TarvikSafetyVerdict::review)
            parts.push_back(createAgentFindings(context, TarvikL10n::s("agent.create.review"), draft.safety));
        // Passed as a list of one, so that an empty objective loses its title too, like the lists
        // that follow.
        parts.push_back(createAgentBlock(context, TarvikL10n::s("agent.create.objective"), {brief.objective}));
        parts.push_back(createAgentBlock(context, TarvikL10n::s("agent.create.behaviour"), brief.behaviours));
        parts.push_back(createAgentBlock(context, TarvikL10n::s("agent.create.limits"), brief.selfConstraints));
        parts.push_back(createAgentBlock(context, TarvikL10n::s("agent.create.criteria"), brief.successCriteria));
        parts.push_back(createAgentText(context, TarvikL10n::s("agent.create.verbatim"), Typography::caption(),
                                        Colors::textTertiary())
                            .fixedSize(false, true));
    }
    // Offered for every verdict, since a blocked draft can only be changed by going back to the
    // form. What was typed is still there, because edit clears the draft alone.
    std::vector<View> buttons{createAgentGlassButton(context, TarvikL10n::s("agent.create.back"), Colors::textPrimary(),
                                                     [model] { model->edit(); })};
    // Without this button a blocked configuration has no way from this page to onPermissions. The
    // action owns copies of the callback and the configuration, so it does not depend on the draft
    // still being there when pressed.
    if (verdict != TarvikSafetyVerdict::blocked)
        buttons.push_back(
            TarvikAgentSheetParts::primaryButton(context, TarvikL10n::s("agent.create.permissions"),
                                                 [onPermissions, config = draft.config] { onPermissions(config); }));
    parts.push_back(HStack({.alignment = VerticalAlignment::center, .spacing = 12}, std::move(buttons)));
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 16}, std::move(parts));
}

} // namespace

View TarvikCreateAgentSheet::body(ViewContext& context) const
{
    // Reading the draft here ties the sheet to the model: build and edit change it, and the page
    // follows.
    const auto& draft = model->draft();
    // Only the page that is needed gets built. The writing state is asked for on the form's side
    // alone and starts as false, so the form does not open with the responsibility field in focus.
    return View(TarvikSheet{
        .title = TarvikL10n::s("agent.create.title"),
        .leading = TarvikSheetLeading::close,
        .onLeading = onClose,
        .content = VStack({.alignment = HorizontalAlignment::leading, .spacing = 24},
                          {draft ? createAgentReview(context, model, *draft, onPermissions)
                                 : createAgentForm(context, model, context.state<bool>("writing", false))})
                       .padding(EdgeInsets{.leading = 16, .bottom = 32, .trailing = 16}),
    });
}
