/*
 * Shows either the list of teams or the editor for one, depending on whether the "editing" state
 * holds a team. New team and Edit put a team into that state, the editor's controls replace it
 * with changed copies, and saving or cancelling empties it, which brings the list back. A second
 * state, "confirming", holds the team whose deletion is being asked about and drives the alert.
 * The model must be set before the sheet is drawn, since both views read its store.
 */
#include "TarvikMacApp/Teams/OrbTeamsSheet.hpp"

#include "TarvikMacApp/Account/OrbSheetHeader.hpp"
#include "TarvikMacApp/AgentArt/AgentFace.hpp"
#include "TarvikMacApp/Agents/OrbCopy.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Environment.hpp"
#include "TarvikViews/Grids.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <algorithm>

using namespace tarvik::views;

namespace {

// Limits the faces in a row only; the line under the team's name still lists every member.
constexpr std::size_t teamsRowFaces = 5;
// The agent id the editor offers first, ahead of the hired agents.
constexpr std::string_view teamsRouter = "orb";

// Returns the finished view, so a caller can add to it, as the editor does to disable its Save
// button.
View teamsCapsuleButton(const std::string& title, Color fill, double inset, double height, std::function<void()> action)
{
    return Button(std::move(action), Text(title)
                                         .font(Font::system(13, Font::Weight::semibold))
                                         .foregroundColor(Dad::onAction)
                                         .padding(Edge::horizontal, inset)
                                         .frame({.height = height})
                                         .background(Capsule().fill(fill)))
        .buttonStyle(PlainButtonStyle{});
}

View teamsTextButton(const std::string& title, Color color, std::function<void()> action)
{
    return Button(std::move(action), Text(title).font(Dad::Font::rowSub).foregroundColor(color))
        .buttonStyle(PlainButtonStyle{});
}

} // namespace

// Joins the names with commas and then adds the file count: two members and three files give both
// names followed by " · 3 file(s)". Without members the line starts with "nobody yet", and the
// file count can still follow it.
std::string TarvikOrbTeamsSheet::members(const TarvikOrbTeam& team)
{
    std::string line;
    for (const auto& id : team.members)
        line += (line.empty() ? "" : ", ") + TarvikOrbCopy::name(id);
    if (team.members.empty())
        line = "nobody yet";
    if (!team.files.empty())
        line += " · " + std::to_string(team.files.size()) + " file(s)";
    return line;
}

std::string TarvikOrbTeamsSheet::fileLabel(const TarvikOrbTeam& team)
{
    // Without files the label acts as the button's prompt; with two it reads "2 file(s)".
    return team.files.empty() ? "Starting files…" : std::to_string(team.files.size()) + " file(s)";
}

View TarvikOrbTeamsSheet::body(ViewContext& context) const
{
    const Editing editing = context.state<std::optional<TarvikOrbTeam>>("editing");
    const Editing confirming = context.state<std::optional<TarvikOrbTeam>>("confirming");
    const auto& edited = editing.get();
    std::string title = "Teams";
    // Whether the store already knows the team's chat key decides the title. A new team has a
    // fresh id, so it reads "New team" until it has been saved.
    if (edited)
        title = model->teamStore.team(edited->chatKey()) ? "Edit team" : "New team";

    // The delete handler captures this pointer and not the sheet, so the model has to outlive the
    // handler.
    TarvikMacModel* owner = model;
    // A copy, from which the alert takes the name and the Delete button its id. The handler keeps
    // that id even if confirming is emptied before it runs.
    const auto doomed = confirming.get();
    // Cancel has no action of its own; confirming is emptied through the alert's binding below.
    std::vector<AlertButton> buttons{{"Cancel", ButtonRole::cancel, {}}};
    // Delete goes in front of Cancel, and exists only while a team is waiting for the answer.
    if (doomed)
        buttons.insert(buttons.begin(), AlertButton{"Delete", ButtonRole::destructive,
                                                    [owner, id = doomed->id] { owner->disband(id); }});

    // The alert hangs on the outer stack and not on the list, and its binding turns the optional
    // team into a yes or no: shown while confirming holds a team.
    return VStack({.alignment = HorizontalAlignment::center, .spacing = 0},
                  {TarvikOrbSheetHeader{title, onClose},
                   edited ? editor(*edited, editing, context) : list(editing, confirming)})
        .frame({.width = 660, .height = 520})
        .background(Dad::canvas)
        .alert("Delete \u201C" + (doomed ? doomed->name : std::string()) + "\u201D?",
               Binding<bool>([confirming] { return confirming.get().has_value(); },
                             [confirming](bool shown) {
                                 // Only hiding is acted on. Showing needs a team to name, and that
                                 // comes from a row's Delete button.
                                 if (!shown)
                                     confirming.set(std::nullopt);
                             }),
               std::move(buttons),
               "The team goes. The conversations it had stay, and anything its agents wrote stays.");
}

