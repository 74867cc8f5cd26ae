/*
 * Builds the new-team sheet's view tree from the model: a name field, a searchable agent list, the
 * invited people with the link button, and the create button. Each call of `body` reads the
 * model's fields to decide what to show; text fields bind to those fields, and buttons call the
 * model's methods or the owner's callbacks. The button actions hold the shared model pointer and
 * copies of whatever else they need, because they run after `body` has returned.
 */
#include "TarvikUI/Creation/NewTeamSheet.hpp"

#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/AgentCharacters/AgentPlanet.hpp"
#include "TarvikUI/Creation/HandleProblemText.hpp"
#include "TarvikUI/DesignSystem/Glass.hpp"
#include "TarvikUI/DesignSystem/Sheet.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Lists.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <set>

namespace {

using namespace tarvik::views;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

// Takes a localisation key, not the text itself, unlike `teamText`, which shows the string it is
// given.
View teamLabel(const ViewContext& context, const std::string& key)
{
    return Text(TarvikL10n::s(key))
        .font(Typography::sectionLabel())
        .foregroundColor(tarvik::themed(context, Colors::textSecondary()));
}

// A field, card or row on the sheet's rounded fill.
View teamField(const ViewContext& context, View content, bool padded = true)
{
    // The padding is applied before the background, so the fill reaches 12 beyond the content. The
    // agents card passes false: its search row and agent rows bring their own insets, and its
    // separator has to run from edge to edge.
    return (padded ? content.padding(12) : content)
        .background(RoundedRectangle(18).fill(tarvik::themed(context, Colors::fillOnSheet())));
}

View teamText(const ViewContext& context, std::string shown, const Font& font, const tarvik::NamedColor& color)
{
    return Text(std::move(shown)).font(font).foregroundColor(tarvik::themed(context, color));
}

// Made when the lazy list builds the row, after `body` has returned: it holds the colour scheme and
// the chosen agents as they were when the sheet was built, not the context.
View agentRow(tarvik::views::ColorScheme scheme, const std::shared_ptr<TarvikNewTeamModel>& model,
              const std::set<std::string>& chosenAgents, const TarvikAgentLook& look)
{
    // Read from the snapshot, not from the model, so that rows built at different moments of
    // scrolling agree with each other.
    const bool chosen = chosenAgents.contains(look.id);
    // The button's action outlives this call, and `look` is only a reference, so the action keeps
    // its own copy of the id.
    const std::string id = look.id;
    // Stands in for `teamText`, which needs a context; here the colour is resolved from the stored
    // scheme alone.
    const auto text = [scheme](std::string shown, const Font& font, const tarvik::NamedColor& color) {
        return Text(std::move(shown)).font(font).foregroundColor(color.resolved(scheme));
    };
    // The action flips the choice in the live model, while the check mark comes from the snapshot,
    // so the mark changes once the sheet is built again with a new snapshot. The spacer and the
    // rectangular content shape make the whole 48-high row the target, not just its icon and text.
    return Button(
               [model, id] { model->toggle(id); },
               HStack({.alignment = VerticalAlignment::center, .spacing = 12},
                      {SystemImage(chosen ? "checkmark.square.fill" : "square")
                           .font(Font::system(19))
                           .foregroundColor((chosen ? Colors::textPrimary() : Colors::textTertiary()).resolved(scheme)),
                       TarvikAgentPlanet{.look = look, .size = 26, .working = false, .bobbing = false}.decorative(),
                       text(look.name, Typography::rowSubtitle(), Colors::textPrimary()),
                       text("@" + look.name, Typography::caption(), Colors::textTertiary()), Spacer()})
                   .padding(EdgeInsets{.leading = 12, .trailing = 12})
                   .frame({.height = 48, .maxWidth = infinity})
                   .contentShape(Rectangle()))
        .buttonStyle(PlainButtonStyle{})
        .id("agent." + look.id);
}

// The search over the roster and a row for each agent that matches, which picks it.
View teamAgents(const ViewContext& context, const std::shared_ptr<TarvikNewTeamModel>& shared)
{
    TarvikNewTeamModel& state = *shared;
    // The search field and the separator go in whatever the search finds, so a search without
    // results can still be edited.
    std::vector<View> card{HStack({.alignment = VerticalAlignment::center, .spacing = 8},
                                  {SystemImage("magnifyingglass")
                                       .font(Font::system(15))
                                       .foregroundColor(tarvik::themed(context, Colors::textTertiary())),
                                   TextField(TarvikL10n::s("common.search"), Binding<std::string>(state.search))
                                       .font(Typography::rowSubtitle())
                                       .foregroundColor(tarvik::themed(context, Colors::textPrimary()))
                                       .id("team.search")})
                               .padding(12),
                           Rectangle().fill(tarvik::themed(context, Colors::separator())).frame({.height = 1})};
    // Filtered once for this build; the same list serves the empty test and the rows.
    const auto matching = state.matching();
    // Holds both when no agents are offered and when the search matches none, so one message has
    // to fit both cases.
    if (matching.empty()) {
        card.push_back(
            teamText(context, TarvikL10n::s("team.new.agents.none"), Typography::rowSubtitle(), Colors::textTertiary())
                .padding(16)
                .frame({.maxWidth = infinity, .alignment = Alignment::leading}));
    } else {
        // A roster can hold hundreds of agents, each row with its own character: only the rows near
        // what the sheet shows are built, laid out and drawn, so a keystroke in the search stays cheap.
        const auto scheme = context.env<ColorSchemeKey>();
        // The rows share this one copy of the set through a pointer. Capturing the set by value
        // would copy it along with the row builder, and capturing a reference to a local would
        // dangle, since rows are built after this function returns.
        const auto chosen = std::make_shared<const std::set<std::string>>(state.selectedAgents.get());
        // Rows are told apart by the look's id, so the ids in the offer have to be unique; names
        // may repeat.
        card.push_back(LazyVStack({.alignment = HorizontalAlignment::leading, .spacing = 0},
                                  {ForEach(
                                      matching, [](const TarvikAgentLook& look) { return look.id; },
                                      [scheme, shared, chosen](const TarvikAgentLook& look) {
                                          return agentRow(scheme, shared, *chosen, look);
                                      })}));
    }
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 8},
                  {teamLabel(context, "team.new.agents"),
                   teamField(context, VStack({.alignment = HorizontalAlignment::leading, .spacing = 0}, card), false)});
}

