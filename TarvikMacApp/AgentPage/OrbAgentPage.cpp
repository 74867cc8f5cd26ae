/*
 * Builds the sheet for one agent from the central model and from the texts TarvikOrbCopy gives for
 * its id. body() puts the scrolling content above the assign box and passes the result through
 * skillSheets(), which hangs two more sheets on it. State alone opens those: the add button sets
 * `showsSkillLibrary`, a chip puts a skill record into `reading`, and closing resets them. Adding
 * or removing a skill goes to the model's overlay store under the agent's id, and the skill
 * methods look there again whenever they are called.
 */
#include "TarvikMacApp/AgentPage/OrbAgentPage.hpp"

#include "TarvikMacApp/Agents/OrbShare.hpp"

#include "TarvikMacApp/AgentArt/AgentFace.hpp"
#include "TarvikMacApp/Agents/OrbCopy.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikMacApp/OrbTheme/OrbFlow.hpp"
#include "TarvikMacApp/Skills/OrbSkillDetail.hpp"
#include "TarvikMacApp/Skills/OrbSkillIntake.hpp"
#include "TarvikMacApp/Skills/OrbSkillLibrary.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <algorithm>
#include <set>

using namespace tarvik::views;

// The string is an entry's key and the second argument its starting value. State holds bindings
// rather than values, so the button closures that copy it still write to the page's own entries.
TarvikOrbAgentPage::State TarvikOrbAgentPage::State::of(ViewContext& context)
{
    return {
        .hovered = context.state<std::optional<std::string>>("hovered", std::nullopt),
        .stars = context.state<std::int64_t>("stars", 0),
        .reviewDraft = context.state<std::string>("reviewDraft", ""),
        .reviewProblem = context.state<std::optional<std::string>>("reviewProblem", std::nullopt),
        .draft = context.state<std::string>("draft", ""),
        .attached = context.state<std::vector<std::string>>("attached", {}),
        .copied = context.state<bool>("copied", false),
        .published = context.state<bool>("published", false),
        .shareProblem = context.state<std::optional<std::string>>("shareProblem", std::nullopt),
        .showsSkillLibrary = context.state<bool>("showsSkillLibrary", false),
        .reading = context.state<std::optional<TarvikSkill>>("reading", std::nullopt),
    };
}

// State is fetched once here and handed down, so the sections and the sheets work on the same
// bindings. The assign box stands beside the ScrollView rather than in it, which keeps it in view
// while the sections scroll.
View TarvikOrbAgentPage::body(ViewContext& context) const
{
    const State state = State::of(context);
    return skillSheets(
        VStack({.alignment = HorizontalAlignment::center, .spacing = 0}, {ScrollView(content(state)), assign(state)})
            // As tall as it likes up to 700 points, and no taller than the window leaves it, so that
            // its close button and its composer stay on screen in the smallest window.
            .frame({.width = 660, .idealHeight = 700, .maxHeight = 700})
            .background(View(Dad::canvas).ignoresSafeArea())
            .overlay(closeButton().padding(EdgeInsets{.top = 16, .trailing = 16}), Alignment::topTrailing),
        state);
}

View TarvikOrbAgentPage::content(const State& state) const
{
    // Fetched once for the whole skills section, which uses it to choose its layout and to find
    // the text under each chip.
    const auto notes = TarvikOrbCopy::skillNotes(id);
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 0},
                  {header(), skills(state, notes).padding(Edge::top, 22), work(state).padding(Edge::top, 22),
                   capability().padding(Edge::top, 22), store(state).padding(Edge::top, 22)})
        .padding(EdgeInsets{.top = 26, .leading = 30, .bottom = 24, .trailing = 30})
        .frame({.maxWidth = infinity, .alignment = Alignment::leading});
}

View TarvikOrbAgentPage::closeButton() const
{
    // The symbol carries no words, so the accessibility label is what names this button to a
    // screen reader.
    return Button(onClose, SystemImage("xmark")
                               .font(Font::system(11, Font::Weight::medium))
                               .foregroundColor(Dad::inkSecondary)
                               .frame({.width = 26, .height = 26})
                               .background(Circle().fill(Dad::fill)))
        .buttonStyle(PlainButtonStyle{})
        .accessibilityLabel("Close");
}

View TarvikOrbAgentPage::sectionLabel(const std::string& text)
{
    return Text(text).font(Dad::Font::section).tracking(0.8).foregroundColor(Dad::inkTertiary);
}