View TarvikOrbTeamsSheet::list(const Editing& editing, const Editing& confirming) const
{
    const auto& teams = model->teamStore.teams();
    std::vector<View> items;
    // The spacers above and below push the two texts to the middle. The save problem and the New
    // team button are added after either branch, so they appear with or without teams.
    if (teams.empty()) {
        items = {Spacer(), Text("No teams yet").font(Dad::Font::row).foregroundColor(Dad::inkSecondary),
                 Text("A team is a few agents, a name and the files they all start from.")
                     .font(Dad::Font::rowSub)
                     .foregroundColor(Dad::inkTertiary)
                     .multilineTextAlignment(TextAlignment::center)
                     .frame({.maxWidth = 340})
                     .padding(Edge::top, 4),
                 Spacer()};
    } else {
        std::vector<View> rows;
        // Keyed by team id and not by position, so a row stays tied to its team when another one
        // is deleted.
        for (const auto& team : teams)
            rows.push_back(row(team, editing, confirming).id(team.id.string()));
        items.push_back(ScrollView(LazyVStack({.alignment = HorizontalAlignment::center, .spacing = 8}, std::move(rows))
                                       .padding(EdgeInsets{.top = 0, .leading = 22, .bottom = 16, .trailing = 22})));
    }
    // Present only while the store reports a problem with saving.
    if (const auto& problem = model->teamStore.saveProblem())
        items.push_back(Text(*problem)
                            .font(Dad::Font::caption)
                            .foregroundColor(Dad::badge)
                            .multilineTextAlignment(TextAlignment::center)
                            .padding(EdgeInsets{.top = 0, .leading = 22, .bottom = 10, .trailing = 22}));
    // The handler keeps the clock and not a time, so the creation time is that of the click and
    // not of the drawing.
    const tarvik::Clock* clock = &model->clock();
    // Each click makes a team with a new random id and puts it into the editing state alone. The
    // store hears nothing of it until Save, so cancelling leaves no empty team behind.
    items.push_back(teamsCapsuleButton("New team", Dad::action, 18, 36, [editing, clock] {
                        editing.set(TarvikOrbTeam{.id = tarvik::Uuid::random(),
                                                  .name = {},
                                                  .members = {},
                                                  .files = {},
                                                  .brief = {},
                                                  .created = clock->now()});
                    }).padding(Edge::bottom, 20));
    return VStack({.alignment = HorizontalAlignment::center, .spacing = 0}, std::move(items));
}

