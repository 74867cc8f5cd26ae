/*
 * Shows the written agent for approval and puts it among the person's agents. The review method
 * ties the parts to the sheet's state: skill chips and imports change the chosen set, "Start over"
 * clears the draft, and "Add to my agents" leads to add. The definition itself stays as drafted
 * until add copies it, puts in the chosen skills, finds a free id, and then saves, hires and
 * closes in that order. The permission marks display the grant and offer no way to change it.
 */
#include "TarvikMacApp/AgentBuilder/AgentBuilder.hpp"

#include "TarvikMacApp/Account/OrbSheetHeader.hpp"
#include "TarvikMacApp/AgentArt/AgentFace.hpp"
#include "TarvikMacApp/Agents/OrbCopy.hpp"
#include "TarvikMacApp/Agents/OrbCustomAgents.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikMacApp/OrbTheme/OrbFlow.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikUI/DesignSystem/OrbAgents.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <algorithm>

// The review step's parts; the view names are used unqualified only in here.
namespace agentBuilderReview {
using namespace tarvik::views;
using State = TarvikOrbAgentBuilder::State;

// The face is drawn from the agent's id, while the tag takes its colours from the look: the role
// colour for the text and the body colour at 16 percent behind it.
View identityRow(const TarvikAgentDefinition& definition, const TarvikOrbAgentLook& look)
{
    View domainTag = Text(std::string(title(definition.domain)))
                         .font(Font::system(10))
                         .foregroundColor(look.role)
                         .padding(Edge::horizontal, 7)
                         .padding(Edge::vertical, 2.5)
                         .background(Capsule().fill(look.body.opacity(0.16)));
    return HStack(
        {.alignment = VerticalAlignment::center, .spacing = 14},
        {View(TarvikAgentFace{.id = definition.id, .size = 62, .teams = {}}).frame({.width = 62, .height = 62}),
         VStack({.alignment = HorizontalAlignment::leading, .spacing = 3},
                {Text(definition.name).font(Font::system(17, Font::Weight::semibold)).foregroundColor(Dad::ink),
                 Text(definition.role).font(Dad::Font::rowSub).foregroundColor(Dad::inkTertiary), domainTag}),
         Spacer()});
}

View skillChip(const std::string& skill, Binding<std::set<std::string>> chosenSkills)
{
    const auto remove = [chosenSkills, skill] {
        // The set is read when the button is pressed, not when the chip is built, so chips removed
        // in the meantime are not brought back. The change is made on a copy and stored with set,
        // because editing the copy alone would not reach the sheet's state.
        std::set<std::string> chosen = chosenSkills.get();
        chosen.erase(skill);
        chosenSkills.set(std::move(chosen));
    };
    // The button shows nothing but an icon, so the accessibility label carries the skill's name;
    // without it the remove buttons would sound alike.
    return HStack(
               {.alignment = VerticalAlignment::center, .spacing = 5},
               {Text(skill).font(Font::system(11)).foregroundColor(Dad::inkSecondary),
                Button(remove,
                       SystemImage("xmark").font(Font::system(7, Font::Weight::bold)).foregroundColor(Dad::inkTertiary))
                    .buttonStyle(PlainButtonStyle{})
                    .accessibilityLabel("Remove " + skill)})
        .padding(Edge::horizontal, 9)
        .padding(Edge::vertical, 5)
        .background(Capsule().fill(Dad::fill));
}

// The same action serves Return in the field and the button, which is why it is copied into the
// first and not moved. The outline drawn over the field ignores clicks so that they reach the text
// beneath.
View importRow(const State& state, std::function<void()> startImport)
{
    const bool importing = state.importing.get();
    return HStack({.alignment = VerticalAlignment::center, .spacing = 8},
                  {TextField("github.com/owner/repo", state.repoURL)
                       .font(Dad::Font::rowSub)
                       .onSubmit(startImport)
                       .padding(Edge::horizontal, 11)
                       .frame({.height = 30})
                       .background(Capsule().fill(Dad::panelWarm))
                       .overlay(Capsule().stroke(Dad::hairline, 1).allowsHitTesting(false)),
                   Button(startImport, Text(importing ? "Reading…" : "Import")
                                           .font(Font::system(11.5, Font::Weight::semibold))
                                           .foregroundColor(Dad::inkSecondary)
                                           .padding(Edge::horizontal, 12)
                                           .frame({.height = 30})
                                           .overlay(Capsule().stroke(Dad::hairline, 1)))
                       .buttonStyle(PlainButtonStyle{})
                       .disabled(importing || state.repoURL.get().empty())});
}

View skillsSection(const State& state, std::function<void()> startImport)
{
    std::vector<View> chips;
    // The set yields the skills in sorted order without repeats, so the skill itself can serve as
    // the chip's identity. A position would not do: removing one chip would give the chips after
    // it a different identity.
    for (const std::string& skill : state.chosenSkills.get())
        chips.push_back(skillChip(skill, state.chosenSkills).id(skill));
    std::vector<View> parts{TarvikOrbFlow(6)(std::move(chips)), importRow(state, std::move(startImport))};
    // The same line carries the note on a link that was turned down and the note a finished import
    // leaves, so it goes last, beneath the field it answers.
    if (const std::optional<std::string> note = state.importNote.get())
        parts.push_back(Text(*note).font(Dad::Font::caption).foregroundColor(Dad::inkTertiary));
    return TarvikOrbAgentBuilder::labelled("Skills",
                                           VStack({.alignment = HorizontalAlignment::leading, .spacing = 10}, parts));
}

// The marks come straight from the narrowed grant of the draft. They have no action, so a new
// permission in the grant needs its own row here before the person can see it.
View permissions(const TarvikCapabilityGrant& grant)
{
    return TarvikOrbAgentBuilder::labelled(
        "What it may touch", VStack({.alignment = HorizontalAlignment::leading, .spacing = 6},
                                    {TarvikOrbAgentBuilder::permission("Read your project", grant.readFiles),
                                     TarvikOrbAgentBuilder::permission("Change files", grant.writeFiles),
                                     TarvikOrbAgentBuilder::permission("Run commands", grant.runCommands),
                                     TarvikOrbAgentBuilder::permission("Reach the internet", grant.network)}));
}

// The sentence is true because drafted narrows the grant to the ceiling of this same domain. If
// that rule changes, this text must change with it.
View footnote(TarvikDomain domain)
{
    return Text("These come from the " + tarvik::text::lowercased(title(domain)) + " rules. " +
                "A custom agent never gets more than its kind of work allows.")
        .font(Font::system(11))
        .foregroundColor(Dad::inkTertiary)
        .fixedSize(false, true);
}

// The hairline is laid over the top edge instead of being stacked above the buttons, so it adds
// nothing to the footer's height.
View footer(std::function<void()> startOver, std::function<void()> add)
{
    return HStack({.alignment = VerticalAlignment::center, .spacing = 10},
                  {Button(std::move(startOver),
                          Text("Start over").font(Dad::Font::rowSub).foregroundColor(Dad::inkSecondary))
                       .buttonStyle(PlainButtonStyle{}),
                   Spacer(),
                   Button(std::move(add), Text("Add to my agents")
                                              .font(Dad::Font::rowSub)
                                              .foregroundColor(Dad::onAction)
                                              .padding(Edge::horizontal, 16)
                                              .frame({.height = 30})
                                              .background(Capsule().fill(Dad::action)))
                       .buttonStyle(PlainButtonStyle{})})
        .padding(Edge::horizontal, 22)
        .padding(Edge::vertical, 14)
        .background(View(Dad::panelWarm).ignoresSafeArea())
        .overlay(Rectangle().fill(Dad::hairline).frame({.height = 1}), Alignment::top);
}

} // namespace agentBuilderReview