View TarvikOrbAgentPage::header() const
{
    // The title row is assembled piece by piece because the badge appears only for built-in
    // agents. The spacer comes after it, pushing the hire buttons to the far end whether or not
    // there is a badge.
    const std::string name = TarvikOrbCopy::name(id);
    std::vector<View> titleRow{Text(name).font(Font::system(24, Font::Weight::semibold)).foregroundColor(Dad::ink)};
    if (TarvikOrbCopy::builtIn(id))
        titleRow.push_back(
            HStack({.alignment = VerticalAlignment::center, .spacing = 4},
                   {SystemImage("checkmark.seal.fill").font(Font::system(11)).foregroundColor(Dad::hired),
                    Text("Created by ViruviRedaro")
                        .font(Font::system(10.5, Font::Weight::medium))
                        .foregroundColor(Dad::inkSecondary)})
                .padding(EdgeInsets{.top = 3, .leading = 7, .bottom = 3, .trailing = 7})
                .background(Capsule().fill(Dad::fill)));
    titleRow.push_back(Spacer(10));
    titleRow.push_back(hireButtons());
    std::vector<View> rows{
        View(TarvikAgentFace{.id = id, .size = 96, .teams = {}}),
        HStack({.alignment = VerticalAlignment::center, .spacing = 8}, std::move(titleRow)),
        Text("@" + TarvikOrbCopy::mentionWord(id)).font(Dad::Font::mono).foregroundColor(Dad::inkTertiary),
        Text(TarvikOrbCopy::detail(id))
            .font(Font::system(13.5))
            .foregroundColor(Dad::inkSecondary)
            .lineSpacing(3)
            .fixedSize(false, true)
            .padding(Edge::top, 2)};
    // The extra line appears only when this agent's id is among the definitions in the model's
    // `shared` list. It is added last, below the description.
    if (std::ranges::any_of(model->shared.get(),
                            [&](const TarvikAgentDefinition& received) { return received.id == id; }))
        rows.push_back(Text(TarvikOrbShare::forThisRun).font(Dad::Font::rowSub).foregroundColor(Dad::inkTertiary));
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 10}, std::move(rows));
}

// Has three results: nothing for the agent "orb", a "Hire" button for an id absent from the hired
// list, and otherwise a "Hired" mark with a "Let go" button. The choice is read from the library's
// settings at each build, so a press changes the model and not anything held by the page.
View TarvikOrbAgentPage::hireButtons() const
{
    // This id can be neither hired nor let go from the page, so it is sorted out before the hired
    // list is consulted.
    if (id == "orb")
        return EmptyView();
    const auto pill = [](const std::string& title, double inset, std::function<void()> action) {
        return Button(std::move(action), Text(title)
                                             .font(Font::system(12, Font::Weight::semibold))
                                             .foregroundColor(Dad::onAction)
                                             .padding(Edge::horizontal, inset)
                                             .frame({.height = 30})
                                             .background(Capsule().fill(Dad::action)))
            .buttonStyle(PlainButtonStyle{});
    };
    // The actions run later, on a press, so they take copies of the pointer and the id and do not
    // reach back into this page value. The model itself is not owned here and must outlive the
    // buttons.
    TarvikMacModel* central = model;
    const std::string agent = id;
    const auto& hired = model->library.get().settings.hiredAgents;
    if (std::ranges::find(hired, id) == hired.end())
        return pill("Hire", 18, [central, agent] { central->hire(agent); });
    return HStack({.alignment = VerticalAlignment::center, .spacing = 6},
                  {HStack({.alignment = VerticalAlignment::center, .spacing = 5},
                          {Circle().fill(Dad::hired).frame({.width = 5, .height = 5}),
                           Text("Hired").font(Font::system(12, Font::Weight::semibold)).foregroundColor(Dad::hired)})
                       .padding(Edge::horizontal, 12)
                       .frame({.height = 30})
                       .background(Capsule().fill(Dad::fill)),
                   pill("Let go", 14, [central, agent] {
                       central->fire(agent);
                   }).help("Take off the team. The conversations stay.")});
}

