/*
 * Draws the window before a conversation has any turns, in two forms: a general welcome, and the
 * opening of a particular chat with its agent or team introduced. Both place the shared composer
 * in the middle, with suggestion capsules beneath it that either change the screen or fill the
 * draft. The agent for a chat is settled first, and the title, summary, skills and starters are
 * all looked up from that one id, with a team's own details taking precedence over the agent copy.
 */
#include "TarvikMacApp/AgentArt/AgentFace.hpp"
#include "TarvikMacApp/Agents/OrbCopy.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikMacApp/OrbTheme/OrbFlow.hpp"
#include "TarvikMacApp/OrbWindow/OrbWindow.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;

namespace {

// The headline's display face; where Didot is not installed the nearest serif stands in.
Font orbStartDisplayFace(bool italic)
{
    Font face = Font::custom(italic ? "Didot-Italic" : "Didot", 33);
    face.design = Font::Design::serif;
    face.italic = italic;
    return face;
}

} // namespace

// Only draws the capsule; what a press does is entirely up to the action, which is moved into the
// button.
View TarvikOrbWindow::suggestion(const std::string& text, const std::string& icon, std::function<void()> action)
{
    View label = HStack({.alignment = VerticalAlignment::center, .spacing = 6},
                        {SystemImage(icon).font(Font::system(11)).foregroundColor(Dad::inkTertiary),
                         Text(text).font(Dad::Font::rowSub).foregroundColor(Dad::inkSecondary)})
                     .padding(Edge::horizontal, 12)
                     .frame({.height = 30})
                     .background(Capsule().fill(Dad::canvas))
                     .overlay(Capsule().stroke(Dad::hairline, 1));
    return Button(std::move(action), label).buttonStyle(PlainButtonStyle{});
}

View TarvikOrbWindow::headline() const
{
    return VStack({.alignment = HorizontalAlignment::center, .spacing = 7},
                  {Text("The operating system for AI agents.")
                       .font(Font::system(32, Font::Weight::semibold))
                       .foregroundColor(Dad::ink)
                       .tracking(-0.5),
                   HStack({.alignment = VerticalAlignment::center, .spacing = 0},
                          {Text("Meet your ").font(orbStartDisplayFace(false)).foregroundColor(Dad::inkSecondary),
                           Text("Ambrels").font(orbStartDisplayFace(true)).foregroundColor(Dad::ink),
                           Text(".").font(orbStartDisplayFace(false)).foregroundColor(Dad::inkSecondary)})})
        .multilineTextAlignment(TextAlignment::center)
        .frame({.maxWidth = 560});
}

View TarvikOrbWindow::empty() const
{
    // The button actions run after this method has returned, so they capture a copy of the window
    // instead of this.
    const TarvikOrbWindow window = *this;
    return VStack(
        {.alignment = HorizontalAlignment::center, .spacing = 0},
        {Spacer(),
         View(TarvikAgentFace{.id = "orb", .size = 92, .teams = model->teamStore.teams()}).padding(Edge::bottom, 18),
         headline().padding(Edge::bottom, 30), composer().frame({.maxWidth = 580}).zIndex(1),
         HStack({.alignment = VerticalAlignment::center, .spacing = 8},
                {suggestion("Open a project", "folder",
                            [window] {
                                // The screen changes only when chooseProject returns true;
                                // otherwise the welcome stays as it is.
                                if (window.chooseProject())
                                    window.screen.set(Screen::system());
                            }),
                 suggestion("Find an agent", "square.grid.2x2", [window] { window.screen.set(Screen::marketplace()); }),
                 suggestion("Pick a team", "person.2", [window] { window.screen.set(Screen::picker()); })})
             .padding(Edge::top, 16),
         View(Color::clear).frame({.height = 60})});
}

// The chat's own model wins, then the agent selected in the window, and "orb" when neither is set,
// so there is always an id to look up.
std::string TarvikOrbWindow::startingAgent(const TarvikMacChat& chat) const
{
    if (chat.model)
        return *chat.model;
    return selectedAgent.get().value_or("orb");
}

std::optional<std::string> TarvikOrbWindow::teamSummary(std::string_view agent) const
{
    return teamSummary(model->teamStore.team(agent));
}