tarvik::views::View TarvikOrbAgentBuilder::review(const State& state, const TarvikAgentDefinition& definition) const
{
    using namespace tarvik::views;
    using namespace agentBuilderReview;
    // The colours are derived from the id and the domain's raw name, so the agent needs no saved
    // look to be drawn before it is added.
    const TarvikOrbAgentLook look = TarvikOrbAgents::derived(definition.id, tarvik::rawName(definition.domain));
    // The link is read from the binding when the import is started, so the handler gets what the
    // field holds then and not what it held when this view was built.
    const auto startImport = [self = *this, state] { self.importSkills(state, state.repoURL.get()); };
    // Clearing the draft is enough to go back, since body picks the step by it. The chosen skills
    // may stay as they are, because the next written draft replaces them.
    const auto startOver = [draft = state.draft] { draft.set(std::nullopt); };
    // The definition is captured by value: the parameter refers to a local in body that is gone
    // long before the button is pressed.
    const auto addNow = [self = *this, state, definition] { self.add(state, definition); };

    View sections = VStack({.alignment = HorizontalAlignment::leading, .spacing = 20},
                           {identityRow(definition, look), field("What it is for", definition.mission),
                            skillsSection(state, startImport), permissions(definition.grant),
                            footnote(definition.domain)})
                        .padding(Edge::horizontal, 22)
                        .padding(Edge::bottom, 20);
    // The sections sit in the scroll view while the heading and the footer stay outside it, so a
    // long mission or many skills cannot push the two buttons out of the fixed-height sheet.
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 0},
                  {HStack({.alignment = VerticalAlignment::center},
                          {Text("Ambrel wrote this").font(Dad::Font::title).foregroundColor(Dad::ink), Spacer(),
                           TarvikOrbSheetHeader::closeButton(onClose)})
                       .padding(Edge::horizontal, 22)
                       .padding(Edge::top, 24)
                       .padding(Edge::bottom, 4),
                   Text("Ambrel drew the face and chose what it may touch. Change anything "
                        "before it joins your team.")
                       .font(Dad::Font::rowSub)
                       .foregroundColor(Dad::inkTertiary)
                       .padding(Edge::horizontal, 22)
                       .padding(Edge::bottom, 18),
                   ScrollView({.axis = Axis::vertical, .showsIndicators = true}, sections), footer(startOver, addNow)});
}

