/*
 * Builds the whole page anew from the roster, the queue and the half-typed question on each call
 * of `body`. The roster decides the cards and the start or stop title, and the queue passed in
 * decides the task sections. Presses go back the other way: cards and the group control toggle the
 * shared roster, while a sent question goes to the host's action and does not touch the queue
 * here. The button actions hold their own copies of what they need, because they run after `body`
 * has returned.
 */
#include "TarvikUI/Team/TeamScreen.hpp"

#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/Chip.hpp"
#include "TarvikUI/DesignSystem/Glass.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/DesignSystem/TopBar.hpp"
#include "TarvikUI/Team/AgentCard.hpp"
#include "TarvikUI/Team/TeamModel.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Grids.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <algorithm>

using namespace tarvik::views;
using tarvik::themed;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

namespace {

// The most finished tasks shown at once; running and waiting tasks are not cut.
constexpr std::size_t teamScreenDoneShown = 5;

// `key` is a localisation key, looked up before upper-casing so that the translated words are what
// changes case. The padding and height belong to the label inside the button, so they enlarge the
// button and not just the chip around it.
View teamScreenControl(const ViewContext& context, const std::string& key, std::function<void()> action)
{
    return tarvikChip(Button(std::move(action), Text(tarvik::text::uppercased(TarvikL10n::s(key)))
                                                    .font(Typography::caption())
                                                    .tracking(1.2)
                                                    .foregroundColor(themed(context, Colors::textPrimary()))
                                                    .padding(Edge::horizontal, 16)
                                                    .frame({.height = 44})
                                                    .contentShape(Capsule()))
                          .buttonStyle(PlainButtonStyle{}),
                      Capsule());
}

// Gives either no view or exactly one stack holding the title and its rows. The caller can
// therefore append the result without a test, and an empty section leaves no stray title behind.
std::vector<View> teamScreenTaskList(const ViewContext& context, const std::string& titleKey,
                                     const std::vector<TarvikAgentTask>& tasks)
{
    if (tasks.empty())
        return {};
    std::vector<View> rows{Text(TarvikL10n::s(titleKey))
                               .font(Typography::caption())
                               .foregroundColor(themed(context, Colors::textTertiary()))};
    for (const auto& task : tasks) {
        std::vector<View> lines{Text(task.asked)
                                    .font(Typography::rowSubtitle())
                                    .foregroundColor(themed(context, Colors::textPrimary()))
                                    .fixedSize(false, true)};
        // A task gets at most one second line. A non-empty outcome wins over the claimant, and an
        // empty outcome counts as none, so a claimed task with an empty outcome still shows who
        // holds it. An outcome in any state but `done` takes the removal colour.
        if (task.outcome && !task.outcome->empty())
            lines.push_back(
                Text(*task.outcome)
                    .font(Typography::caption())
                    .foregroundColor(themed(context, task.state == TarvikTaskState::done ? Colors::textSecondary()
                                                                                         : Colors::diffRemove()))
                    .lineLimit(3));
        else if (task.claimedBy)
            lines.push_back(Text(*task.claimedBy)
                                .font(Typography::caption())
                                .foregroundColor(themed(context, Colors::textSecondary())));
        // Rows are identified by task and not by position, since tasks leave and join the lists
        // between builds.
        rows.push_back(VStack({.alignment = HorizontalAlignment::leading, .spacing = 1}, std::move(lines))
                           .padding(Edge::vertical, 3)
                           .id(task.id.string()));
    }
    return {VStack({.alignment = HorizontalAlignment::leading, .spacing = 2}, std::move(rows)).padding(Edge::top, 4)};
}

} // namespace

