/*
 * Builds the sheet for browsing skills, with a skill's page and an intake sheet opened on top of
 * it. The tab and the search text decide which cards libraryBody shows; a press on a card stores
 * that skill in `chosen`, and the two buttons at the bottom store a route in `adding`. Those two
 * optionals drive the nested sheets: a value opens one and clearing it closes it. Accepted or
 * removed skills change the model's skillStore directly, while giving a skill to the agent goes
 * through the caller's onAdd.
 */
#include "TarvikMacApp/Skills/OrbSkillLibrary.hpp"

#include "TarvikMacApp/Account/OrbSheetHeader.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikMacApp/Skills/OrbSkillDetail.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Grids.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;

namespace {

using Tab = TarvikOrbSkillLibrary::Tab;
using Adding = TarvikOrbSkillLibrary::Adding;

// The closures copy this struct, as they run after the body that made it; the copies write to the
// same four pieces of state.
struct LibraryState {
    Binding<Tab> tab;
    Binding<std::optional<TarvikSkill>> chosen;
    Binding<std::optional<Adding>> adding;
    Binding<std::string> search;
};

View libraryChip(const std::string& title, bool visible, std::function<void()> choose)
{
    return Button(std::move(choose), Text(title)
                                         .font(Dad::Font::rowSub)
                                         .foregroundColor(visible ? Dad::onAction : Dad::inkSecondary)
                                         .padding(EdgeInsets{.leading = 12, .trailing = 12})
                                         .frame({.height = 26})
                                         .background(Capsule().fill(visible ? Dad::action : Dad::fill)))
        .buttonStyle(PlainButtonStyle{});
}

View libraryTabs(const TarvikOrbSkillLibrary& sheet, const LibraryState& state)
{
    const Tab visible = state.tab.get();
    // Counts the whole store, not the search result: with 5 own skills of which 2 match, the chip
    // says "Mine (5)" above two cards.
    const std::string mine = "Mine (" + std::to_string(sheet.model->skillStore.skills().size()) + ")";
    return HStack({.alignment = VerticalAlignment::center, .spacing = 8},
                  {libraryChip("Library", visible == Tab::library, [state] { state.tab.set(Tab::library); }),
                   libraryChip(mine, visible == Tab::mine, [state] { state.tab.set(Tab::mine); }), Spacer(12),
                   TextField("Search", state.search)
                       .font(Dad::Font::rowSub)
                       .padding(EdgeInsets{.leading = 10, .trailing = 10})
                       .frame({.width = 150, .height = 26})
                       .background(Capsule().fill(Dad::fill))})
        .padding(EdgeInsets{.leading = 22, .bottom = 12, .trailing = 22});
}

View libraryCard(const TarvikOrbSkillLibrary& sheet, const LibraryState& state, const TarvikSkill& skill)
{
    std::vector<View> top{
        SystemImage(skill.symbol).font(Font::system(12)).foregroundColor(Dad::inkSecondary).frame({.width = 16}),
        Text(skill.name).font(Dad::Font::row).foregroundColor(Dad::ink).lineLimit(1), Spacer(4)};
    // Matched by name, not by id, so a skill renamed since the agent got it shows no tick.
    if (sheet.alreadyOn.contains(skill.name))
        top.push_back(SystemImage("checkmark").font(Font::system(10, Font::Weight::bold)).foregroundColor(Dad::action));
    View content = VStack({.alignment = HorizontalAlignment::leading, .spacing = 6},
                          {HStack({.alignment = VerticalAlignment::center, .spacing = 7}, std::move(top)),
                           Text(skill.summary)
                               .font(Dad::Font::rowSub)
                               .foregroundColor(Dad::inkTertiary)
                               .multilineTextAlignment(TextAlignment::leading)
                               .lineLimit(3)
                               .frame({.maxWidth = infinity, .alignment = Alignment::leading})})
                       .padding(12)
                       .frame({.maxWidth = infinity, .alignment = Alignment::leading})
                       .background(RoundedRectangle(12).fill(Dad::panelWarm))
                       .overlay(RoundedRectangle(12).stroke(Dad::hairline, 1))
                       .contentShape(RoundedRectangle(12));
    // Puts a copy of the skill in the state, so the page shows it as it was when pressed, even if
    // the store changes meanwhile.
    return Button([state, skill] { state.chosen.set(skill); }, std::move(content))
        .buttonStyle(PlainButtonStyle{})
        .accessibilityLabel(skill.name);
}

View libraryEmpty(Tab tab)
{
    std::vector<View> lines{Text(tab == Tab::mine ? "No skills of your own yet" : "Nothing matches that")
                                .font(Dad::Font::row)
                                .foregroundColor(Dad::inkSecondary)};
    if (tab == Tab::mine)
        lines.push_back(Text("Import a repository of skills, or describe one and let Ambrel write it up.")
                            .font(Dad::Font::rowSub)
                            .foregroundColor(Dad::inkTertiary)
                            .multilineTextAlignment(TextAlignment::center)
                            .frame({.maxWidth = 320}));
    return VStack(
               {.alignment = HorizontalAlignment::center, .spacing = 6},
               {Spacer(), VStack({.alignment = HorizontalAlignment::center, .spacing = 6}, std::move(lines)), Spacer()})
        .frame({.maxWidth = infinity, .maxHeight = infinity});
}

View libraryBody(const TarvikOrbSkillLibrary& sheet, const LibraryState& state)
{
    const Tab tab = state.tab.get();
    // Filtered afresh on each pass, from the built-in list or the person's own, so the grid
    // follows the store and the search field without a cached copy to keep in step.
    const std::vector<TarvikSkill> shown = TarvikOrbSkillLibrary::shown(
        tab == Tab::library ? TarvikSkillLibrary::all() : sheet.model->skillStore.skills(), state.search.get());
    if (shown.empty())
        return libraryEmpty(tab);
    // With 232 as the least column width, the sheet fits two columns: 720 less 22 on each side
    // leaves 676, two columns and a gap need 474, and three would need 716. Each then gets (676 -
    // 10) / 2 = 333.
    return ScrollView(
        LazyVGrid({GridItem{GridItem::Size::adaptive(232), 10}}, {.spacing = 10},
                  {ForEach(
                      shown, [](const TarvikSkill& skill) { return skill.id.string(); },
                      [&sheet, state](const TarvikSkill& skill) { return libraryCard(sheet, state, skill); })})
            .padding(EdgeInsets{.leading = 22, .bottom = 16, .trailing = 22}));
}

View libraryOutlined(const std::string& symbol, const std::string& title, std::function<void()> action)
{
    // Only an outline is drawn, with no fill, so the content shape is what makes the gaps inside
    // the capsule take presses.
    return Button(std::move(action),
                  HStack({.alignment = VerticalAlignment::center, .spacing = 6},
                         {SystemImage(symbol).font(Font::system(11)), Text(title).font(Dad::Font::rowSub)})
                      .foregroundColor(Dad::inkSecondary)
                      .padding(EdgeInsets{.leading = 12, .trailing = 12})
                      .frame({.height = 30})
                      .overlay(Capsule().stroke(Dad::hairline, 1))
                      .contentShape(Capsule()))
        .buttonStyle(PlainButtonStyle{});
}

View libraryBottom(const LibraryState& state)
{
    // Adding is the intake sheet's own route type, so the value set here both opens that sheet and
    // is passed to it unchanged.
    return HStack({.alignment = VerticalAlignment::center, .spacing = 10},
                  {Text("Add your own").font(Dad::Font::rowSub).foregroundColor(Dad::inkTertiary), Spacer(8),
                   libraryOutlined("arrow.down.circle", "From a repository",
                                   [state] { state.adding.set(Adding::fromRepository); }),
                   libraryOutlined("sparkles", "Describe it to Ambrel",
                                   [state] { state.adding.set(Adding::withAmbrel); })})
        .padding(EdgeInsets{.top = 14, .leading = 22, .bottom = 14, .trailing = 22});
}

} // namespace