std::optional<std::vector<std::string>> TarvikOrbWindow::teamSkills(std::string_view agent) const
{
    return teamSkills(model->teamStore.team(agent));
}

// No team gives nothing, which lets the caller fall back to the agent's summary, whereas a team
// without members gets a sentence of its own. Members named A and B give "A, B — working
// together."
std::optional<std::string> TarvikOrbWindow::teamSummary(const std::optional<TarvikOrbTeam>& team)
{
    if (!team)
        return std::nullopt;
    if (team->members.empty())
        return "Nobody on this team yet.";
    std::string names;
    // The separator goes in front of a name only once names holds something, so none is left at
    // either end.
    for (const auto& member : team->members)
        names += (names.empty() ? "" : ", ") + TarvikOrbCopy::name(member);
    return names + " — working together.";
}

// A team shows its members' names where a single agent shows skills. A team without members gives
// an empty list, not nothing, so the caller shows no chips rather than falling back to the agent
// copy.
std::optional<std::vector<std::string>> TarvikOrbWindow::teamSkills(const std::optional<TarvikOrbTeam>& team)
{
    if (!team)
        return std::nullopt;
    std::vector<std::string> names;
    for (const auto& member : team->members)
        names.push_back(TarvikOrbCopy::name(member));
    return names;
}

View TarvikOrbWindow::startOfChat(const TarvikMacChat& chat) const
{
    // The id may name an agent or a team. Each lookup below tries the team store first and uses
    // the agent copy only when there is no such team.
    const std::string agent = startingAgent(chat);
    const auto team = model->teamStore.team(agent);
    const std::string title = team ? team->name : TarvikOrbCopy::name(agent);
    const std::string summary = teamSummary(agent).value_or(TarvikOrbCopy::summary(agent));
    const std::vector<std::string> skills = teamSkills(agent).value_or(TarvikOrbCopy::skills(agent));
    const TarvikOrbWindow window = *this;

    // The skill's text is also its identity in the list, so the entries need to be distinct; the
    // same holds for the starters below.
    View chips = ForEach(
        skills, [](const std::string& skill) { return skill; },
        [](const std::string& skill) {
            return Text(skill)
                .font(Font::system(11))
                .foregroundColor(Dad::inkSecondary)
                .padding(EdgeInsets{.top = 5, .leading = 9, .bottom = 5, .trailing = 9})
                .background(Capsule().fill(Dad::fill));
        });
    View starters = ForEach(
        TarvikOrbCopy::starters(agent), [](const std::string& starter) { return starter; },
        [window](const std::string& starter) {
            // A starter replaces the whole draft and sends nothing, so it can still be edited in
            // the composer.
            return suggestion(starter, "sparkle", [window, starter] { window.draft.set(starter); });
        });
    // When the view appears, the agent worked out above is written to the window's selection. A
    // chat with a model of its own thereby makes that model the selected agent, and a chat that
    // fell back to "orb" selects "orb" explicitly.
    return VStack({.alignment = HorizontalAlignment::center, .spacing = 0},
                  {Spacer(), View(TarvikAgentFace{.id = agent, .size = 108, .teams = model->teamStore.teams()}),
                   Text(title)
                       .font(Font::system(26, Font::Weight::semibold))
                       .foregroundColor(Dad::ink)
                       .padding(Edge::top, 10),
                   Text(summary)
                       .font(Font::system(14))
                       .foregroundColor(Dad::inkTertiary)
                       .multilineTextAlignment(TextAlignment::center)
                       .frame({.maxWidth = 420})
                       .padding(Edge::top, 5),
                   TarvikOrbFlow(6)({chips}).frame({.maxWidth = 460}).padding(EdgeInsets{.top = 14, .bottom = 24}),
                   composer().frame({.maxWidth = 580}).zIndex(1),
                   HStack({.alignment = VerticalAlignment::center, .spacing = 8}, {starters}).padding(Edge::top, 14),
                   View(Color::clear).frame({.height = 60})})
        .padding(Edge::horizontal, 30)
        .onAppear([window, agent] { window.selectedAgent.set(agent); });
}