View TarvikTeamScreen::body(ViewContext& context) const
{
    // The unsent question lives in the context's state under this key, because `body` is const and
    // the struct itself is rebuilt with new values.
    const Binding<std::string> asking = context.state<std::string>("asking");
    // The actions below capture this shared pointer by value, which keeps the roster alive as long
    // as they exist. The model must not be null, as it is read at once.
    const auto roster = model;
    const auto& focus = roster->focus.get();
    const std::vector<TarvikAgentLook> visible = roster->visibleMembers();
    const Color primary = themed(context, Colors::textPrimary());
    const Color secondary = themed(context, Colors::textSecondary());
    const Color tertiary = themed(context, Colors::textTertiary());

    // The title of the group control follows `allWorking`, the same test `toggleAll` makes when
    // pressed, so both use one rule. A focused team's name takes the place of the general title.
    const View header = VStack(
        {.alignment = HorizontalAlignment::leading, .spacing = 8},
        {Text(tarvik::text::uppercased(TarvikL10n::s("team.eyebrow")))
             .font(Typography::caption())
             .tracking(2)
             .foregroundColor(tertiary),
         Text(focus ? focus->name : TarvikL10n::s("team.title")).font(Typography::title()).foregroundColor(primary),
         Text(TarvikL10n::s("team.subtitle")).font(Typography::rowSubtitle()).foregroundColor(secondary),
         HStack({.alignment = VerticalAlignment::center, .spacing = 0},
                {TarvikGlassGroup(
                     12, HStack({.alignment = VerticalAlignment::center, .spacing = 12},
                                {teamScreenControl(context, roster->allWorking() ? "team.stopall" : "team.startall",
                                                   [roster] { roster->toggleAll(); }),
                                 teamScreenControl(context, "team.create", onCreate)})),
                 Spacer(0)})
             .padding(Edge::top, 8)});

    const std::string typed = asking.get();
    // Trimming only decides whether sending is enabled; the question itself is passed on with its
    // spaces.
    const bool blank = tarvik::text::trimmingSpacesAndTabs(typed).empty();
    // A copy of the host's action, so the button does not have to refer back to this struct.
    const auto ask = onAsk;
    std::vector<View> work{
        Text(TarvikL10n::s("queue.title")).font(Typography::sectionLabel()).foregroundColor(secondary),
        HStack({.alignment = VerticalAlignment::center, .spacing = 8},
               {tarvikChip(TextField(TarvikL10n::s("queue.ask"), asking, Axis::vertical)
                               .lineLimit(1, 3)
                               .font(Typography::body())
                               .foregroundColor(primary)
                               .padding(EdgeInsets{.top = 8, .leading = 12, .bottom = 8, .trailing = 12}),
                           Capsule()),
                Button(
                    [asking, ask] {
                        // Read at the moment of the press, and before the field is cleared; in the
                        // other order the host would receive an empty question.
                        ask(asking.get());
                        asking.set(std::string());
                    },
                    SystemImage("arrow.up")
                        .font(Font::system(16, Font::Weight::semibold))
                        .foregroundColor(themed(context, Colors::textInverse()))
                        .frame({.width = 38, .height = 38})
                        .background(Circle().fill(themed(context, Colors::inverse()))))
                    .buttonStyle(PlainButtonStyle{})
                    .accessibilityLabel(TarvikL10n::s("queue.send"))
                    .disabled(blank)})};
    if (queue.tasks.empty()) {
        work.push_back(Text(TarvikL10n::s("queue.empty")).font(Typography::caption()).foregroundColor(tertiary));
    } else {
        const auto waiting = queue.waiting();
        // The warning needs both a waiting task and an empty working set. The set is not narrowed
        // to the focused team, so an agent working outside it also keeps the warning away.
        if (!waiting.empty() && roster->working.get().empty())
            work.push_back(Text(TarvikL10n::s("queue.nobody"))
                               .font(Typography::caption())
                               .foregroundColor(themed(context, Colors::diffRemove())));
        auto finished = queue.finished();
        // `min` only lets the list shrink: 12 tasks become the first 5, while 3 stay 3 instead of
        // being padded with blank tasks.
        finished.resize(std::min(finished.size(), teamScreenDoneShown));
        for (auto& section : {teamScreenTaskList(context, "queue.running", queue.running()),
                              teamScreenTaskList(context, "queue.waiting", waiting),
                              teamScreenTaskList(context, "queue.done", finished)})
            work.insert(work.end(), section.begin(), section.end());
    }

    std::vector<View> cards;
    // The action copies the id because `look` refers into a local list that is gone by the time
    // the card is pressed.
    for (const auto& look : visible)
        cards.push_back(View(TarvikAgentCard{look, roster->working.get().contains(look.id),
                                             [roster, id = look.id] { roster->toggle(id); }})
                            .id(look.id));

    std::vector<View> items{header.padding(Edge::top, 16)};
    // True when there are no members and also when none of the focused team's agents is a member.
    // The queue is shown in both cases.
    if (visible.empty())
        items.push_back(Text(TarvikL10n::s("team.empty"))
                            .font(Typography::rowSubtitle())
                            .foregroundColor(secondary)
                            .fixedSize(false, true)
                            .frame({.maxWidth = infinity, .alignment = Alignment::leading}));
    items.push_back(VStack({.alignment = HorizontalAlignment::leading, .spacing = 8}, std::move(work))
                        .frame({.maxWidth = infinity, .alignment = Alignment::leading}));
    // As many columns as fit at 280 or wider: a 390-wide page leaves 350 inside its side padding,
    // so one column, while 600 inside fits two, as 280 + 16 + 280 is 576.
    items.push_back(LazyVGrid({GridItem{.size = GridItem::Size::adaptive(280, 420), .spacing = 16}},
                              {.alignment = HorizontalAlignment::center, .spacing = 16}, std::move(cards)));

    const Color canvas = themed(context, Colors::canvas());
    // The bar stands outside the scroll view, so it stays in place while the content moves.
    return VStack({.alignment = HorizontalAlignment::center, .spacing = 0},
                  {TarvikTopBar{.pill = TarvikBarPill::none(),
                                .rightGlyph = std::nullopt,
                                .overContent = false,
                                .leadingGlyph = TarvikIconGlyph::system("xmark"),
                                .onMenu = onBack},
                   ScrollView(VStack({.alignment = HorizontalAlignment::leading, .spacing = 24}, std::move(items))
                                  .padding(EdgeInsets{.top = 0, .leading = 20, .bottom = 48, .trailing = 20}))
                       .background(canvas)})
        .background(canvas);
}