View TarvikOrbTeamsSheet::row(const TarvikOrbTeam& team, const Editing& editing, const Editing& confirming) const
{
    std::vector<View> faces;
    // The smaller of the two numbers bounds the loop: seven members give five faces, two give two.
    // At 28 wide with a spacing of -8, five faces take 28 + 4 × 20 = 108.
    for (std::size_t index = 0; index < std::min(team.members.size(), teamsRowFaces); ++index)
        faces.push_back(View(TarvikAgentFace{.id = team.members[index], .size = 28, .teams = {}})
                            .frame({.width = 28, .height = 28})
                            .background(Circle().fill(Dad::canvas)));
    // Both handlers hold their own copy of the team. Edit therefore starts from the values this
    // row was drawn with, and Delete only raises the question without removing anything.
    return HStack(
               {.alignment = VerticalAlignment::center, .spacing = 12},
               {HStack({.alignment = VerticalAlignment::center, .spacing = -8}, std::move(faces)),
                VStack({.alignment = HorizontalAlignment::leading, .spacing = 2},
                       {Text(team.name).font(Dad::Font::row).foregroundColor(Dad::ink).lineLimit(1),
                        Text(members(team)).font(Dad::Font::caption).foregroundColor(Dad::inkTertiary).lineLimit(1)}),
                Spacer(8), teamsTextButton("Edit", Dad::inkSecondary, [editing, team] { editing.set(team); }),
                teamsTextButton("Delete", Dad::inkTertiary, [confirming, team] { confirming.set(team); })})
        .padding(12)
        .background(RoundedRectangle(12).fill(Dad::panelWarm));
}

// The team passed in is what gets drawn; the handlers read the editing state again when they run,
// so they build on the latest change. Each one does nothing if the edit has been closed in the
// meantime.
View TarvikOrbTeamsSheet::editor(const TarvikOrbTeam& team, const Editing& editing, ViewContext& context) const
{
    // Presents the name inside the optional team as a plain string for the text field, empty when
    // no edit is open.
    const Binding<std::string> name([editing] { return editing.get() ? editing.get()->name : std::string(); },
                                    [editing](std::string typed) {
                                        // Changes a copy and sets the whole team back, because the
                                        // state holds the team as one value; members and files are
                                        // carried along.
                                        if (auto copy = editing.get()) {
                                            copy->name = std::move(typed);
                                            editing.set(std::move(copy));
                                        }
                                    });
    // The router comes first and the hired agents follow in the model's order: with luna and forge
    // hired, the cells are orb, luna, forge.
    std::vector<std::string> choices{std::string(teamsRouter)};
    for (auto& id : model->hiredTeam())
        choices.push_back(std::move(id));
    std::vector<View> cells;
    for (const auto& id : choices)
        cells.push_back(member(id, team, editing).id(id));

    // Fetched while drawing, when the context is at hand, and copied into the handler. Without a
    // panel in the environment the button does nothing.
    const auto openPanel = context.env<OpenPanelKey>();
    const auto pickFiles = [editing, openPanel] {
        if (!openPanel)
            return;
        const auto chosen = openPanel(
            OpenPanelOptions{.canChooseFiles = true, .canChooseDirectories = true, .allowsMultipleSelection = true});
        // Read after the panel has returned, so the files are added to the edit as it stands then
        // and not as it stood when the panel opened.
        auto copy = editing.get();
        // No choice or no open edit leaves the earlier files as they were.
        if (!chosen || !copy)
            return;
        // Replaces the list and does not extend it: three files followed by a choice of one leave
        // one.
        copy->files = *chosen;
        editing.set(std::move(copy));
    };
    // Counts characters as a reader sees them and not bytes, so an accented letter counts once. A
    // name of 80 passes and one of 81 does not.
    const bool nameTooLong = tarvik::text::graphemeCount(team.name) > maximumNameLength;
    // A blank name does not block saving, because the handler fills one in.
    const bool canSave = !team.members.empty() && !nameTooLong;
    TarvikOrbTeamStore* store = &model->teamStore;
    const auto save = [editing, store] {
        // Repeats the button's conditions on the current edit, since canSave was worked out for an
        // earlier drawing.
        auto copy = editing.get();
        if (!copy || copy->members.empty() || tarvik::text::graphemeCount(copy->name) > maximumNameLength)
            return;
        // The trimmed text serves only for this test: a name of spaces and tabs is replaced, while
        // " Ops " keeps its spaces. The length check ran before, so 81 spaces are refused and not
        // renamed.
        if (tarvik::text::trimmingSpacesAndTabs(copy->name).empty())
            copy->name = "Untitled team";
        // Saving comes first, then emptying the state closes the editor. The list that follows is
        // also where a save problem is shown.
        store->save(*copy);
        editing.set(std::nullopt);
    };

    // When the warning appears, the field's bottom padding drops from 14 to 4 and the warning
    // brings 10 of its own, so only the height of the sentence is added.
    return VStack(
        {.alignment = HorizontalAlignment::leading, .spacing = 0},
        {TextField("What is this team for?", name)
             .font(Font::system(17, Font::Weight::semibold))
             .padding(EdgeInsets{.top = 0, .leading = 22, .bottom = nameTooLong ? 4.0 : 14.0, .trailing = 22}),
         nameTooLong ? View(Text(nameTooLongSentence)
                                .font(Dad::Font::caption)
                                .foregroundColor(Dad::badge)
                                .padding(EdgeInsets{.top = 0, .leading = 22, .bottom = 10, .trailing = 22}))
                     : View(EmptyView()),
         Text("Who is on it")
             .font(Dad::Font::section)
             .tracking(0.8)
             .foregroundColor(Dad::inkTertiary)
             .padding(EdgeInsets{.top = 0, .leading = 22, .bottom = 8, .trailing = 22}),
         ScrollView(LazyVGrid({GridItem{.size = GridItem::Size::adaptive(180), .spacing = 8}},
                              {.alignment = HorizontalAlignment::center, .spacing = 8}, std::move(cells))
                        .padding(Edge::horizontal, 22)),
         HStack(
             {.alignment = VerticalAlignment::center, .spacing = 10},
             {Button(pickFiles, HStack({.alignment = VerticalAlignment::center, .spacing = 6},
                                       {SystemImage("paperclip").font(Font::system(11)),
                                        Text(fileLabel(team)).font(Dad::Font::rowSub)})
                                    .foregroundColor(Dad::inkSecondary)
                                    .padding(Edge::horizontal, 12)
                                    .frame({.height = 32})
                                    .overlay(Capsule().stroke(Dad::hairline, 1)))
                  .buttonStyle(PlainButtonStyle{}),
              Spacer(), teamsTextButton("Cancel", Dad::inkTertiary, [editing] { editing.set(std::nullopt); }),
              teamsCapsuleButton("Save team", canSave ? Dad::action : Dad::fillHover, 16, 32, save).disabled(!canSave)})
             .padding(EdgeInsets{.top = 16, .leading = 22, .bottom = 16, .trailing = 22})});
}