std::vector<TarvikSkill> TarvikOrbSkillLibrary::shown(const std::vector<TarvikSkill>& source, const std::string& search)
{
    // For example, " Review" typed with a leading space becomes "review" and finds a skill named
    // "Code Reviewer", as a part of a word is enough. Spaces inside the query stay and must match
    // exactly.
    const std::string query = tarvik::text::lowercased(tarvik::text::trimmingSpacesAndTabs(search));
    // A shortcut, not a special case: an empty query would be found at position 0 of every name
    // and keep the whole list anyway.
    if (query.empty())
        return source;
    std::vector<TarvikSkill> kept;
    // One test per skill, so a skill whose name and summary both match is kept once, and the order
    // of the source holds.
    for (const TarvikSkill& skill : source)
        if (tarvik::text::lowercased(skill.name).find(query) != std::string::npos ||
            tarvik::text::lowercased(skill.summary).find(query) != std::string::npos)
            kept.push_back(skill);
    return kept;
}

View TarvikOrbSkillLibrary::body(ViewContext& context) const
{
    const LibraryState state{
        .tab = context.state<Tab>("tab", Tab::library),
        .chosen = context.state<std::optional<TarvikSkill>>("chosen", std::nullopt),
        .adding = context.state<std::optional<Adding>>("adding", std::nullopt),
        .search = context.state<std::string>("search", ""),
    };
    TarvikMacModel* central = model;
    // Copied because the closures below run after this call, when the object behind `this` may be
    // gone. The model is kept as a bare pointer and must outlive the sheet.
    const TarvikOrbSkillLibrary sheet = *this;
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 0},
                  {View(TarvikOrbSheetHeader{"Skills", onClose}),
                   Text("A skill is a way of working you give an agent — a habit it follows on every answer. Press "
                        "one to read what it tells the agent to do.")
                       .font(Dad::Font::rowSub)
                       .foregroundColor(Dad::inkTertiary)
                       .fixedSize(false, true)
                       .padding(EdgeInsets{.leading = 22, .bottom = 14, .trailing = 22}),
                   libraryTabs(*this, state), libraryBody(*this, state), Divider(), libraryBottom(state)})
        .frame({.width = 720, .height = 560})
        .background(Dad::canvas)
        .sheet<TarvikSkill>(
            state.chosen, [](const TarvikSkill& skill) { return skill.id.string(); },
            [sheet, state, central](const TarvikSkill& skill) {
                // Two identities are in play: what the agent carries is matched by name, what the
                // person owns by command. So canRemove is true only when the store has a skill
                // under this command.
                return View(TarvikOrbSkillDetail{
                    .skill = skill,
                    .isOn = sheet.alreadyOn.contains(skill.name),
                    .canRemove = central->skillStore.has(skill.command),
                    .onAdd =
                        [sheet, state, skill] {
                            // The caller gets the skill first, then the page closes. The skill is
                            // the closure's own copy, so clearing `chosen` cannot pull it away.
                            sheet.onAdd(skill);
                            state.chosen.set(std::nullopt);
                        },
                    .onRemove =
                        [central, state, command = skill.command] {
                            // Takes the skill out of the person's own list; alreadyOn is not
                            // changed here and the caller is not told.
                            central->skillStore.remove(command);
                            state.chosen.set(std::nullopt);
                        },
                    .removeTitle = "Remove from mine",
                    .onClose = [state] { state.chosen.set(std::nullopt); },
                });
            })
        .sheet<Adding>(
            state.adding, [](const Adding& route) { return route == Adding::fromRepository ? "git" : "ambrel"; },
            [sheet, state, central](const Adding& route) {
                return View(TarvikOrbSkillIntakeSheet{
                    .model = central,
                    .route = route,
                    .onMade =
                        [central, state](const std::vector<TarvikSkill>& skills) {
                            // This is where accepted skills are stored, one by one in the order
                            // they were found. The intake sheet calls it only with at least one
                            // skill.
                            for (const TarvikSkill& skill : skills)
                                central->skillStore.save(skill);
                            state.adding.set(std::nullopt);
                            // Opens the tab that reads from the store just written to, since the
                            // intake may have been started from the built-in list.
                            state.tab.set(Tab::mine);
                        },
                    .onClose = [state] { state.adding.set(std::nullopt); },
                    .gitHubHosts = sheet.gitHubHosts,
                });
            });
}