void TarvikOrbAgentBuilder::add(const State& state, const TarvikAgentDefinition& definition) const
{
    TarvikAgentDefinition agent = definition;
    const std::set<std::string> chosen = state.chosenSkills.get();
    // The set replaces the drafted list, so removed skills go, imported ones come in, and the
    // order becomes sorted: a draft of {tone, audit} with "style" imported is saved as audit,
    // style, tone. If the person removed every chip, the agent is saved with no skills.
    agent.skills.assign(chosen.begin(), chosen.end());
    // Two agents written with the same name are both kept: the later one gets a
    // free id.
    TarvikOrbCustomAgentStore& store = model->customAgentStore;
    // An id is taken if a saved custom agent has it or the extra entries of TarvikOrbCopy contain
    // it. The search compares iterators from separate calls to definitions(), so that method has
    // to return a reference to one container; returning a copy would make the comparison invalid.
    agent.id = freeID(agent.id, [&store](std::string_view id) {
        return std::ranges::find(store.definitions(), id, &TarvikAgentDefinition::id) != store.definitions().end() ||
               TarvikOrbCopy::extra().contains(id);
    });
    // The free id must be settled before saving, and the agent is saved before it is hired, so the
    // store already holds it when hire is given the id. Closing comes last because the sheet's
    // state goes with it.
    store.save(agent);
    model->hire(agent.id);
    onClose();
}

std::string TarvikOrbAgentBuilder::freeID(const std::string& id, const std::function<bool(std::string_view)>& isTaken)
{
    if (!isTaken(id))
        return id;
    // Numbering starts at 2 because the plain id counts as the first, and the number is put on the
    // original id each time, so suffixes do not pile up. With "custom.scout" and "custom.scout-2"
    // taken the result is "custom.scout-3". The loop has no other way out, so isTaken must be
    // false for some candidate.
    for (int suffix = 2;; ++suffix) {
        std::string candidate = id + "-" + std::to_string(suffix);
        if (!isTaken(candidate))
            return candidate;
    }
}

tarvik::views::View TarvikOrbAgentBuilder::labelled(const std::string& title, tarvik::views::View content)
{
    using namespace tarvik::views;
    // Upper-casing happens here, so callers pass titles in ordinary spelling and the sections look
    // alike.
    return VStack(
        {.alignment = HorizontalAlignment::leading, .spacing = 8},
        {Text(tarvik::text::uppercased(title)).font(Dad::Font::section).tracking(0.8).foregroundColor(Dad::inkTertiary),
         std::move(content)});
}

tarvik::views::View TarvikOrbAgentBuilder::field(const std::string& title, const std::string& value)
{
    using namespace tarvik::views;
    // The text may grow downwards but not sideways, so a long value wraps in full instead of being
    // cut, and the frame keeps it at the leading edge across the whole width.
    return labelled(title, Text(value)
                               .font(Dad::Font::body)
                               .foregroundColor(Dad::inkSecondary)
                               .fixedSize(false, true)
                               .frame({.maxWidth = infinity, .alignment = Alignment::leading}));
}

tarvik::views::View TarvikOrbAgentBuilder::permission(const std::string& title, bool on)
{
    using namespace tarvik::views;
    // The state shows in the symbol as well as in the colour, so it can be read without telling
    // the colours apart. The fixed 12-point width keeps the titles in line although the two
    // symbols differ in width.
    return HStack({.spacing = 7},
                  {SystemImage(on ? "checkmark" : "minus")
                       .font(Font::system(9, Font::Weight::bold))
                       .foregroundColor(on ? Dad::hired : Dad::inkTertiary)
                       .frame({.width = 12}),
                   Text(title).font(Dad::Font::rowSub).foregroundColor(on ? Dad::inkSecondary : Dad::inkTertiary)});
}