// The people invited by handle, the field that adds one, and the invite link.
View teamPeople(const ViewContext& context, const std::shared_ptr<TarvikNewTeamModel>& shared,
                const std::function<void(const std::string&)>& copy, const std::string& link)
{
    TarvikNewTeamModel& state = *shared;
    // The "@" is drawn beside the field and is not part of `personField`. Typing another one is
    // still possible, which is why `addPerson` normalises the text before checking it.
    const View personField = teamField(
        context,
        HStack({.alignment = VerticalAlignment::center, .spacing = 2},
               {teamText(context, "@", Typography::body(), Colors::textTertiary()),
                TextField(TarvikL10n::s("team.new.people.placeholder"), Binding<std::string>(state.personField))
                    .font(Typography::body())
                    .foregroundColor(tarvik::themed(context, Colors::textPrimary()))
                    .id("team.person")}));
    // Calls `addPerson` without a set of taken handles. The button is not disabled for a bad
    // handle; pressing it brings up the problem line below instead.
    const View addButton = Button([shared] { shared->addPerson(); },
                                  tarvikGlass(teamText(context,
                                                       tarvik::text::uppercased(TarvikL10n::s("team.new.people.add")),
                                                       Typography::caption(), Colors::textPrimary())
                                                  .tracking(1.2)
                                                  .padding(EdgeInsets{.leading = 16, .trailing = 16})
                                                  .frame({.height = 44})
                                                  .contentShape(Capsule()),
                                              TarvikGlassStyle::regularInteractive, Capsule()))
                               .buttonStyle(PlainButtonStyle{})
                               .id("team.add");
    // The order of the pushes is the order on screen: label, entry row, problem, invited handles
    // with their note, then the link button.
    std::vector<View> people{teamLabel(context, "team.new.people"),
                             HStack({.alignment = VerticalAlignment::center, .spacing = 8}, {personField, addButton})};
    // Stays up until an add succeeds. If "lark" is added twice, the second try shows it as taken,
    // and removing "lark" from the list does not clear the line; adding it again does.
    if (const auto problem = state.personProblem.get())
        people.push_back(
            teamText(context, tarvikHandleProblemText(*problem), Typography::caption(), Colors::textSecondary())
                .id("team.problem"));
    // The test is there for the note after the loop, which makes sense only when someone is
    // listed; the loop alone would add nothing for an empty list.
    if (!state.people.get().empty()) {
        // The ids built from the handle are unique because `addPerson` refuses one that is already
        // listed. The remove action captures the handle by value, so what it passes to
        // `removePerson` does not refer to an element of the list being erased from.
        for (const auto& handle : state.people.get())
            people.push_back(
                HStack({.alignment = VerticalAlignment::center},
                       {teamText(context, "@" + handle, Typography::rowSubtitle(), Colors::textPrimary()), Spacer(),
                        Button([shared, handle] { shared->removePerson(handle); },
                               SystemImage("xmark")
                                   .font(Font::system(12, Font::Weight::semibold))
                                   .foregroundColor(tarvik::themed(context, Colors::textTertiary()))
                                   .frame({.width = 44, .height = 44})
                                   .contentShape(Rectangle()))
                            .buttonStyle(PlainButtonStyle{})
                            .id("remove." + handle)})
                    .id("person." + handle));
        // One note for the whole list, placed after the last handle.
        people.push_back(
            teamText(context, TarvikL10n::s("team.new.people.invited"), Typography::caption(), Colors::textTertiary()));
    }
    // Present whether or not anyone is invited. The callback and the link are copied into the
    // action, which touches neither the sheet nor the model.
    people.push_back(
        Button([copy, link] { copy(link); },
               teamField(context, HStack({.alignment = VerticalAlignment::center, .spacing = 12},
                                         {SystemImage("link")
                                              .foregroundColor(tarvik::themed(context, Colors::textPrimary()))
                                              .frame({.width = 22, .height = 22}),
                                          teamText(context, TarvikL10n::s("team.new.link"), Typography::rowSubtitle(),
                                                   Colors::textPrimary()),
                                          Spacer()})))
            .buttonStyle(PlainButtonStyle{})
            .id("team.link"));
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 8}, people);
}

} // namespace