// Lays out the names from TarvikOrbCopy under a heading with the "Add skill" button. Pressing that
// button only raises the flag; the library sheet itself is hung on the page by skillSheets().
View TarvikOrbAgentPage::skills(const State& state, const std::map<std::string, std::string>& notes) const
{
    const auto names = TarvikOrbCopy::skills(id);
    const auto showsLibrary = state.showsSkillLibrary;
    View addSkill = Button([showsLibrary] { showsLibrary.set(true); },
                           HStack({.alignment = VerticalAlignment::center, .spacing = 4},
                                  {SystemImage("plus").font(Font::system(9, Font::Weight::semibold)),
                                   Text("Add skill").font(Dad::Font::rowSub)})
                               .foregroundColor(Dad::inkSecondary)
                               .padding(Edge::horizontal, 10)
                               .frame({.height = 24})
                               .overlay(Capsule().stroke(Dad::hairline, 1))
                               .contentShape(Capsule()))
                        .buttonStyle(PlainButtonStyle{});
    std::vector<View> rows{
        HStack({.alignment = VerticalAlignment::center}, {sectionLabel("Skills"), Spacer(), addSkill})};
    // Both layouts below use this one function, so a chip looks and acts the same with or without
    // notes. It takes `state` by value, and the copied bindings still reach the page's entries.
    const auto chipOf = [this, state](const std::string& name) { return chip(state, name); };
    // Without notes the chips can flow side by side and wrap. One note is enough to switch the
    // whole section to a column, since a note needs the width below its chip.
    if (notes.empty()) {
        // The name serves as the identity of each row, so the list must not hold the same name
        // twice.
        rows.push_back(TarvikOrbFlow(6)({ForEach(
            names, [](const std::string& name) { return name; }, chipOf)}));
    } else {
        rows.push_back(VStack({.alignment = HorizontalAlignment::leading, .spacing = 8},
                              {ForEach(
                                  names, [](const std::string& name) { return name; },
                                  [notes, chipOf](const std::string& name) {
                                      std::vector<View> entry{chipOf(name)};
                                      // In the column a skill without a note keeps its chip and
                                      // gets no text line.
                                      if (const auto note = notes.find(name); note != notes.end())
                                          entry.push_back(Text(note->second)
                                                              .font(Dad::Font::rowSub)
                                                              .foregroundColor(Dad::inkTertiary)
                                                              .fixedSize(false, true)
                                                              .padding(Edge::leading, 2));
                                      return VStack({.alignment = HorizontalAlignment::leading, .spacing = 3},
                                                    std::move(entry));
                                  })}));
    }
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 8}, std::move(rows));
}

// The record is looked up when the chip is built, not when it is pressed. The press just copies it
// into `reading`, and that is what brings up the skill's page.
View TarvikOrbAgentPage::chip(const State& state, const std::string& name) const
{
    const auto reading = state.reading;
    const TarvikSkill skill = described(name);
    return Button([reading, skill] { reading.set(skill); },
                  HStack({.alignment = VerticalAlignment::center, .spacing = 4},
                         {Text(name),
                          SystemImage("info.circle").font(Font::system(8.5)).foregroundColor(Dad::inkTertiary)})
                      .font(Font::system(11))
                      .foregroundColor(Dad::inkSecondary)
                      .padding(EdgeInsets{.top = 5, .leading = 9, .bottom = 5, .trailing = 9})
                      .background(Capsule().fill(Dad::fill))
                      .contentShape(Capsule()))
        .buttonStyle(PlainButtonStyle{});
}

namespace {

// A record for one of the agent's own skills, made afresh and never stored.
TarvikSkill ownSkill(const std::string& name, const std::optional<std::string>& note, const std::string& instructions)
{
    // The id is random on every call, so two records of the same own skill differ in it. Compare
    // them by name, as the lookups below do. The note fills the description, which stays empty
    // when there is none.
    return {tarvik::Uuid::random(),
            name,
            TarvikOrbSkillIntake::slug(name),
            note.value_or(""),
            instructions,
            "circle.dashed",
            TarvikSkill::Source::builtIn()};
}

// Keeps a missing note apart from an empty one, so that each caller can choose its own fallback
// text with value_or.
std::optional<std::string> noteFor(const std::map<std::string, std::string>& notes, const std::string& name)
{
    const auto found = notes.find(name);
    return found == notes.end() ? std::nullopt : std::optional(found->second);
}

} // namespace