View TarvikOrbTeamsSheet::member(const std::string& id, const TarvikOrbTeam& team, const Editing& editing)
{
    // Decides the tick and the fill of this drawing; the handler looks the id up again in the
    // current edit.
    const bool chosen = std::ranges::find(team.members, id) != team.members.end();
    return Button(
               [editing, id] {
                   auto copy = editing.get();
                   if (!copy)
                       return;
                   // Unticking removes the id and ticking appends it, so members stand in the
                   // order they were ticked: from luna, forge, letting luna go and ticking it
                   // again gives forge, luna. The order shows in the list, where a row draws only
                   // the first faces.
                   if (std::ranges::find(copy->members, id) != copy->members.end())
                       std::erase(copy->members, id);
                   else
                       copy->members.push_back(id);
                   editing.set(std::move(copy));
               },
               HStack(
                   {.alignment = VerticalAlignment::center, .spacing = 9},
                   {View(TarvikAgentFace{.id = id, .size = 26, .teams = {}}).frame({.width = 26, .height = 26}),
                    Text(TarvikOrbCopy::name(id)).font(Dad::Font::rowSub).foregroundColor(Dad::ink).lineLimit(1),
                    Spacer(4),
                    chosen
                        ? SystemImage("checkmark.circle.fill").font(Font::system(13)).foregroundColor(Dad::hired)
                        : SystemImage("circle").font(Font::system(13)).foregroundColor(Dad::inkTertiary).opacity(0.5)})
                   .padding(Edge::horizontal, 10)
                   .frame({.height = 42, .maxWidth = infinity})
                   .background(RoundedRectangle(10).fill(chosen ? Dad::fill : Dad::panelWarm))
                   .contentShape(RoundedRectangle(10)))
        .buttonStyle(PlainButtonStyle{})
        .accessibilityLabel(TarvikOrbCopy::name(id));
}