View TarvikNewTeamSheet::body(ViewContext& context) const
{
    // The plain reference serves reads and bindings during this build; the shared pointer is what
    // the actions capture, so the model lives as long as they do.
    TarvikNewTeamModel& state = *model;
    const std::shared_ptr<TarvikNewTeamModel> shared = model;

    const View nameField = VStack(
        {.alignment = HorizontalAlignment::leading, .spacing = 8},
        {teamLabel(context, "team.new.name"),
         teamField(context, TextField(TarvikL10n::s("team.new.name.placeholder"), Binding<std::string>(state.name))
                                .font(Typography::body())
                                .foregroundColor(tarvik::themed(context, Colors::textPrimary()))
                                .id("team.name"))});

    // One value decides both the colours and whether the button is enabled, so the two cannot
    // disagree within a build.
    const bool creatable = state.canCreate();
    // Copied so that the action does not capture `this`: the sheet is a value that need not
    // outlive its view.
    const auto created = onCreate;
    // The summary is made when the button is pressed, not when the sheet is built, so it holds the
    // latest edits. Two presses hand over two summaries with different ids, so an owner that wants
    // one team has to act on the first.
    const View createButton = Button([shared, created] { created(shared->team()); },
                                     teamText(context, TarvikL10n::s("team.new.create"), Typography::rowTitle(),
                                              creatable ? Colors::textInverse() : Colors::textTertiary())
                                         .frame({.height = 52, .maxWidth = infinity})
                                         .background(Capsule().fill(tarvik::themed(
                                             context, creatable ? Colors::inverse() : Colors::fillOnSheet())))
                                         .contentShape(Capsule()))
                                  .buttonStyle(PlainButtonStyle{})
                                  .id("team.create")
                                  .disabled(!creatable);

    // Sections stand 24 apart and the parts inside a section 8 apart, which is what groups each
    // label with its field.
    return View(TarvikSheet{.title = TarvikL10n::s("team.new.title"),
                            .leading = TarvikSheetLeading::close,
                            .onLeading = onClose,
                            .content = VStack({.alignment = HorizontalAlignment::leading, .spacing = 24},
                                              {nameField, teamAgents(context, shared),
                                               teamPeople(context, shared, onCopyLink, inviteLink), createButton})
                                           .padding(EdgeInsets{.leading = 16, .bottom = 32, .trailing = 16})});
}