// The names from TarvikOrbCopy decide which skills appear and in what order; the overlay store
// only supplies the record for a name. With the names "Research" and "Writing" and a stored
// "Writing", the result is a fresh record for "Research" followed by the stored one. A stored
// skill whose name is not in the list is left out.
std::vector<TarvikSkill> TarvikOrbAgentPage::allSkills() const
{
    const auto notes = TarvikOrbCopy::skillNotes(id);
    const auto& overlays = model->overlayStore.overlays();
    // An agent without additions has no entry here, so the end iterator is a normal case and must
    // be tested before `added->second` is used.
    const auto added = overlays.find(id);
    std::vector<TarvikSkill> all;
    for (const auto& name : TarvikOrbCopy::skills(id)) {
        // Points into the overlay store's own list. That holds because nothing changes the store
        // during the loop, and the record is copied before the next name is taken.
        const TarvikSkill* taught = nullptr;
        if (added != overlays.end())
            for (const auto& skill : added->second)
                if (skill.name == name) {
                    // The first stored skill with the name wins.
                    taught = &skill;
                    break;
                }
        const auto note = noteFor(notes, name);
        // For an own skill the note serves twice, as description and as instructions; both are
        // empty when no note exists.
        all.push_back(taught ? *taught : ownSkill(name, note, note.value_or("")));
    }
    return all;
}

// Tells a stored skill from an own one by looking in the overlay store alone. skillSheets() uses
// the answer to decide whether removal is offered, since only stored skills can be removed there.
bool TarvikOrbAgentPage::wasTaught(const std::string& name) const
{
    const auto& overlays = model->overlayStore.overlays();
    const auto added = overlays.find(id);
    return added != overlays.end() &&
           std::ranges::any_of(added->second, [&](const TarvikSkill& skill) { return skill.name == name; });
}

// Prefers the record from allSkills(), so a stored skill comes with its own instructions. The
// record made at the end serves a name that list lacks; without a note its description is empty
// and its instructions are the fixed sentence.
TarvikSkill TarvikOrbAgentPage::described(const std::string& name) const
{
    for (const auto& skill : allSkills())
        if (skill.name == name)
            return skill;
    const auto note = noteFor(TarvikOrbCopy::skillNotes(id), name);
    return ownSkill(name, note, note.value_or("No description was written for this one."));
}

View TarvikOrbAgentPage::skillSheets(View content, const State& state) const
{
    TarvikMacModel* central = model;
    const std::string agent = id;
    const auto showsLibrary = state.showsSkillLibrary;
    const auto reading = state.reading;
    // Collected by name at each build and copied into the library sheet, which needs it to know
    // what the agent already has.
    std::set<std::string> alreadyOn;
    for (const auto& skill : allSkills())
        alreadyOn.insert(skill.name);
    // The order matters: `reading` is empty while no skill page is up, and the first test keeps
    // the name from being read then.
    const bool canRemove = reading.get() && wasTaught(reading.get()->name);
    const std::string removeTitle = "Take it off " + TarvikOrbCopy::name(id);
    return content
        .sheet(showsLibrary,
               [central, agent, showsLibrary, alreadyOn] {
                   return View(TarvikOrbSkillLibrary{
                       .model = central,
                       .alreadyOn = alreadyOn,
                       .onAdd =
                           [central, agent, showsLibrary](const TarvikSkill& skill) {
                               // The skill is stored before the flag is lowered. Both closing
                               // paths, adding and the sheet's own close, end in the same flag.
                               central->overlayStore.add(skill, agent);
                               showsLibrary.set(false);
                           },
                       .onClose = [showsLibrary] { showsLibrary.set(false); },
                       .gitHubHosts = {},
                   });
               })
        .sheet(Binding<bool>([reading] { return reading.get().has_value(); },
                             [reading](bool shown) {
                                 if (!shown)
                                     reading.set(std::nullopt);
                             }),
               [central, agent, reading, canRemove, removeTitle] {
                   // Read again when the sheet's content is made, since the skill may have been
                   // cleared after the page was built. An empty view then stands in, and the
                   // dereference below is not reached.
                   const auto skill = reading.get();
                   if (!skill)
                       return View(EmptyView());
                   // A skill opened from a chip is already on the agent, so it is shown as on and
                   // gets no add action.
                   return View(TarvikOrbSkillDetail{
                       .skill = *skill,
                       .isOn = true,
                       .canRemove = canRemove,
                       .onAdd = nullptr,
                       .onRemove =
                           [central, agent, reading, command = skill->command] {
                               central->overlayStore.remove(command, agent);
                               reading.set(std::nullopt);
                           },
                       .removeTitle = removeTitle,
                       .onClose = [reading] { reading.set(std::nullopt); },
                   });
               });
}
